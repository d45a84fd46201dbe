#pragma once

#include <stdexcept>

#include "platform/system_clock.h"

// Virtual time for tests: it starts at 0 and moves only when the program sleeps or waits, so
// a whole exercise runs in milliseconds and gives the same result every run.
class SimClock : public SystemClock {
 public:
  Cycles now() override { return now_; }
  // The time of day at virtual time 0 plus the virtual time gone by.
  TimeOfDay timeOfDay() override;
  // Moves virtual time forward to t; never back. A sleep without end fails the test.
  void sleepUntil(Cycles t) override;

  void setTimeOfDayAtStart(TimeOfDay t) { start_ = t; }

 private:
  Cycles now_ = 0;
  TimeOfDay start_{12, 0, 0, 0};
};

// Raised where the simulated program would wait for ever: a test that ran out of scripted
// keys, or a sleep without end. Its message says which, so a failing test names the cause.
struct SimStalled : std::runtime_error {
  using std::runtime_error::runtime_error;
};
