#include "platform/linux/session_recorder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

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
                                 const BandConditions& band, std::string bandText)
    : heard_(heard),
      clock_(clock),
      synth_(sampleRate, 0, shape),
      bandText_(std::move(bandText)),
      sink_(sink),
      gapFrames_(std::llround(gapSeconds * sampleRate)),
      block_(kBlockFrames) {
  if (band.on) band_.emplace(band, sampleRate);
}

SessionRecorder::~SessionRecorder() {
  // The band's tail, unless it sounds for ever.
  std::int64_t end = synth_.soundEnd();
  if (band_ && band_->soundEnd() != std::numeric_limits<std::int64_t>::max())
    end = std::max(end, band_->soundEnd());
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
  const bool tone = frequency > 0 && frequency < 32767;
  // The band learns where a tone starts before the silence ahead of it is rendered: its
  // noise leads in over that silence.
  const auto tellBand = [&](std::int64_t start) {
    if (band_ && tone) band_->toneQueued(start, start, frequency);
  };
  if (!started_) {
    started_ = true;
    runStartTime_ = now;
    if (band_ && tone) {
      // The band's lead-in before the first tone, as before every other.
      tellBand(synth_.renderedFrames() + band_->leadFrames());
      renderTo(synth_.renderedFrames() + band_->leadFrames());
    }
    runStartFrame_ = synth_.renderedFrames();
  } else {
    const std::int64_t end = synth_.queuedEnd();
    const Cycles endTime = runStartTime_ + cyclesFor(end - runStartFrame_);
    if (now > endTime + kPauseAfter) {
      // The queue ran dry: the last fall and the silence of the pause, then a new run.
      const std::int64_t resume = end + framesFor(now - endTime);
      tellBand(resume);
      renderTo(resume);
      runStartTime_ = now;
      runStartFrame_ = resume;
    } else {
      // Everything before the new sound; the last tone's fall waits to see what follows.
      tellBand(end);
      renderTo(end);
    }
  }
  // Rendering stands where the new sound begins.
  const std::int64_t start = synth_.renderedFrames();
  const std::int64_t end = synth_.enqueue(frequency, steps);
  if (band_ && tone) band_->toneQueued(synth_.queuedStart(), end, frequency);
  if (end > start && tone) {
    if (labelPending_) {
      labelStart_ = start;
      labelPending_ = false;
    }
    lastToneEnd_ = end;
  }
  heard_.enqueue(frequency, steps);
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
  if (band_) band_->silence();
}

void SessionRecorder::sendingStarts(int attempt, int rep) {
  if (band_) band_->sendingStarts(attempt, rep);
  labelPending_ = true;
  labelStart_ = -1;
}

void SessionRecorder::sendingAnswered(std::string_view callsign, std::string_view answer,
                                      int errors) {
  renderTo(synth_.queuedEnd());
  if (band_) band_->sendingEnds();
  if (labelStart_ >= 0) {
    const double rate = sampleRate();
    std::string label = sendingLabel(callsign, answer, errors, labelWords_);
    if (band_) label += " [" + bandText_ + "; " + sendingMet() + "]";
    sink_.writeLabel(static_cast<double>(sinkFrameOf(labelStart_)) / rate,
                     static_cast<double>(sinkFrameOf(lastToneEnd_)) / rate, label);
  }
  labelStart_ = -1;
  labelPending_ = false;
  sink_.commit();
}

std::string SessionRecorder::sendingMet() const {
  return band_ ? Band::metText(band_->lastMet()) : std::string();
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
        !(band_ && band_->soundsBetween(synth_.renderedFrames(), end))) {
      // A long pause past the last sound: all of it is cut, none of it need be made.
      const std::int64_t rest = end - synth_.renderedFrames();
      synth_.skipSilence(rest);
      silentFrames_ += rest;
      break;
    }
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(kBlockFrames, end - synth_.renderedFrames()));
    const std::int64_t first = synth_.renderedFrames();
    std::span<std::int16_t> block = std::span(block_).first(count);
    synth_.render(block);
    if (band_) band_->mix(block, first);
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
