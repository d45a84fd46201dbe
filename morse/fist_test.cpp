#include "morse/fist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "morse/keyer.h"
#include "morse/speed.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/run_error.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_screen.h"
#include "testing/hand_keyed_text.h"
#include "testing/heard_morse.h"
#include "testing/sample_stretches.h"
#include "testing/tone_test_signals.h"

namespace {

using Sounds = std::vector<SilentToneDevice::Sound>;

const FistStyle kLevel1{.level = 1, .bug = false};
const FistStyle kLevel2{.level = 2, .bug = false};
const FistStyle kLevel3{.level = 3, .bug = false};
const FistStyle kBug{.level = 0, .bug = true};

struct Keyed {
  Sounds sounds;        // as the tone device was given them
  FistSending sending;  // as the keyer said it keyed them
};

// The callsign keyed at `cpm` (Farnsworth characters at `characterCpm`) by `style`, with the
// seeds of attempt 1, repetition `rep` of `seed`; or by the machine where the style is off.
Keyed keyed(std::string_view callsign, float cpm, const FistStyle& style, std::uint64_t seed,
            int rep = 1, float characterCpm = 0) {
  // The clock, screen and tone device alone: no scratch folder for a thousand sendings.
  SimClock clock;
  SimScreen screen{clock};
  SilentToneDevice device{clock};
  MorseTable table;
  table.load();
  ToneOutput tones{device, screen};
  Keyer keyer{table, tones};
  Keyed out;
  if (style.on()) {
    out.sending =
        keyer.sendCallsign(callsign, 700, kCpmTicks / cpm, characterCpm,
                           {style, fistStationSeed(seed, 1), fistSendingSeed(seed, 1, rep)});
  } else {
    keyer.sendCallsign(callsign, 700, kCpmTicks / cpm, characterCpm);
  }
  out.sounds = device.log();
  return out;
}

std::int64_t totalSteps(const Sounds& sounds) {
  std::int64_t total = 0;
  for (const auto& s : sounds) total += s.steps;
  return total;
}

// Callsigns of every shape: prefixes of one and two letters, digits, portable suffixes.
std::vector<std::string> someCallsigns(std::size_t count) {
  std::mt19937 random(2024);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ", digits = "0123456789";
  const auto pick = [&](const std::string& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) {
    std::string call(1, pick(letters));
    if (random() % 2) call += pick(letters);
    call += pick(digits);
    for (auto n = 1 + random() % 3; n > 0; --n) call += pick(letters);
    if (random() % 8 == 0) call += "/P";
    out.push_back(call);
  }
  return out;
}

// What the fist keyed, sound for sound, is what the seed gives, and the tone device plays it
// to the frame: with hard keying every tone starts and ends on the frame nearest its place on
// the step grid; with soft edges every half-amplitude point lies half an edge after it.
TEST(Fist, ElementLengthsAreTheStepListTheSeedGivesFrameForFrame) {
  const std::pair<const char*, float> cases[] = {{"DL9XYZ", 100}, {"OK1RR/P", 200}, {"5B4AGN", 60}};
  for (auto [callsign, cpm] : cases) {
    SCOPED_TRACE(callsign);
    const Keyed k = keyed(callsign, cpm, kLevel3, 99);
    std::vector<QueuedSound> given;
    for (const FistSound& s : k.sending.sounds)
      given.push_back({s.tone() ? std::int16_t{700} : kSilence, s.steps});
    std::vector<QueuedSound> queued;
    for (const auto& s : k.sounds) queued.push_back({s.frequency, s.steps});
    ASSERT_EQ(queued.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) {
      EXPECT_EQ(queued[i].frequency, given[i].frequency) << i;
      EXPECT_EQ(queued[i].steps, given[i].steps) << i;
    }
    // The seed's list again, drawn on its own.
    MorseTable table;
    table.load();
    std::vector<std::string_view> patterns;
    for (char c : std::string_view(callsign)) patterns.push_back(table.patternFor(c));
    const MachineSteps machine{
        .dot = toneStepsFor(kCpmTicks / cpm),
        .dash = toneStepsFor(kCpmTicks / cpm * 3.0f),
        .letterGap = static_cast<std::uint16_t>(toneStepsFor(kCpmTicks / cpm) +
                                                toneStepsFor(kCpmTicks / cpm * 2.0f)),
        .farnsworth = false};
    const FistSending again =
        fistSending(patterns, machine, kLevel3, fistStationSeed(99, 1), fistSendingSeed(99, 1, 1));
    ASSERT_EQ(again.sounds.size(), given.size());
    for (std::size_t i = 0; i < given.size(); ++i) EXPECT_EQ(again.sounds[i].steps, given[i].steps);

    ToneSynthesiser square(48000);
    for (const auto& s : k.sounds) square.enqueue(s.frequency, s.steps);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(square.soundEnd()));
    square.render(samples);
    const std::vector<HeardCallsign> heard = heardCallsigns(samples, 48000);
    ASSERT_EQ(heard.size(), 1u);
    const GridMatch match = matchGrid(heard[0].tones, gridTones(queued, 48000));
    EXPECT_TRUE(match.sameElements) << match.describe;
    EXPECT_EQ(match.worstError, 0) << match.describe;

    const double riseMs = 5;
    ToneSynthesiser sine(48000, 0, {ToneShape::Waveform::kSine, riseMs});
    std::vector<std::int64_t> starts, grid{0};
    for (const auto& s : k.sounds) {
      if (s.frequency != kSilence) starts.push_back(sine.framesForSteps(grid.back()));
      sine.enqueue(s.frequency, s.steps);
      grid.push_back(grid.back() + s.steps);
    }
    std::vector<std::int16_t> soft(static_cast<std::size_t>(sine.soundEnd() + 10));
    sine.render(soft);
    const std::vector<Crossing> crossings =
        halfCrossings(envelopeOf(soft, starts, 700, 48000, ToneShape::Waveform::kSine));
    // Where each tone starts and ends.
    ASSERT_EQ(crossings.size(), grid.size() - 1);
    const double late = riseMs * 48 / 2;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
      EXPECT_EQ(crossings[i].rising, i % 2 == 0) << i;
      EXPECT_NEAR(crossings[i].frame, exactFrame(grid[i], 48000) + late, 1.0) << i;
    }
  }
}

