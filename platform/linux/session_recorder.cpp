#include "platform/linux/session_recorder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/queued_sounds.h"

namespace {

// Sounds queued this long after the queue's end should have been heard follow a pause, not
// the sound before. The sound card plays a run behind the moment it is queued by its cushion
// and buffer (through a sound server too, well under this); the pause before a callsign is
// about a second.
constexpr Cycles kPauseAfter = kCyclesPerSecond / 2;

constexpr std::size_t kBlockFrames = 4096;

}  // namespace

SessionRecorder::SessionRecorder(ToneDevice& heard, SystemClock& clock, ToneShape shape,
                                 RecordingSink& sink, double gapSeconds, unsigned sampleRate,
                                 RenderStage& stage)
    : heard_(heard),
      clock_(clock),
      synth_(sampleRate, 0, shape),
      sink_(sink),
      stage_(stage),
      gapFrames_(std::llround(gapSeconds * sampleRate)),
      block_(kBlockFrames),
      wanted_(kBlockFrames) {
  stage_.setSampleRate(sampleRate);
}

SessionRecorder::~SessionRecorder() {
  // The stage's own sound too, unless it sounds for ever.
  std::int64_t end = synth_.soundEnd();
  if (stage_.soundEnd() != std::numeric_limits<std::int64_t>::max())
    end = std::max(end, stage_.soundEnd());
  renderTo(end);
  sink_.commit();
}

std::int64_t SessionRecorder::framesFor(Cycles cycles) const {
  return cycles * sampleRate() / kCyclesPerSecond;
}

Cycles SessionRecorder::cyclesFor(std::int64_t frames) const {
  return frames * kCyclesPerSecond / sampleRate();
}

void SessionRecorder::enqueue(std::int16_t frequency, std::uint16_t steps) {
  const Cycles now = clock_.now();
  if (!started_) {
    started_ = true;
    runStartTime_ = now;
    runStartFrame_ = synth_.renderedFrames();
  } else {
    const std::int64_t end = synth_.queuedEnd();
    const Cycles endTime = runStartTime_ + cyclesFor(end - runStartFrame_);
    // A sending queued after the queue's end begins where it really begins, however soon (a
    // key in the pause before it cuts the pause short).
    if (now > endTime + (sendingBegins_ ? 0 : kPauseAfter)) {
      // The queue ran dry: the last fall and the silence of the pause, then a new run.
      const std::int64_t resume = end + framesFor(now - endTime);
      renderTo(resume);
      runStartTime_ = now;
      runStartFrame_ = resume;
    } else {
      // Everything before the new sound; the last tone's fall waits to see what follows.
      renderTo(end);
    }
  }
  sendingBegins_ = false;
  // Rendering stands where the new sound begins.
  const std::int64_t start = synth_.renderedFrames();
  const std::int64_t end = synth_.enqueue(frequency, steps);
  stage_.queued(synth_.queuedStart(), end, frequency);
  if (end > start && soundsAloud(frequency)) {
    if (labelPending_) {
      labelStart_ = start;
      labelPending_ = false;
    }
    lastToneEnd_ = end;
  }
  heard_.enqueue(frequency, steps);
}

void SessionRecorder::enqueueRun(std::span<const ToneRequest> sounds) {
  enqueueRunAhead(sounds, [this](std::span<const ToneRequest> run) {
    for (const ToneRequest& sound : run) enqueue(sound.frequency, sound.steps);
  });
}

void SessionRecorder::stopAll() {
  heard_.stopAll();
  if (started_) {
    // Cut where the sound is now.
    renderTo(runStartFrame_ + framesFor(clock_.now() - runStartTime_));
    runStartTime_ = clock_.now();
    runStartFrame_ = synth_.renderedFrames();
  }
  synth_.clear();
  stage_.cleared();
}

std::int64_t SessionRecorder::frameNow() const {
  if (!started_) return synth_.renderedFrames();
  return std::max(synth_.renderedFrames(),
                  runStartFrame_ + framesFor(clock_.now() - runStartTime_));
}

