#include "morse/farnsworth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "morse/keyer.h"
#include "morse/speed.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/sim/sim_platform.h"
#include "testing/sample_stretches.h"

namespace {

namespace fs = std::filesystem;

std::vector<SilentToneDevice::Sound> sendingOf(std::string_view callsign, float dotTicks,
                                               float characterCpm) {
  SimPlatform sim;
  MorseTable table;
  table.load();
  ToneOutput tones{sim.tones, sim.screen};
  Keyer{table, tones}.sendCallsign(callsign, 700, dotTicks, characterCpm);
  return sim.tones.log();
}

std::vector<std::uint16_t> stepsOf(const std::vector<SilentToneDevice::Sound>& sounds) {
  std::vector<std::uint16_t> out;
  for (const auto& s : sounds) out.push_back(s.steps);
  return out;
}

TEST(Farnsworth, StepsOfElementsAndGapsForCharacterAndOverallSpeeds) {
  // "ET" is dot, its silence, the gap; dash, its silence, the gap. Steps worked out by hand
  // from c = 109.2 / F, u = (50 d - 31 c) / 19 and n + n/2 steps for n = 22 x ticks.
  struct Case {
    float characterCpm;
    float overallCpm;
    std::uint16_t dot, dash, gap;
  };
  const Case cases[] = {
      {125, 60, 28, 87, 304},   // c .8736, 3u - c 9.2188
      {150, 100, 24, 72, 142},  // c .728, 3u - c 4.3297
      {300, 50, 12, 36, 498},   // c .364, 3u - c 15.0964
      {60, 50, 60, 180, 214},   // c 1.82, 3u - c 6.5137
  };
  for (const Case& c : cases) {
    const float dotTicks = kCpmTicks / c.overallCpm;
    EXPECT_EQ(stepsOf(sendingOf("ET", dotTicks, c.characterCpm)),
              (std::vector<std::uint16_t>{c.dot, c.dot, c.gap, c.dash, c.dot, c.gap}))
        << c.characterCpm << " at " << c.overallCpm;
  }
}

TEST(Farnsworth, NoFasterThanTheExerciseSendsExactlyAsWithout) {
  const std::pair<float, float> cases[] = {{125, 125}, {100, 150}, {50, 300}, {300, 546}};
  for (auto [characterCpm, overallCpm] : cases) {
    const float dotTicks = kCpmTicks / overallCpm;
    EXPECT_EQ(sendingOf("OK1RR/P", dotTicks, characterCpm), sendingOf("OK1RR/P", dotTicks, 0))
        << characterCpm << " at " << overallCpm;
  }
  // And the timing itself is the plain one, bit for bit.
  const FarnsworthTiming plain = farnsworthTiming(1.092f, 100);
  EXPECT_EQ(plain.elementTicks, 1.092f);
  EXPECT_EQ(plain.characterGapTicks, 1.092f * 2.0f);
}

// The keyer's sounds rendered at 48 kHz, from the first tone to the end of the last silence.
std::vector<std::int16_t> rendered(const std::vector<SilentToneDevice::Sound>& sounds) {
  ToneSynthesiser synth(48000);
  for (const auto& s : sounds) synth.enqueue(s.frequency, s.steps);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.soundEnd()));
  synth.render(samples);
  return samples;
}

TEST(Farnsworth, ParisAtSixtyWithCharactersAtOneHundredTwentyFiveLasts31cAnd15u) {
  const float dotTicks = kCpmTicks / 60;
  const auto sounds = sendingOf("PARIS", dotTicks, 125);
  const std::vector<std::int16_t> samples = rendered(sounds);
  const double c = kCpmTicks / 125.0f;
  const double u = (50.0 * dotTicks - 31.0 * c) / 19.0;
  const double framesPerTick = 33.0 * kCyclesPerStep * 48000 / kCyclesPerSecond;
  // Each sound is queued to a whole step: it may lie up to 1.25 steps from its exact length.
  const double slack =
      static_cast<double>(sounds.size()) * 1.25 * kCyclesPerStep * 48000 / kCyclesPerSecond;
  EXPECT_NEAR(static_cast<double>(samples.size()), (31 * c + 15 * u) * framesPerTick, slack);
  // Element by element: tones of c or 3c, silences of c, gaps of 3u in all.
  const std::vector<Stretch> stretches = stretchesOf(samples);
  const double step = static_cast<double>(kCyclesPerStep) * 48000 / kCyclesPerSecond;
  for (const Stretch& s : stretches) {
    const double ticks = static_cast<double>(s.length) / framesPerTick;
    const bool near = std::abs(ticks - c) * framesPerTick <= 1.25 * step + 1 ||
                      std::abs(ticks - 3 * c) * framesPerTick <= 1.25 * step + 1 ||
                      (!s.sound && std::abs(ticks - 3 * u) * framesPerTick <= 2.5 * step + 1);
    EXPECT_TRUE(near) << (s.sound ? "tone " : "silence ") << ticks << " ticks";
  }
}

TEST(Farnsworth, IndependentDecoderReadsTheStretchedSpacing) {
  if (std::system("command -v morse2ascii >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "morse2ascii is not installed";
  char pattern[] = "/tmp/dovivod2-farnsworth-XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  const std::tuple<const char*, float, float> cases[] = {
      {"PARIS", 60, 125}, {"DL9XYZ", 40, 150}, {"5B4AGN", 80, 200}};
  for (auto [callsign, overallCpm, characterCpm] : cases) {
    const std::vector<std::int16_t> samples =
        rendered(sendingOf(callsign, kCpmTicks / overallCpm, characterCpm));
    const fs::path raw = dir / "sent.raw";
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(samples.data()),
               static_cast<std::streamsize>(samples.size() * 2));
    std::string text;
    if (FILE* pipe =
            popen(("morse2ascii -r 48000 1 16 '" + raw.string() + "' 2>/dev/null").c_str(), "r")) {
      for (int ch; (ch = fgetc(pipe)) != EOF;)
        if (ch > ' ') text += static_cast<char>(std::toupper(ch));
      pclose(pipe);
    }
    EXPECT_EQ(text, callsign) << overallCpm << " with characters at " << characterCpm;
  }
  fs::remove_all(dir);
}

}  // namespace
