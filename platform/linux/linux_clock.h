#pragma once

#include "platform/system_clock.h"

// The steady clock from CLOCK_MONOTONIC, counted in cycles of 1193180 Hz from the moment the
// clock was made; the time of day from the local time.
class LinuxClock : public SystemClock {
 public:
  LinuxClock();
  Cycles now() override;
  TimeOfDay timeOfDay() override;
  void sleepUntil(Cycles t) override;

 private:
  long long startNanoseconds_;
};