void SessionRecorder::sendingComes(int attempt, int rep, double pitchHz) {
  const std::int64_t from = frameNow();
  if (!started_) {
    // The recording begins with the pause, where the stage sounds in it.
    started_ = true;
    runStartTime_ = clock_.now();
    runStartFrame_ = from;
  }
  stage_.sendingComes(attempt, rep, pitchHz, from);
}

void SessionRecorder::sendingAnswered() { stage_.sendingAnswered(); }

void SessionRecorder::sendingStarts() {
  sendingBegins_ = true;
  labelPending_ = true;
  labelStart_ = -1;
}

void SessionRecorder::sendingAnswered(std::string_view callsign, std::string_view answer,
                                      int errors) {
  renderTo(synth_.queuedEnd());
  stage_.sendingAnswered();
  if (labelStart_ >= 0) {
    const double rate = sampleRate();
    std::string label = sendingLabel(callsign, answer, errors, labelWords_);
    if (!labelConditions_.empty())
      label += " [" + labelConditions_ + "; " + stage_.sendingMet() + "]";
    sink_.writeLabel(static_cast<double>(sinkFrameOf(labelStart_)) / rate,
                     static_cast<double>(sinkFrameOf(lastToneEnd_)) / rate, label);
  }
  labelStart_ = -1;
  labelPending_ = false;
  sink_.commit();
}

std::int64_t SessionRecorder::sinkFrameOf(std::int64_t frame) const {
  std::int64_t cutBefore = 0;
  for (const auto& [endedAt, cutSoFar] : cuts_) {
    if (frame >= endedAt) {
      cutBefore = cutSoFar;
      continue;
    }
    // A frame dropped with the silence lies where the silence now ends.
    if (frame >= endedAt - (cutSoFar - cutBefore)) return endedAt - cutSoFar;
    break;
  }
  return frame - cutBefore;
}

void SessionRecorder::renderTo(std::int64_t end) {
  while (synth_.renderedFrames() < end) {
    if (gapFrames_ > 0 && silentFrames_ >= gapFrames_ &&
        synth_.soundEnd() <= synth_.renderedFrames() &&
        stage_.soundEnd() <= synth_.renderedFrames()) {
      // A long pause past the last sound, the stage's too: all of it is cut, none of it need
      // be made.
      const std::int64_t rest = end - synth_.renderedFrames();
      synth_.skipSilence(rest);
      silentFrames_ += rest;
      break;
    }
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(kBlockFrames, end - synth_.renderedFrames()));
    const std::int64_t first = synth_.renderedFrames();
    const std::span<double> wanted = std::span(wanted_).first(count);
    const std::span<std::int16_t> block = std::span(block_).first(count);
    synth_.render(wanted);
    stage_.process(wanted, block, first);
    kept_.clear();
    for (std::size_t i = 0; i < count; ++i) {
      if (block[i] == 0) {
        ++silentFrames_;
        if (gapFrames_ > 0 && silentFrames_ > gapFrames_) continue;
      } else {
        if (gapFrames_ > 0 && silentFrames_ > gapFrames_) {
          const std::int64_t cutSoFar =
              (cuts_.empty() ? 0 : cuts_.back().second) + silentFrames_ - gapFrames_;
          cuts_.emplace_back(first + static_cast<std::int64_t>(i), cutSoFar);
        }
        silentFrames_ = 0;
      }
      kept_.push_back(block[i]);
    }
    sink_.writeFrames(kept_);
    written_ += static_cast<std::int64_t>(kept_.size());
  }
}

std::string sendingLabel(std::string_view callsign, std::string_view answer, int errors,
                         const LabelErrorWords& words) {
  std::string text(callsign);
  text += ": ";
  // Label tracks are one line of tab-separated fields.
  for (char c : answer) text += static_cast<unsigned char>(c) < ' ' ? '?' : c;
  text += " (" + std::to_string(errors) + " " + (errors == 1 ? words.one : words.other) + ")";
  return text;
}