// Over many callsigns the fist is what it says: its ratio, its jitter, its drift, its length.
TEST(Fist, RatioJitterDriftAndLengthOverAThousandCallsigns) {
  const std::vector<std::string> callsigns = someCallsigns(1000);
  const std::pair<FistStyle, double> styles[] = {
      {kLevel1, 0.05}, {kLevel2, 0.10}, {kLevel3, 0.15}, {kBug, 0.10}};
  for (const auto& [style, jitter] : styles) {
    SCOPED_TRACE(style.text());
    double ratioSum = 0;
    int ratios = 0;
    double logSum = 0, logSquares = 0;
    int jittered = 0;
    double widestDrift = 1;
    std::uint64_t seed = 1;
    for (const std::string& callsign : callsigns) {
      const Keyed k = keyed(callsign, 100, style, seed++);
      const std::int64_t machine = totalSteps(keyed(callsign, 100, {}, 0).sounds);
      const std::int64_t fist = totalSteps(k.sounds);
      ASSERT_LE(std::abs(fist - machine), machine / 50) << callsign;
      double dots = 0, dashes = 0;
      int dotCount = 0, dashCount = 0;
      // The speed of a character shows in the even length of the silences inside it.
      double fastest = 0, slowest = 1e9;
      int character = 0, lastTimed = -1;
      double lastGap = 0;
      std::vector<std::uint16_t> bugDots;
      for (const FistSound& s : k.sending.sounds) {
        const bool dot = s.kind == FistSound::Kind::kDot;
        if (s.tone()) {
          (dot ? dots : dashes) += s.steps;
          ++(dot ? dotCount : dashCount);
        }
        if (s.kind == FistSound::Kind::kLetterGap) ++character;
        if (s.kind == FistSound::Kind::kElementGap && lastTimed != character) {
          if (lastTimed >= 0) {
            const double faster = lastGap / s.even;  // the speed against the last one timed
            ASSERT_LE(faster, std::pow(1.01, character - lastTimed) + 1e-9) << callsign;
            ASSERT_GE(faster, std::pow(0.99, character - lastTimed) - 1e-9) << callsign;
          }
          lastTimed = character;
          lastGap = s.even;
          fastest = std::max(fastest, s.even);
          slowest = std::min(slowest, s.even);
        }
        if (style.bug && dot) {
          bugDots.push_back(s.steps);
          continue;
        }
        const double l = std::log(s.steps / s.even);
        logSum += l;
        logSquares += l * l;
        ++jittered;
      }
      if (dotCount > 0 && dashCount > 0) {
        ratioSum += (dashes / dashCount) / (dots / dotCount);
        ++ratios;
      }
      if (lastTimed >= 0) widestDrift = std::max(widestDrift, fastest / slowest);
      // A bug's dots are all alike, to the step.
      for (std::uint16_t d : bugDots) ASSERT_EQ(d, bugDots.front()) << callsign;
    }
    EXPECT_NEAR(ratioSum / ratios, 3.1, 0.05);
    const double mean = logSum / jittered;
    const double sigma = std::sqrt(logSquares / jittered - mean * mean);
    EXPECT_NEAR(sigma, jitter, jitter * 0.1);
    // The speed drifts, by at most 1 % a character, and no further than 6 % either way.
    EXPECT_GT(widestDrift, 1.02);
    EXPECT_LE(widestDrift, 1.06 / 0.94 + 1e-9);
  }
}

