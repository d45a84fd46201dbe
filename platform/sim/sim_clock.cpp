/*
 * Turns virtual cycles into a time of day that wraps at midnight, and moves the virtual clock
 * straight to the end of a sleep.
 */
#include "platform/sim/sim_clock.h"

TimeOfDay SimClock::timeOfDay() {
  Cycles hundredthsAtStart =
      ((static_cast<Cycles>(start_.hours) * 60 + start_.minutes) * 60 + start_.seconds) * 100 +
      start_.hundredths;
  // One hundredth after 23:59:59.99 the sum is 8640000, which wraps to 00:00:00.00.
  Cycles total = (hundredthsAtStart + now_ * 100 / kCyclesPerSecond) % (24 * 60 * 60 * 100);
  TimeOfDay t;
  t.hundredths = static_cast<int>(total % 100);
  t.seconds = static_cast<int>(total / 100 % 60);
  t.minutes = static_cast<int>(total / 6000 % 60);
  t.hours = static_cast<int>(total / 360000);
  return t;
}

void SimClock::sleepUntil(Cycles t) {
  if (t == kNoDeadline) throw SimStalled("simulated program stalled: a sleep without end");
  if (t > now_) now_ = t;
}
