#include "platform/linux/tone_synthesiser.h"

#include <algorithm>
#include <cmath>

#include "platform/linux/render_stage.h"
#include "platform/queued_sounds.h"
#include "platform/system_clock.h"

ToneSynthesiser::ToneSynthesiser(unsigned sampleRate, std::int64_t runLeadFrames, ToneShape shape)
    : sampleRate_(sampleRate),
      runLeadFrames_(runLeadFrames),
      shape_(shape),
      riseFrames_(std::llround(shape.riseMs * sampleRate / 1000.0)) {}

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
  if (soundsAloud(frequency)) {
    // The tone generator divides its 1193180 Hz clock by a whole number. Time is kept in
    // units of 1/rate cycle, so that one frame is exactly 1193180 units.
    s.period = (kCyclesPerSecond / frequency) * sampleRate_;
  }
  queuedStart_ = s.startFrame;
  queuedEnd_ = s.endFrame;
  if (s.endFrame <= s.startFrame) return s.endFrame;
  if (!shape_.isPlain()) {
    // The sound right before in the run: a tone whose fall has not begun, fitted to what
    // follows it, or a silence that the rise must fit in.
    Sound* before = nullptr;
    if (!queue_.empty() && queue_.back().endFrame == s.startFrame) before = &queue_.back();
    const bool toneBefore = before && before->period != 0;
    if (s.period != 0) {
      s.rise = std::min(riseFrames_, s.endFrame - s.startFrame);
      if (toneBefore) {
        // Back to back: one fades out while the other fades in.
        s.rise = std::min(s.rise, before->fall);
        before->fall = s.rise;
      } else if (before) {
        s.rise = std::min(s.rise, before->endFrame - before->startFrame);
      }
      s.fall = s.rise;
      ringingEnd_ = fallEnd(s);
    } else if (toneBefore) {
      before->fall = std::min(before->fall, s.endFrame - s.startFrame);
      ringingEnd_ = fallEnd(*before);
    }
  }
  queue_.push_back(s);
  return s.endFrame;
}

std::int64_t ToneSynthesiser::fallEnd(const Sound& s) const {
  // The fall is over [e + (R - f)/2, e + (R + f)/2): its last frame is below e + (R + f)/2.
  return s.period == 0 ? s.endFrame : s.endFrame + (riseFrames_ + s.fall + 1) / 2;
}

double ToneSynthesiser::shapedValue(Sound& s, std::int64_t frame) const {
  const double pi = 3.14159265358979323846;
  // Where each edge begins after its grid point: 0 for a whole edge, more for one shortened
  // about its middle (a half frame where R and its length differ by an odd number).
  const double riseDelay = static_cast<double>(riseFrames_ - s.rise) / 2;
  const double fallDelay = static_cast<double>(riseFrames_ - s.fall) / 2;
  double level = 1;
  const double sinceStart = static_cast<double>(frame - s.startFrame) - riseDelay;
  const double sinceEnd = static_cast<double>(frame - s.endFrame) - fallDelay;
  if (sinceStart < static_cast<double>(s.rise)) {
    level =
        sinceStart < 0 ? 0 : 0.5 * (1 - std::cos(pi * sinceStart / static_cast<double>(s.rise)));
  } else if (sinceEnd >= 0) {
    level = 0.5 * (1 + std::cos(pi * sinceEnd / static_cast<double>(s.fall)));
  }
  double wave = 0;
  if (shape_.waveform == ToneShape::Waveform::kSine) {
    wave = kSineAmplitude *
           std::sin(2 * pi * static_cast<double>(s.phase) / static_cast<double>(s.period));
  } else {
    wave = 2 * s.phase < s.period ? kAmplitude : -kAmplitude;
  }
  s.phase += kCyclesPerSecond % s.period;
  if (s.phase >= s.period) s.phase -= s.period;
  return level * wave;
}

void ToneSynthesiser::renderShaped(std::span<double> out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const std::int64_t frame = rendered_++;
    while (!queue_.empty() && fallEnd(queue_.front()) <= frame) queue_.pop_front();
    if (queue_.empty()) {
      // Only silence is left in the block.
      std::fill(out.begin() + static_cast<std::ptrdiff_t>(i), out.end(), 0.0);
      rendered_ += static_cast<std::int64_t>(out.size() - i - 1);
      return;
    }
    double value = 0;
    for (Sound& s : queue_) {
      if (s.startFrame > frame) break;
      if (s.period != 0 && frame < fallEnd(s)) value += shapedValue(s, frame);
    }
    out[i] = value;
  }
}

void ToneSynthesiser::render(std::span<std::int16_t> out) {
  if (unrounded_.size() < out.size()) unrounded_.resize(out.size());
  const std::span<double> frames = std::span(unrounded_).first(out.size());
  render(frames);
  std::transform(frames.begin(), frames.end(), out.begin(), quantised);
}

void ToneSynthesiser::render(std::span<double> out) {
  if (!shape_.isPlain()) {
    renderShaped(out);
    return;
  }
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
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), quiet, 0.0);
      i += quiet;
      rendered_ += static_cast<std::int64_t>(quiet);
      continue;
    }
    Sound& s = queue_.front();
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(room), s.endFrame - rendered_));
    if (s.period == 0) {
      std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(i), count, 0.0);
    } else {
      const std::int64_t advance = kCyclesPerSecond % s.period;
      std::int64_t phase = s.phase;
      for (std::size_t k = 0; k < count; ++k) {
        out[i + k] = 2 * phase < s.period ? kAmplitude : -kAmplitude;
        phase += advance;
        if (phase >= s.period) phase -= s.period;
      }
      s.phase = phase;
    }
    i += count;
    rendered_ += static_cast<std::int64_t>(count);
  }
}

void ToneSynthesiser::skipSilence(std::int64_t frames) {
  if (frames <= 0 || soundEnd() > rendered_) return;
  queue_.clear();
  rendered_ += frames;
}

void ToneSynthesiser::clear() {
  queue_.clear();
  queuedEnd_ = rendered_;
  ringingEnd_ = rendered_;
  inRun_ = false;
}
