#include "platform/linux/silent_tone_device.h"

#include <algorithm>

namespace {
Cycles endOf(const SilentToneDevice::Sound& s) {
  return s.start + static_cast<Cycles>(s.heardSteps) * kCyclesPerStep;
}
}  // namespace

void SilentToneDevice::waitForRoom() {
  Cycles now = clock_.now();
  while (firstUnfinished_ < log_.size() && endOf(log_[firstUnfinished_]) <= now) ++firstUnfinished_;
  std::size_t unfinished = log_.size() - firstUnfinished_;
  if (unfinished == 0) return;
  // Sounds start back to back, so the program may go on once the second-to-last unfinished
  // sound (or the only one) is in its last step: then at most one waits behind it.
  const Sound& gate = unfinished >= 2 ? log_[log_.size() - 2] : log_.back();
  clock_.sleepUntil(std::max(now, endOf(gate) - kCyclesPerStep));
}

void SilentToneDevice::enqueue(std::int16_t frequency, std::uint16_t steps) {
  Cycles start = std::max(clock_.now(), idleAt_);
  log_.push_back(Sound{start, frequency, steps, steps});
  idleAt_ = endOf(log_.back());
}

void SilentToneDevice::waitIdle() { clock_.sleepUntil(idleAt_); }

void SilentToneDevice::stopAll() {
  Cycles now = clock_.now();
  for (std::size_t i = firstUnfinished_; i < log_.size(); ++i) {
    Sound& s = log_[i];
    if (s.start >= now) {
      s.heardSteps = 0;
    } else if (endOf(s) > now) {
      s.heardSteps = static_cast<std::uint16_t>((now - s.start) / kCyclesPerStep);
    }
  }
  firstUnfinished_ = log_.size();
  idleAt_ = now;
}

void SilentToneDevice::clearLog() {
  log_.clear();
  firstUnfinished_ = 0;
}
