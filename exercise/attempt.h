#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system_clock.h"

// The pause before each sending of a callsign, cut short by a key.
inline constexpr int kPauseBeforeSendingSeconds = 1;

// One attempt of the cycle as it runs: its callsign, the sending now answered and the answer
// as marked. The exercise keeps it up to date, and its observers read it as it stands when
// they are told; nothing copies it on the way.
struct Attempt {
  std::int16_t number = 0;  // from 1 in the cycle
  int rep = 0;              // the sending of this callsign being answered, from 1
  std::string callsign;
  std::int16_t tone = 0;    // the pitch of every sending of this attempt
  float dotTicks = 0;       // the dot of the sending answered
  float cpm = 0;            // its speed in characters per minute
  std::string answer;       // as marked: in capitals, "-" as "/" where asked
  std::int16_t errors = 0;  // as marked, before scoring counts at most the callsign's length
  // The answer ended the attempt: it was right or over the limit of errors.
  bool final = false;
  std::optional<float> points;  // of a final answer, when the attempts are scored
  // On the steady clock: the Enter of the answer, its first key (the Enter itself for an
  // empty one) and the end of the last tone queued before it.
  Cycles enterAt = 0;
  std::optional<Cycles> firstKeyAt;
  std::optional<Cycles> lastToneEndAt;
  // The dash/dot ratio a fist drew for the sending answered; nothing for the machine's.
  std::optional<double> fistRatio;
};

// Follows the attempts of an exercise, for a record of the session: the session recorder and
// the answer history. Each event is told on the main thread, in the order below, with the
// attempt as it stands; an observer keeps what it needs before it returns.
class AttemptObserver {
 public:
  virtual ~AttemptObserver() = default;
  // The attempt cycle begins, on the callsign file at `callsignPath` with the count text.
  virtual void cycleStarts(std::string_view /*callsignPath*/, std::string_view /*maxErrorsText*/) {}
  // The pause before a sending of `attempt`'s callsign begins: its number, repetition, pitch
  // and dot are set. For a sound that begins before the callsign's first tone (the band's).
  virtual void pauseStarts(const Attempt& /*attempt*/) {}
  // The sounds queued from now on, up to the answer, are a sending of `attempt`'s callsign.
  virtual void sendingStarts(const Attempt& /*attempt*/) {}
  // Enter ended the answer to the sending (it is marked next).
  virtual void answerEntered(const Attempt& /*attempt*/) {}
  // The answer was marked and, when it is the final one, the attempt scored: `attempt` holds
  // its errors, speed and points. Once per answer.
  virtual void answerMarked(const Attempt& attempt) = 0;
};
