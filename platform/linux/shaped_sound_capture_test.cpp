// The shaped tones and the recording, on the real ALSA output captured with no sound card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "morse/keyer.h"
#include "platform/linux/alsa_tone_device.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/session_recorder.h"
#include "platform/sim/sim_platform.h"
#include "testing/paced_capture.h"
#include "testing/synthesised_samples.h"
#include "testing/tone_test_signals.h"

namespace {

using Waveform = ToneShape::Waveform;
constexpr unsigned kRate = 48000;

struct Capture {
  std::vector<std::int16_t> samples;
  std::vector<SilentToneDevice::Sound> sounds;  // what was queued
};

// Sends the callsigns through the keyer on the ALSA device, each after `pauseSeconds`, and
// captures what the device played. A recorder, when given, listens in between.
Capture captureSending(const std::vector<std::string>& callsigns, float dotTicks, ToneShape shape,
                       RecordingSink* recording = nullptr, double pauseSeconds = 0) {
  PacedCapture capture(kRate);
  Capture out;
  {
    LinuxClock clock;
    AlsaToneDevice device("default", clock, shape);
    // The queued sounds, from the same calls on a device of the virtual clock.
    SimPlatform sim;
    struct Both : ToneDevice {
      ToneDevice& real;
      ToneDevice& log;
      Both(ToneDevice& r, ToneDevice& l) : real(r), log(l) {}
      void waitForRoom() override { real.waitForRoom(); }
      void enqueue(std::int16_t f, std::uint16_t steps) override {
        real.enqueue(f, steps);
        log.enqueue(f, steps);
      }
      void waitIdle() override { real.waitIdle(); }
      void stopAll() override { real.stopAll(); }
    } both(device, sim.tones);
    std::optional<SessionRecorder> recorder;
    if (recording) recorder.emplace(both, clock, shape, *recording, 0);
    ToneDevice& heard = recorder ? static_cast<ToneDevice&>(*recorder) : both;
    SimScreen screen(clock);
    ToneOutput tones{heard, screen};
    MorseTable table;
    table.load();
    for (const std::string& callsign : callsigns) {
      clock.sleepUntil(clock.now() + static_cast<Cycles>(pauseSeconds * kCyclesPerSecond));
      Keyer{table, tones}.sendCallsign(callsign, 750, dotTicks);
      tones.beep();
    }
    out.sounds = sim.tones.log();
  }
  out.samples = capture.samples();
  return out;
}

// The same sounds from the synthesiser in one run.
std::vector<std::int16_t> synthesised(const std::vector<SilentToneDevice::Sound>& sounds,
                                      ToneShape shape) {
  return synthesisedInOneRun(sounds, shape, kRate);
}

// The samples from the first non-zero one to the last.
std::vector<std::int16_t> trimmed(const std::vector<std::int16_t>& samples) {
  auto first = std::find_if(samples.begin(), samples.end(), [](auto s) { return s != 0; });
  auto last = std::find_if(samples.rbegin(), samples.rend(), [](auto s) { return s != 0; });
  if (first == samples.end()) return {};
  return {first, last.base()};
}

TEST(ShapedSoundCapture, DevicePlaysTheSynthesisersSamplesInEveryShape) {
  for (ToneShape shape :
       {ToneShape{}, ToneShape{Waveform::kSine, 5}, ToneShape{Waveform::kSquare, 5}}) {
    Capture c = captureSending({"DL9XYZ"}, 0.546f, shape);
    EXPECT_EQ(trimmed(c.samples), trimmed(synthesised(c.sounds, shape)))
        << (shape.waveform == Waveform::kSine ? "sine " : "square ") << shape.riseMs;
  }
}

TEST(ShapedSoundCapture, SineEdgesCrossHalfAmplitudeOnTheGridAndStayNearThePitch) {
  const ToneShape shape{Waveform::kSine, 5};
  Capture c = captureSending({"5B4AGN"}, 0.546f, shape);
  // Where the first tone starts in the capture: it is the synthesiser's frame 0.
  const std::vector<std::int16_t> alone = synthesised(c.sounds, shape);
  const auto firstSound = [](const std::vector<std::int16_t>& s) {
    return std::find_if(s.begin(), s.end(), [](auto v) { return v != 0; }) - s.begin();
  };
  const std::int64_t offset = firstSound(c.samples) - firstSound(alone);
  std::vector<std::int64_t> grid{0};
  std::vector<std::int64_t> starts;
  std::vector<bool> tone;
  for (const auto& s : c.sounds) {
    const bool sounding = s.frequency != 0 && s.frequency != kSilenceFrequency;
    if (sounding) starts.push_back(offset + std::llround(exactFrame(grid.back(), kRate)));
    if (tone.empty() || tone.back() != sounding) {
      tone.push_back(sounding);
      grid.push_back(grid.back() + s.steps);
    } else {
      grid.back() += s.steps;  // silences in a row make one gap
    }
  }
  // The envelope passes one half R/2 after each grid point where a tone starts or ends.
  const std::vector<double> envelope = envelopeOf(c.samples, starts, 750, kRate, shape.waveform);
  std::vector<double> crossings;
  std::optional<std::size_t> last;
  for (std::size_t i = 0; i < envelope.size(); ++i) {
    if (std::isnan(envelope[i])) continue;
    if (last && (envelope[*last] < 0.5) != (envelope[i] < 0.5)) {
      const double a = envelope[*last] - 0.5, b = envelope[i] - 0.5;
      crossings.push_back(static_cast<double>(*last) +
                          a / (a - b) * static_cast<double>(i - *last));
    }
    last = i;
  }
  ASSERT_EQ(crossings.size(), grid.size() - 1);
  const double late = 5.0 * kRate / 1000 / 2;
  for (std::size_t i = 0; i < crossings.size(); ++i)
    EXPECT_NEAR(crossings[i], static_cast<double>(offset) + exactFrame(grid[i], kRate) + late, 1.0)
        << "boundary " << i;
  EXPECT_LE(powerOutsideBandDb(trimmed(c.samples), kRate, 1193180.0 / (1193180 / 750), 250), -40);
}

struct MemorySink : RecordingSink {
  std::vector<std::int16_t> frames;
  void writeFrames(std::span<const std::int16_t> f) override {
    frames.insert(frames.end(), f.begin(), f.end());
  }
  void writeLabel(double, double, std::string_view) override {}
  void commit() override {}
};

// The sendings of a signal: the stretches between silences longer than any inside a callsign
// at 200 CPM (the character gap, 54 steps) by 10 ms. The sound card's stream stops during a
// pause and starts again after a cushion of 20 ms, so its captured pauses are that short.
std::vector<std::vector<std::int16_t>> sendingsOf(const std::vector<std::int16_t>& samples) {
  std::vector<std::vector<std::int16_t>> out;
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    if (i == samples.size()) break;
    std::size_t end = i;
    std::size_t quiet = 0;
    std::size_t lastSound = i;
    for (;
         end < samples.size() && static_cast<double>(quiet) < exactFrame(54, kRate) + kRate / 100.0;
         ++end) {
      if (samples[end] == 0) {
        ++quiet;
      } else {
        quiet = 0;
        lastSound = end;
      }
    }
    out.emplace_back(samples.begin() + static_cast<std::ptrdiff_t>(i),
                     samples.begin() + static_cast<std::ptrdiff_t>(lastSound + 1));
    i = end;
  }
  return out;
}

TEST(ShapedSoundCapture, RecordingHoldsTheCapturedSamplesOutsideTheGaps) {
  for (ToneShape shape : {ToneShape{}, ToneShape{Waveform::kSine, 5}}) {
    MemorySink recording;
    Capture c = captureSending({"OK1RR", "K1ABC"}, 0.546f, shape, &recording, 1);
    const auto heard = sendingsOf(c.samples);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(sendingsOf(recording.frames), heard) << shape.riseMs;
  }
}

}  // namespace