TEST(Fist, TheSameSeedKeysTheSameAndAnotherKeysOtherwise) {
  const Keyed first = keyed("DL9XYZ", 100, kLevel2, 7);
  EXPECT_EQ(keyed("DL9XYZ", 100, kLevel2, 7).sounds, first.sounds);
  const Keyed other = keyed("DL9XYZ", 100, kLevel2, 8);
  EXPECT_NE(other.sounds, first.sounds);
  EXPECT_NE(other.sending.ratio, first.sending.ratio);
  // A repetition is the same station: its ratio and gaps again, with a hand's new jitter.
  const Keyed again = keyed("DL9XYZ", 100, kLevel2, 7, 2);
  EXPECT_EQ(again.sending.ratio, first.sending.ratio);
  EXPECT_EQ(again.sending.letterGap, first.sending.letterGap);
  EXPECT_NE(again.sounds, first.sounds);
  EXPECT_NE(fistSendingSeed(7, 1, 1), fistSendingSeed(7, 2, 1));
  EXPECT_NE(fistStationSeed(7, 1), fistStationSeed(7, 2));
}

// Without Farnsworth the letter-gap factor trades time between the characters and their gaps;
// with it the characters keep their own speed and the gaps their stretched length, each to
// its time, the fist's unevenness about them.
TEST(Fist, LetterGapFactorActsWithoutFarnsworthAndLeavesItsSpacingWhole) {
  int wider = 0, narrower = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    for (float characterCpm : {0.0f, 150.0f}) {
      const Keyed machine = keyed("PA3XYZ", 60, {}, 0, 1, characterCpm);
      const Keyed fist = keyed("PA3XYZ", 60, kLevel3, seed, 1, characterCpm);
      // The machine's gaps: the silence of each character's last element and the one after.
      const std::int64_t machineGaps =
          6 * (machine.sounds[1].steps + machine.sounds[machine.sounds.size() - 1].steps);
      std::int64_t fistGaps = 0;
      for (const FistSound& s : fist.sending.sounds)
        if (s.kind == FistSound::Kind::kLetterGap) fistGaps += s.steps;
      const std::int64_t all = totalSteps(machine.sounds);
      ASSERT_EQ(totalSteps(fist.sounds), all);
      if (characterCpm > 0) {
        EXPECT_EQ(fistGaps, machineGaps) << seed;
      } else {
        const double share = static_cast<double>(fistGaps) / static_cast<double>(machineGaps);
        if (fist.sending.letterGap > 1.3 && share > 1.1) ++wider;
        if (fist.sending.letterGap < 0.9 && share < 0.95) ++narrower;
      }
    }
  }
  EXPECT_GT(wider, 30);
  EXPECT_GT(narrower, 10);
}

