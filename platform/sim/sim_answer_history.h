#pragma once

#include <string>
#include <vector>

#include "platform/answer_history.h"
#include "platform/sim/sim_clock.h"

// The history of a simulated run: the lines appended, in order, and a wall clock that starts
// at a fixed moment and follows the virtual clock.
class SimAnswerHistory : public AnswerHistory {
 public:
  explicit SimAnswerHistory(SimClock& clock) : clock_(clock) {}
  std::int64_t utcMillisNow() override {
    return startMillis + clock_.now() * 1000 / kCyclesPerSecond;
  }
  Outcome append(std::string_view preamble, std::string_view lines) override {
    ++tries;
    if (busyTries > 0) {
      --busyTries;
      return Outcome::kBusy;
    }
    if (writesLeft == 0) return Outcome::kFailed;
    if (writesLeft > 0) --writesLeft;
    if (text.empty()) text += preamble;
    text += lines;
    ++writes;
    return Outcome::kWritten;
  }
  // 2026-03-01 09:30:00 UTC.
  std::int64_t startMillis = 1772357400000;
  // Writes that succeed before the disk is "full"; negative for no limit.
  int writesLeft = -1;
  // Appends that find the history held by another program, before those that go through.
  int busyTries = 0;
  int tries = 0;
  std::string text;
  int writes = 0;

 private:
  SimClock& clock_;
};
