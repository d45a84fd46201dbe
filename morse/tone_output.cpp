#include "morse/tone_output.h"

#include <algorithm>
#include <cmath>

#include "platform/run_error.h"

std::uint16_t toneStepsFor(float durationTicks) {
  // std::nearbyint rounds half to even in the default rounding mode; the product of a float
  // and 22 is exact in double precision.
  const double n = std::min(std::nearbyint(static_cast<double>(durationTicks) * 22.0), 65535.0);
  if (!(n > 0.0)) return 0;
  const auto whole = static_cast<unsigned>(n);
  return static_cast<std::uint16_t>(std::min(whole + whole / 2, 65535u));
}

std::uint16_t ToneOutput::checkedSteps(float durationTicks) {
  if (std::signbit(durationTicks) || std::isnan(durationTicks)) throw RunError(5);
  if (std::nearbyint(static_cast<double>(durationTicks)) >= 65536.0) throw RunError(5);
  return toneStepsFor(durationTicks);
}

void ToneOutput::tone(std::int16_t frequency, float durationTicks) {
  if (std::signbit(durationTicks) || std::isnan(durationTicks)) throw RunError(5);
  if (durationTicks == 0.0f) {
    device_.stopAll();
    return;
  }
  toneSteps(frequency, checkedSteps(durationTicks));
}

void ToneOutput::toneSteps(std::int16_t frequency, std::uint16_t steps) {
  if (steps == 0) return;
  device_.waitForRoom();
  if (frequency != 0 && frequency < 37) throw RunError(5);
  device_.enqueue(frequency, steps);
}

void ToneOutput::beep() {
  device_.waitIdle();
  console_.ringBell();
}
