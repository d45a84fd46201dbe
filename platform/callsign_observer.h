#pragma once

#include <string_view>

// Follows the callsigns as they are sent and answered, for a record of the session.
// Main thread only.
class CallsignObserver {
 public:
  virtual ~CallsignObserver() = default;
  // The sounds queued from now on, up to the answer, are a sending of the next callsign.
  virtual void sendingStarts() = 0;
  // The sending was answered with `answer` (as marked), `errors` characters wrong.
  virtual void sendingAnswered(std::string_view callsign, std::string_view answer, int errors) = 0;
};
