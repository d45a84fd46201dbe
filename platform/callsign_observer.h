#pragma once

#include <string>
#include <string_view>

// Follows the callsigns as they are sent and answered, for a record of the session.
// Main thread only.
class CallsignObserver {
 public:
  virtual ~CallsignObserver() = default;
  // The sounds queued from now on, up to the answer, are a sending of the next callsign: the
  // `rep`th of the attempt numbered `attempt`.
  virtual void sendingStarts(int attempt, int rep) = 0;
  // The sending was answered with `answer` (as marked), `errors` characters wrong.
  virtual void sendingAnswered(std::string_view callsign, std::string_view answer, int errors) = 0;
  // What band conditions did to the sending just answered, for its record; empty where the
  // callsigns sound clean.
  virtual std::string sendingMet() const { return {}; }
};
