/*
 * Turns a list of stations into voices up front, then sums them one frame at a time. The
 * constructor queues each station's whole keying in its own synthesiser and primes its fader.
 * After that, next() only pulls samples, fades them and adds them up, so frames must be asked for
 * in order.
 */
#include "platform/linux/band_stations.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "platform/tone_shape.h"

namespace {

// The edges of the other stations' tones; their pitch and speed are their own, their keying
// as clean as the trainer's.
constexpr double kStationRiseMs = 5;
// Values of the faders a second, as the band's own.
constexpr double kFaderUpdateRate = 750;
// Mixed with the sending's seed for the faders' seeds: never the streams of the noise.
constexpr std::uint64_t kFadingSeeds = 0x53544154494f4e53ull;

}  // namespace

StationVoices::Voice::Voice(unsigned rate, std::int64_t startFrame, double gain)
    : synth(rate, 0, ToneShape{ToneShape::Waveform::kSine, kStationRiseMs}),
      start(startFrame),
      amplitude(gain) {}

StationVoices::StationVoices(const std::vector<OtherStation>& stations,
                             const BandConditions& conditions, std::uint64_t seed,
                             unsigned sampleRate)
    : depth_(conditions.qsbDepth) {
  // At 48000 Hz this is 64 frames; at 44100 Hz 58.8 rounds to 59, so the faders get the rate that
  // really results, about 747.5.
  updateFrames_ = std::max<std::int64_t>(1, std::llround(sampleRate / kFaderUpdateRate));
  const double updateRate = static_cast<double>(sampleRate) / static_cast<double>(updateFrames_);
  BandRandom seeds(seed ^ kFadingSeeds);
  for (const OtherStation& station : stations) {
    // Drawn before the empty check, so a station without keying doesn't shift the fading of those
    // after it.
    const std::uint64_t fadingSeed = seeds.next();
    if (station.keying.empty()) continue;
    const std::int64_t start = std::llround(std::max(0.0, station.startSeconds) * sampleRate);
    auto voice = std::make_unique<Voice>(sampleRate, start, std::pow(10.0, station.levelDb / 20));
    bool tone = true;
    // Keying alternates tone and gap, starting with a tone; frequency 0 queues the gap.
    for (std::uint16_t steps : station.keying) {
      voice->synth.enqueue(tone ? station.frequency : 0, steps);
      tone = !tone;
    }
    if (conditions.qsbHz > 0) {
      voice->fader.emplace(conditions.qsbHz, updateRate, fadingSeed);
      voice->from = fadedGain(std::abs(voice->fader->next()), depth_);
      voice->to = fadedGain(std::abs(voice->fader->next()), depth_);
    }
    if (!text_.empty()) text_ += ',';
    text_ += "qrm=" + station.callsign + '@' + (station.offsetHz < 0 ? "" : "+") +
             std::to_string(station.offsetHz);
    voices_.push_back(std::move(voice));
  }
}

double StationVoices::next(std::int64_t sincePause) {
  double sum = 0;
  for (const std::unique_ptr<Voice>& v : voices_) {
    const std::int64_t at = sincePause - v->start;
    if (at < 0) continue;
    // The synthesiser advances by frames taken, not by `at`, so a skipped frame would leave the
    // keying late against the fading.
    if (v->used == kChunk) {
      v->synth.render(std::span(v->chunk));
      v->used = 0;
    }
    double value = v->amplitude * v->chunk[v->used++];
    if (v->fader) {
      // With 64 frames an update, frame 64 makes the old `to` the new `from`, so the gain stays
      // continuous.
      while (at >= v->updateAt + updateFrames_) {
        v->updateAt += updateFrames_;
        v->from = v->to;
        v->to = fadedGain(std::abs(v->fader->next()), depth_);
      }
      const double t = static_cast<double>(at - v->updateAt) / static_cast<double>(updateFrames_);
      value *= v->from + t * (v->to - v->from);
    }
    sum += value;
  }
  return sum;
}
