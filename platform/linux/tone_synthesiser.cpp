#include "platform/linux/tone_synthesiser.h"

#include <algorithm>

#include "platform/system_clock.h"

ToneSynthesiser::ToneSynthesiser(unsigned sampleRate, std::int64_t runLeadFrames)
    : sampleRate_(sampleRate), runLeadFrames_(runLeadFrames) {}

std::int64_t ToneSynthesiser::framesForSteps(std::int64_t steps) const {
  // steps x 2048 / 1193180 s x rate, rounded to the nearest frame in integers.
  const std::int64_t numerator = steps * kCyclesPerStep * sampleRate_;
  return (2 * numerator + kCyclesPerSecond) / (2 * kCyclesPerSecond);
}

std::int64_t ToneSynthesiser::enqueue(std::int16_t frequency, std::uint16_t steps) {
  if (!inRun_ || queuedEnd_ < rendered_) {
    runStartFrame_ = inRun_ ? rendered_ : rendered_ + runLeadFrames_;
    inRun_ = true;
    runSteps_ = 0;
  }
  Sound s{};
  s.startFrame = runStartFrame_ + framesForSteps(runSteps_);
  runSteps_ += steps;
  s.endFrame = runStartFrame_ + framesForSteps(runSteps_);
  if (frequency > 0 && frequency < 32767) {
    // The tone generator divides its 1193180 Hz clock by a whole number. Time is kept in
    // units of 1/rate cycle, so that one frame is exactly 1193180 units.
    s.period = (kCyclesPerSecond / frequency) * sampleRate_;
  }
  queuedEnd_ = s.endFrame;
  if (s.endFrame > s.startFrame) queue_.push_back(s);
  return s.endFrame;
}

void ToneSynthesiser::render(std::span<std::int16_t> out) {
  std::size_t i = 0;
  while (i < out.size()) {
    while (!queue_.empty() && queue_.front().endFrame <= rendered_) queue_.pop_front();
    const std::size_t room = out.size() - i;
    if (queue_.empty() || queue_.front().startFrame > rendered_) {
      std::size_t quiet = room;
      if (!queue_.empty()) {
        quiet = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(room), queue_.front().startFrame - rendered_));
      }
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), quiet, std::int16_t{0});
      i += quiet;
      rendered_ += static_cast<std::int64_t>(quiet);
      continue;
    }
    Sound& s = queue_.front();
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(room), s.endFrame - rendered_));
    if (s.period == 0) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), count, std::int16_t{0});
    } else {
      const std::int64_t advance = kCyclesPerSecond % s.period;
      std::int64_t phase = s.phase;
      for (std::size_t k = 0; k < count; ++k) {
        out[i + k] = 2 * phase < s.period ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
        phase += advance;
        if (phase >= s.period) phase -= s.period;
      }
      s.phase = phase;
    }
    i += count;
    rendered_ += static_cast<std::int64_t>(count);
  }
}

void ToneSynthesiser::clear() {
  queue_.clear();
  queuedEnd_ = rendered_;
  inRun_ = false;
}