// A fist at level 1 is uneven but clean: a reader that takes its unit from the sending, as an
// ear does, reads every callsign, at slow and fast speeds, plain and under Farnsworth. (The
// peak-based morse2ascii of the test tools takes a dash for a dot once it is some 14 % shorter
// than the longest dash before it, which a hand's 5 % makes several times a sending: it reads
// the machine only.)
TEST(Fist, LevelOneDecodesWithoutError) {
  const std::vector<std::string> callsigns = someCallsigns(100);
  std::uint64_t seed = 1000;
  const std::pair<float, float> speeds[] = {{60, 0}, {100, 0}, {150, 0}, {250, 0}, {60, 125}};
  for (auto [cpm, characterCpm] : speeds) {
    for (const std::string& callsign : callsigns) {
      for (const FistStyle& style : {FistStyle{}, kLevel1}) {
        const Keyed k = keyed(callsign, cpm, style, seed++, 1, characterCpm);
        ToneSynthesiser synth(48000);
        for (const auto& s : k.sounds) synth.enqueue(s.frequency, s.steps);
        std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.soundEnd()));
        synth.render(samples);
        EXPECT_EQ(handKeyedText(samples), callsign)
            << style.text() << " at " << cpm << " CPM (" << characterCpm << "), seed " << seed - 1;
      }
    }
  }
}

TEST(Fist, RefusesWhatTheMachineRefusesBeforeAnythingSounds) {
  const std::pair<const char*, float> cases[] = {{"", 1.092f}, {"DL9XYZ", -1.0f}, {"K", 4e6f}};
  for (auto [callsign, dotTicks] : cases) {
    SimPlatform sim;
    MorseTable table;
    table.load();
    ToneOutput tones{sim.tones, sim.screen};
    try {
      Keyer{table, tones}.sendCallsign(callsign, 700, dotTicks, 0, {kLevel1, 1, 2});
      ADD_FAILURE() << callsign << " at " << dotTicks << " was sent";
    } catch (const RunError& e) {
      EXPECT_EQ(e.number(), 5);
    }
    EXPECT_TRUE(sim.tones.log().empty()) << callsign;
  }
}

// Over a long sending the drift wanders, but never more than 6 % from the speed it began at.
TEST(Fist, DriftStaysWithinSixPercentOfTheStart) {
  double widest = 0;
  for (std::uint64_t seed = 1; seed <= 200; ++seed) {
    const Keyed k = keyed("PA3XYZ/PDL9ABCOK1RRW1AWG4ABC", 100, kLevel1, seed);
    double first = 0;
    for (const FistSound& s : k.sending.sounds) {
      if (s.kind != FistSound::Kind::kElementGap) continue;
      if (first == 0) first = s.even;
      const double speed = first / s.even;
      ASSERT_GE(speed, 0.94 - 1e-9) << seed;
      ASSERT_LE(speed, 1.06 + 1e-9) << seed;
      widest = std::max(widest, std::abs(speed - 1));
    }
  }
  EXPECT_GT(widest, 0.05);
}

// Where the machine's dot is a step or two, the fist still sends every element and gap the
// machine sends, each at least a step long.
TEST(Fist, AtTheFastestSpeedsNoElementOrGapVanishes) {
  for (float dotTicks : {0.05f, 0.1f}) {
    const float cpm = kCpmTicks / dotTicks;
    const Sounds machine = keyed("5B4AGN/P", cpm, {}, 0).sounds;
    int machineTones = 0;
    for (const auto& s : machine) machineTones += s.frequency != kSilence;
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
      const Keyed k = keyed("5B4AGN/P", cpm, kLevel3, seed);
      ASSERT_EQ(k.sounds.size(), k.sending.sounds.size()) << dotTicks << " seed " << seed;
      int tones = 0;
      for (const auto& s : k.sounds) tones += s.frequency != kSilence;
      EXPECT_EQ(tones, machineTones) << dotTicks << " seed " << seed;
    }
  }
}

TEST(Fist, StylesByName) {
  EXPECT_FALSE(fistStyleNamed("0")->on());
  EXPECT_EQ(fistStyleNamed("3")->level, 3);
  EXPECT_EQ(fistStyleNamed("3")->text(), "fist=3");
  EXPECT_TRUE(fistStyleNamed("bug")->bug);
  EXPECT_EQ(fistStyleNamed("bug")->text(), "fist=bug");
  for (const char* bad : {"4", "-1", "1.5", "", "Bug", "01", " 1"})
    EXPECT_FALSE(fistStyleNamed(bad)) << bad;
}

}  // namespace
