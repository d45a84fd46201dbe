#include "platform/linux/render_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "morse/keyer.h"
#include "morse/tone_output.h"
#include "platform/linux/session_recorder.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/sim/sim_platform.h"

namespace {

// FNV-1a over the bytes of the frames, as a file holds them.
std::uint64_t digest(std::span<const std::int16_t> frames) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int16_t f : frames) {
    const auto u = static_cast<std::uint16_t>(f);
    for (std::uint8_t byte :
         {static_cast<std::uint8_t>(u & 0xff), static_cast<std::uint8_t>(u >> 8)}) {
      h ^= byte;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

struct MemorySink : RecordingSink {
  std::vector<std::int16_t> frames;
  std::string labels;
  void writeFrames(std::span<const std::int16_t> f) override {
    frames.insert(frames.end(), f.begin(), f.end());
  }
  void writeLabel(double start, double end, std::string_view text) override {
    labels += std::to_string(start) + " " + std::to_string(end) + " " + std::string(text) + "\n";
  }
  void commit() override {}
};

// Two callsigns recorded on the simulated platform, a pause and an answer around each, and
// the long wait after the first shortened to the gap.
std::vector<std::int16_t> recordedSession(ToneShape shape) {
  SimPlatform sim;
  MemorySink sink;
  MorseTable table;
  table.load();
  {
    SessionRecorder recorder(sim.tones, sim.clock, shape, sink, 2);
    ToneOutput tones{recorder, sim.screen};
    for (const char* callsign : {"OK1RR/P", "DL9XYZ"}) {
      sim.clock.sleepUntil(sim.clock.now() + kCyclesPerSecond);
      recorder.sendingStarts();
      Keyer{table, tones}.sendCallsign(callsign, 750, 0.546f);
      sim.clock.sleepUntil(sim.clock.now() + 5 * kCyclesPerSecond);
      recorder.sendingAnswered(callsign, "OK1R", 3);
      tones.beep();
    }
  }
  return sink.frames;
}

std::vector<std::int16_t> synthesised(ToneShape shape, unsigned rate) {
  SimPlatform sim;
  MorseTable table;
  table.load();
  ToneOutput tones{sim.tones, sim.screen};
  Keyer{table, tones}.sendCallsign("5B4AGN", 750, 0.182f);
  ToneSynthesiser synth(rate, 100, shape);
  for (const auto& s : sim.tones.log()) synth.enqueue(s.frequency, s.steps);
  std::vector<std::int16_t> out(static_cast<std::size_t>(synth.soundEnd()));
  synth.render(out);
  return out;
}

// The plain stage gives today's sound exactly: the digests were taken from the synthesiser and
// the recorder as they were before the stage quantised their frames.
TEST(PlainRender, KeepsTheSamplesAndTheRecordingByteForByte) {
  struct Case {
    ToneShape shape;
    std::uint64_t synth44100, synth48000, recorded;
  };
  const Case cases[] = {
      {ToneShape{}, 0x5f4f6e9274438088ull, 0xd8f0318ec0d0c215ull, 0x95147a739afd34ddull},
      {ToneShape{ToneShape::Waveform::kSine, 5}, 0x1bed2031f00f0c5dull, 0xfd66627072b15083ull,
       0xab0919ed1ac90455ull},
      {ToneShape{ToneShape::Waveform::kSquare, 5}, 0x602226f9466b5a1cull, 0xc89a174a8b975d20ull,
       0xaf911f58e02da849ull},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.shape.waveform));
    SCOPED_TRACE(k.shape.riseMs);
    EXPECT_EQ(digest(synthesised(k.shape, 44100)), k.synth44100);
    EXPECT_EQ(digest(synthesised(k.shape, 48000)), k.synth48000);
    const std::vector<std::int16_t> recorded = recordedSession(k.shape);
    EXPECT_GT(recorded.size(), 48000u * 6);
    EXPECT_EQ(digest(recorded), k.recorded);
  }
}

// The frames through the plain stage are the synthesiser's, rounded to the nearest step and
// held within full scale.
TEST(PlainRender, RoundsOnceAndClampsToFullScale) {
  const std::vector<double> wanted{0.0, 0.49, 0.5, -0.5, -2.51, 8000.0, 40000.0, -40000.0};
  std::vector<std::int16_t> out(wanted.size());
  plainRender().process(wanted, out, 0);
  EXPECT_EQ(out, (std::vector<std::int16_t>{0, 0, 1, -1, -3, 8000, 32767, -32767}));
}

// The rounding without the library call is the library's, clamped, on every kind of value:
// the halves and the values a step short of them, the edges of full scale, and what lies
// past the range of long, NaN and the infinities (which lround gives as its lowest value).
TEST(PlainRender, QuantisesAsTheLibraryRoundsAndClamps) {
  const auto byTheLibrary = [](double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
  };
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> values{0.0,
                             -0.0,
                             std::nextafter(0.5, 0.0),
                             -std::nextafter(0.5, 0.0),
                             std::nextafter(0.5, 1.0),
                             std::nextafter(1.5, 0.0),
                             std::nextafter(-2.5, 0.0),
                             std::numeric_limits<double>::denorm_min(),
                             std::nextafter(32766.5, 0.0),
                             32766.5,
                             std::nextafter(32767.0, 0.0),
                             32767.0,
                             32767.5,
                             -32766.5,
                             std::nextafter(-32767.0, 0.0),
                             -32767.0,
                             -32767.5,
                             -32768.0,
                             0x1p62,
                             std::nextafter(0x1p63, 0.0),
                             0x1p63,
                             -0x1p63,
                             -0x1p64,
                             1e300,
                             -1e300,
                             inf,
                             -inf,
                             std::numeric_limits<double>::quiet_NaN(),
                             -std::numeric_limits<double>::quiet_NaN()};
  // Every quarter step across full scale and a little past it, and values at random.
  for (int q = -4 * 33000; q <= 4 * 33000; ++q) values.push_back(q / 4.0);
  std::mt19937_64 random(26);
  std::uniform_real_distribution<double> within(-40000.0, 40000.0);
  for (int i = 0; i < 100000; ++i) values.push_back(within(random));
  std::vector<std::int16_t> out(values.size());
  plainRender().process(values, out, 0);
  for (std::size_t i = 0; i < values.size(); ++i)
    ASSERT_EQ(out[i], byTheLibrary(values[i])) << "for " << std::hexfloat << values[i];
}

}  // namespace
