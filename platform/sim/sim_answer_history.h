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
  bool append(std::string_view preamble, std::string_view lines) override {
    if (writesLeft == 0) return false;
    if (writesLeft > 0) --writesLeft;
    if (text.empty()) text += preamble;
    text += lines;
    ++writes;
    return true;
  }
  // 2026-03-01 09:30:00 UTC.
  std::int64_t startMillis = 1772357400000;
  // Writes that succeed before the disk is "full"; negative for no limit.
  int writesLeft = -1;
  std::string text;
  int writes = 0;

 private:
  SimClock& clock_;
};
