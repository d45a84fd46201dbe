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

namespace {
bool refused(std::int16_t frequency) { return frequency != 0 && frequency < 37; }
}  // namespace

std::uint16_t ToneOutput::checkedSteps(float durationTicks) {
  if (std::signbit(durationTicks) || std::isnan(durationTicks)) throw RunError(5);
  if (durationTicks == 0.0f) return 0;
  if (std::nearbyint(static_cast<double>(durationTicks)) >= 65536.0) throw RunError(5);
  return toneStepsFor(durationTicks);
}

void ToneOutput::tone(std::int16_t frequency, float durationTicks) {
  const Sound sound{frequency, durationTicks};
  run(std::span(&sound, 1));
}

void ToneOutput::run(std::span<const Sound> sounds) {
  pending_.clear();
  for (const Sound& sound : sounds) {
    std::uint16_t steps = 0;
    try {
      steps = checkedSteps(sound.durationTicks);
    } catch (const RunError&) {
      handOver();
      throw;
    }
    if (sound.durationTicks == 0.0f) {
      handOver();
      device_.stopAll();
    } else {
      add({sound.frequency, steps});
    }
  }
  handOver();
}

void ToneOutput::runSteps(std::span<const ToneRequest> sounds) {
  pending_.clear();
  for (const ToneRequest& sound : sounds) add(sound);
  handOver();
}

void ToneOutput::add(const ToneRequest& sound) {
  if (sound.steps == 0) return;
  if (refused(sound.frequency)) {
    // Refused once there is room for it, after the sounds before it.
    handOver();
    device_.waitForRoom();
    throw RunError(5);
  }
  pending_.push_back(sound);
}

void ToneOutput::handOver() {
  // What comes before a sound that stops, fails or is refused is handed over first, so that
  // it happens at the moment it would after the sounds before it.
  device_.enqueueRun(pending_);
  pending_.clear();
}

void ToneOutput::beep() {
  device_.waitIdle();
  console_.ringBell();
}
