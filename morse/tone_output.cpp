#include "morse/tone_output.h"

#include <algorithm>
#include <cmath>

#include "platform/run_error.h"

void ToneOutput::tone(std::int16_t frequency, float durationTicks) {
  if (std::signbit(durationTicks) || std::isnan(durationTicks)) throw RunError(5);
  if (durationTicks == 0.0f) {
    device_.stopAll();
    return;
  }
  // std::nearbyint rounds half to even in the default rounding mode; the product of a float
  // and 22 is exact in double precision.
  if (std::nearbyint(static_cast<double>(durationTicks)) >= 65536.0) throw RunError(5);
  double n = std::min(std::nearbyint(static_cast<double>(durationTicks) * 22.0), 65535.0);
  if (n == 0.0) return;
  device_.waitForRoom();
  if (frequency != 0 && frequency < 37) throw RunError(5);
  auto whole = static_cast<unsigned>(n);
  device_.enqueue(frequency, static_cast<std::uint16_t>(std::min(whole + whole / 2, 65535u)));
}

void ToneOutput::beep() {
  device_.waitIdle();
  console_.ringBell();
}
