#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/band.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/other_station.h"

// The other stations of one sending as the band sounds them: each a sine of its own from the
// trainer's synthesiser on the step grid, with 5 ms edges, at its level against the sent
// callsign, faded by a Rayleigh fader of its own where the band fades (the band's spread and
// depth), from its start after the pause began. What they sum to goes into the receiver filter
// with the noise.
//
// Made on the thread that tells the band of the sending; from then on used by the thread that
// renders it alone, save the record text, which never changes.
class StationVoices {
 public:
  // `seed` is the sending's: the faders' seeds are drawn from it.
  StationVoices(const std::vector<OtherStation>& stations, const BandConditions& conditions,
                std::uint64_t seed, unsigned sampleRate);
  StationVoices(const StationVoices&) = delete;
  StationVoices& operator=(const StationVoices&) = delete;

  // Their sum at the frame `sincePause` frames after the pause began, in the synthesiser's
  // units (a sine of kSineAmplitude is the sent callsign's level): called for one frame after
  // the other, from 0.
  double next(std::int64_t sincePause);
  // As a record names them: «qrm=DL1ABC@+85,qrm=QRL?@-120»; empty for none.
  const std::string& text() const { return text_; }

 private:
  static constexpr std::size_t kChunk = 64;
  struct Voice {
    Voice(unsigned rate, std::int64_t startFrame, double gain);
    ToneSynthesiser synth;
    std::int64_t start;  // frames after the pause began
    double amplitude;
    std::array<double, kChunk> chunk{};
    std::size_t used = kChunk;
    std::optional<Fader> fader;  // none where the band does not fade
    double from = 1, to = 1;     // its gains at the last two updates of the fader
    std::int64_t updateAt = 0;   // frame (after its start) of the update `from` belongs to
  };

  std::vector<std::unique_ptr<Voice>> voices_;
  std::int64_t updateFrames_ = 1;
  double depth_ = 1;
  std::string text_;
};
