#include "console/console.h"

void Console::pauseOrKey(int seconds) {
  // The wait is counted in whole clock ticks from the tick the call falls in, so that for 1
  // second it ends at the 18th tick boundary: 0.93 to 0.99 s after the call.
  const Cycles deadline = (tickAt(clock_.now()) + ticksOfSeconds(seconds)) * kCyclesPerTick;
  keyboard_.waitForNewKey(deadline);
}
