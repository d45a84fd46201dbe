#include "platform/linux/band.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/tone_synthesiser.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kRate = 48000;
const ToneShape kSine{ToneShape::Waveform::kSine, 5};

using Sounds = std::vector<std::pair<std::int16_t, std::uint16_t>>;

// About a second and a quarter of silence (the pause, in which the band leads in), a long tone
// of two seconds and a few dots, then silence.
Sounds longToneAndDots(std::int16_t hz = 700) {
  Sounds s{{0, 730}, {hz, 1166}, {0, 60}};
  for (int i = 0; i < 4; ++i) {
    s.emplace_back(hz, 30);
    s.emplace_back(0, 30);
  }
  s.emplace_back(0, 700);
  return s;
}

struct Render {
  std::vector<double> clean;  // the synthesiser's frames alone
  std::vector<std::int16_t> mixed;
  std::int64_t toneStart = 0;  // of the first tone
  std::int64_t toneEnd = 0;    // of the last tone
  Band::Met met;
  ToneGains toneGains;
  std::vector<double> gains;  // the band's gain at each frame, when asked for
};

struct RenderOptions {
  bool wantedSilent = false;
  int attempt = 1;
  int rep = 1;
  std::int64_t pauseFrom = 0;  // where the band is told the pause begins
  bool keepGains = false;
  std::size_t block = 1024;
};

// One sending rendered through the band block by block, as its owner does, with the wanted
// tones silenced when asked (the band still told where they are).
Render render(const BandConditions& conditions, const Sounds& sounds, RenderOptions o = {}) {
  ToneSynthesiser synth(kRate, 0, kSine);
  Band band(conditions, kRate);
  Render r;
  band.sendingComes(o.attempt, o.rep, 0, o.pauseFrom);
  bool first = true;
  for (auto [frequency, steps] : sounds) {
    const std::int64_t end = synth.enqueue(frequency, steps);
    band.queued(synth.queuedStart(), end, frequency);
    if (frequency > 0) {
      if (first) r.toneStart = synth.queuedStart();
      first = false;
      r.toneEnd = end;
    }
  }
  band.sendingAnswered();
  r.clean.resize(static_cast<std::size_t>(synth.queuedEnd()));
  synth.render(std::span(r.clean));
  std::vector<double> wanted = r.clean;
  if (o.wantedSilent) std::fill(wanted.begin(), wanted.end(), 0.0);
  r.mixed.resize(wanted.size());
  const std::size_t block = o.keepGains ? 1 : o.block;
  for (std::size_t at = 0; at < wanted.size(); at += block) {
    const std::size_t n = std::min(block, wanted.size() - at);
    band.process(std::span(wanted).subspan(at, n), std::span(r.mixed).subspan(at, n),
                 static_cast<std::int64_t>(at));
    if (o.keepGains) r.gains.push_back(band.lastGain());
  }
  r.met = band.lastMet();
  r.toneGains = band.lastToneGains();
  return r;
}

BandConditions noiseAt(double snrDb) {
  BandConditions c;
  c.on = true;
  c.snrDb = snrDb;
  c.seed = 20261225;
  return c;
}

double powerOver(const std::vector<double>& v, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += v[i] * v[i];
  return sum / static_cast<double>(to - from);
}

TEST(BandMix, TheWantedCallsignComesBackWholeAndTheSnrIsTheOneSet) {
  for (double snrDb : {-10.0, 0.0, 10.0, 20.0}) {
    SCOPED_TRACE(snrDb);
    const BandConditions c = noiseAt(snrDb);
    const Render with = render(c, longToneAndDots());
    const Render without = render(c, longToneAndDots(), {.wantedSilent = true});
    ASSERT_EQ(with.mixed.size(), without.mixed.size());
    const double scale = Band(c, kRate).wantedScale();
    std::vector<double> wanted, noise;
    long worst = 0;
    for (std::size_t i = 0; i < with.mixed.size(); ++i) {
      const int difference = with.mixed[i] - without.mixed[i];
      worst = std::max(worst, std::abs(difference - std::lround(scale * with.clean[i])));
      wanted.push_back(difference);
      noise.push_back(without.mixed[i]);
    }
    EXPECT_LE(worst, 1);
    // The middle of the long tone: key down at full level.
    const auto from = static_cast<std::size_t>(with.toneStart + kRate / 10);
    const auto to = static_cast<std::size_t>(with.toneStart + 19 * kRate / 10);
    const double measured =
        10 * std::log10(powerOver(wanted, from, to) / powerOver(noise, from, to));
    EXPECT_NEAR(measured, snrDb, 0.5);
  }
}

TEST(BandMix, LoudnessStaysNearMinus18DbfsWhateverTheSnr) {
  for (double snrDb : {-10.0, 30.0}) {
    const Render r = render(noiseAt(snrDb), longToneAndDots());
    std::vector<double> v(r.mixed.begin(), r.mixed.end());
    const auto from = static_cast<std::size_t>(r.toneStart + kRate / 10);
    const auto to = static_cast<std::size_t>(r.toneStart + 19 * kRate / 10);
    EXPECT_NEAR(10 * std::log10(powerOver(v, from, to)), 20 * std::log10(4100.0), 0.5) << snrDb;
  }
}

TEST(BandMix, SoundsFromThePauseToHalfASecondAfterTheLastToneWithFades) {
  const std::int64_t pause = kRate / 4;
  const Render r =
      render(noiseAt(0), longToneAndDots(), {.wantedSilent = true, .pauseFrom = pause});
  const std::int64_t end = r.toneEnd + kRate / 2;
  const std::int64_t fade = kRate / 50;
  ASSERT_LT(end, static_cast<std::int64_t>(r.mixed.size()));
  auto rms = [&](std::int64_t from, std::int64_t to) {
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i) sum += double(r.mixed[i]) * r.mixed[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  };
  for (std::int64_t i = 0; i < pause; ++i) ASSERT_EQ(r.mixed[i], 0) << i;
  for (std::int64_t i = end; i < static_cast<std::int64_t>(r.mixed.size()); ++i)
    ASSERT_EQ(r.mixed[i], 0) << i;
  const double full = rms(pause + fade, end - fade);
  EXPECT_GT(full, 2000);
  // The first and last fifth of each fade are far below full level; the pause sounds as
  // loud as the sending.
  EXPECT_LT(rms(pause, pause + fade / 5), full / 4);
  EXPECT_LT(rms(end - fade / 5, end), full / 4);
  EXPECT_NEAR(rms(pause + fade, r.toneStart), full, full / 10);
}

// What the band makes from the first tone on depends only on where the tones are: the card
// and the recording, whose pauses differ, hear the same sending.
TEST(BandMix, TonesPlacedAlikeGetTheSameBandWhateverThePauseAndTheBlocks) {
  BandConditions c = bandLevel(5);
  c.seed = 31;
  const Render early = render(c, longToneAndDots(), {.pauseFrom = 0, .block = 1024});
  const Render late = render(c, longToneAndDots(), {.pauseFrom = kRate / 2, .block = 333});
  ASSERT_EQ(early.mixed.size(), late.mixed.size());
  const auto from = static_cast<std::size_t>(early.toneStart + kRate / 10);
  std::size_t differ = 0;
  for (std::size_t i = from; i < early.mixed.size(); ++i) differ += early.mixed[i] != late.mixed[i];
  EXPECT_EQ(differ, 0u);
  // Before that the pauses differ, and so does the noise in them.
  EXPECT_NE(early.mixed[kRate / 2 + 1000], late.mixed[kRate / 2 + 1000]);
}

// Where the pause meets the tones' part the noise goes on at its power: the filter the pause
// leaves rings out while the tones' filter starts from rest. Averaged over many sendings, the
// first millisecond after the first tone's start is as loud as the pause before it.
TEST(BandMix, TheNoiseHasNoSeamWhereThePauseMeetsTheTones) {
  constexpr std::int64_t kTone = kRate / 10;
  constexpr std::int64_t kMs = kRate / 1000;
  double before = 0, after = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    BandConditions c = noiseAt(0);
    c.seed = seed;
    Band band(c, kRate);
    band.sendingComes(1, 1, 700, 0);
    band.queued(kTone, kTone + kRate / 20, 700);
    const std::vector<double> silence(static_cast<std::size_t>(kTone + 10 * kMs), 0.0);
    std::vector<std::int16_t> out(silence.size());
    band.process(silence, out, 0);
    for (std::int64_t i = kTone - 40 * kMs; i < kTone - kMs; ++i) before += double(out[i]) * out[i];
    for (std::int64_t i = kTone; i < kTone + kMs; ++i) after += double(out[i]) * out[i];
  }
  EXPECT_NEAR(10 * std::log10((after / kMs) / (before / (39 * kMs))), 0, 1);
}

TEST(BandMix, OffIsThePlainSound) {
  BandConditions off = bandLevel(0);
  off.seed = 3;
  const Render r = render(off, longToneAndDots());
  std::vector<std::int16_t> plain(r.clean.size());
  plainRender().process(r.clean, plain, 0);
  EXPECT_EQ(r.mixed, plain);
  Band band(off, kRate);
  band.sendingComes(1, 1, 700, 0);
  EXPECT_EQ(band.soundEnd(), 0);
}

TEST(BandMix, OneSeedRepeatsTheSoundAndAnotherSeedOrRepetitionChangesIt) {
  BandConditions c = bandLevel(5);
  c.seed = 7;
  const Render once = render(c, longToneAndDots());
  EXPECT_EQ(render(c, longToneAndDots()).mixed, once.mixed);
  EXPECT_NE(render(c, longToneAndDots(), {.rep = 2}).mixed, once.mixed);
  EXPECT_NE(render(c, longToneAndDots(), {.attempt = 2}).mixed, once.mixed);
  c.seed = 8;
  EXPECT_NE(render(c, longToneAndDots()).mixed, once.mixed);
}

TEST(BandMix, TheFadingGainIsWhatMultipliesTheWantedFrames) {
  BandConditions c = noiseAt(10);
  c.qsbHz = 2;
  const Render with = render(c, longToneAndDots(), {.keepGains = true});
  const Render without = render(c, longToneAndDots(), {.wantedSilent = true});
  const double scale = Band(c, kRate).wantedScale();
  double lowest = 1e9, highest = 0, worst = 0;
  int compared = 0;
  for (std::size_t i = 0; i < with.mixed.size(); ++i) {
    if (std::abs(with.clean[i]) < 8000) continue;
    const double gain = (with.mixed[i] - without.mixed[i]) / (scale * with.clean[i]);
    // Within the rounding of the two renders.
    worst = std::max(worst, std::abs(gain - with.gains[i]) * scale * std::abs(with.clean[i]));
    lowest = std::min(lowest, with.gains[i]);
    highest = std::max(highest, with.gains[i]);
    ++compared;
  }
  EXPECT_GT(compared, 20000);
  EXPECT_LE(worst, 1.0 + 1e-9);
  EXPECT_LT(lowest, 0.7);  // it does fade, by some 3 dB or more over 2 s at 2 Hz
  EXPECT_GT(highest, 1.0);
  // The noise does not fade: without the wanted tones the fading changes nothing.
  EXPECT_EQ(without.mixed, render(noiseAt(10), longToneAndDots(), {.wantedSilent = true}).mixed);
  EXPECT_TRUE(with.met.any);
  EXPECT_NEAR(with.met.gainMinDb, 20 * std::log10(lowest), 0.01);
  EXPECT_EQ(Band::metText(with.met).rfind("g_min=", 0), 0u);
}

// Four characters of a dot and a dash each, through a fading fast enough that each meets
// another gain: the fade the band gives each character is the mean power gain of its key-down
// frames, as divided out of the wanted frames of the render.
TEST(BandMix, EachCharacterMeetsTheMeanPowerGainOfItsOwnFrames) {
  BandConditions c = noiseAt(10);
  c.qsbHz = 2;
  Sounds sounds{{0, 730}};
  for (int character = 0; character < 4; ++character)
    sounds.insert(sounds.end(), {{700, 60}, {0, 60}, {700, 180}, {0, 60}, {0, 120}});
  sounds.emplace_back(0, 700);
  const Render with = render(c, sounds, {.keepGains = true});
  const Render without = render(c, sounds, {.wantedSilent = true});
  const double scale = Band(c, kRate).wantedScale();
  // Each character's frames, from its first tone to the next character's.
  std::vector<std::size_t> starts;
  for (std::size_t i = 1; i < with.clean.size(); ++i)
    if (with.clean[i] != 0 && with.clean[i - 1] == 0 &&
        (starts.empty() || i - starts.back() > kRate * 6 / 10))
      starts.push_back(i);
  ASSERT_EQ(starts.size(), 4u);
  starts.push_back(with.clean.size());
  const int tonesEach[] = {2, 2, 2, 2};
  const std::vector<std::optional<double>> figures = with.toneGains.characterGainsDb(tonesEach);
  ASSERT_EQ(figures.size(), 4u);
  double lowest = 1e9, highest = -1e9;
  for (std::size_t k = 0; k < 4; ++k) {
    double divided = 0, exact = 0;
    int dividedFrames = 0, keyDown = 0;
    for (std::size_t i = starts[k]; i < starts[k + 1]; ++i) {
      if (with.clean[i] == 0) continue;
      exact += with.gains[i] * with.gains[i];
      ++keyDown;
      // Frames this far from zero keep the rounding of the two renders to 0.2 %; those left
      // out (near the edges, most of them) move the mean by a few hundredths of a dB.
      if (std::abs(with.clean[i]) < 1000) continue;
      const double gain = (with.mixed[i] - without.mixed[i]) / (scale * with.clean[i]);
      divided += gain * gain;
      ++dividedFrames;
    }
    ASSERT_TRUE(figures[k]) << k;
    EXPECT_NEAR(*figures[k], 10 * std::log10(exact / keyDown), 1e-9) << k;
    EXPECT_NEAR(*figures[k], 10 * std::log10(divided / dividedFrames), 0.05) << k;
    lowest = std::min(lowest, *figures[k]);
    highest = std::max(highest, *figures[k]);
  }
  EXPECT_GT(highest - lowest, 1.0);  // the characters did meet different fades
  // A character without a tone has no figure; tones that are not the characters' give none.
  const int withSilentOne[] = {2, 0, 2, 2, 2};
  const std::vector<std::optional<double>> five = with.toneGains.characterGainsDb(withSilentOne);
  ASSERT_EQ(five.size(), 5u);
  EXPECT_FALSE(five[1]);
  EXPECT_EQ(five[4], figures[3]);
  const int tooFew[] = {2, 2, 2};
  EXPECT_TRUE(with.toneGains.characterGainsDb(tooFew).empty());
  const int tooMany[] = {2, 2, 2, 3};
  EXPECT_TRUE(with.toneGains.characterGainsDb(tooMany).empty());
}

// An answer may come before the band has made the last characters, or any: those not made
// yet have no figure, and every tone queued is counted, so that the others keep theirs.
TEST(BandMix, CharactersNotMadeYetHaveNoFigure) {
  BandConditions c = noiseAt(10);
  c.qsbHz = 0.5;
  ToneSynthesiser synth(kRate, 0, kSine);
  Band band(c, kRate);
  band.sendingComes(1, 1, 0, 0);
  std::int64_t secondStart = 0;
  for (auto [frequency, steps] : Sounds{{0, 600}, {700, 60}, {0, 180}, {700, 60}, {0, 300}}) {
    const std::int64_t end = synth.enqueue(frequency, steps);
    band.queued(synth.queuedStart(), end, frequency);
    if (frequency > 0) secondStart = synth.queuedStart();
  }
  band.sendingAnswered();
  const int tonesEach[] = {1, 1};
  const auto figures = [&] { return band.lastToneGains().characterGainsDb(tonesEach); };
  EXPECT_EQ(figures(), (std::vector<std::optional<double>>{std::nullopt, std::nullopt}));
  std::vector<double> wanted(static_cast<std::size_t>(secondStart));
  std::vector<std::int16_t> out(wanted.size());
  synth.render(std::span(wanted));
  band.process(wanted, out, 0);
  const std::vector<std::optional<double>> first = figures();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(first[0]);
  EXPECT_FALSE(first[1]);
  // A later sending told has no figures until it is made, not those of the one before.
  band.sendingComes(1, 2, 0, secondStart + 40000);
  band.queued(secondStart + 50000, secondStart + 53000, 700);
  const int oneTone[] = {1};
  EXPECT_EQ(band.lastToneGains().characterGainsDb(oneTone),
            (std::vector<std::optional<double>>{std::nullopt}));
}

// The envelope's rms over its mean, in dB: I/Q at the pitch with a 2 ms moving average.
double envelopeVd(const std::vector<std::int16_t>& x, std::size_t from, double hz, unsigned rate) {
  const auto window = static_cast<std::size_t>(rate / 500);
  std::vector<std::complex<double>> base(x.size());
  const std::complex<double> turn = std::polar(1.0, -2 * kPi * hz / rate);
  std::complex<double> phase = 1;
  for (std::size_t n = from; n < x.size(); ++n) {
    base[n] = double(x[n]) * phase;
    phase *= turn;
    if (n % 1024 == 0) phase /= std::abs(phase);
  }
  std::complex<double> sum = 0;
  double mean = 0, power = 0;
  std::size_t count = 0;
  for (std::size_t n = from; n < x.size(); ++n) {
    sum += base[n];
    if (n >= from + window) sum -= base[n - window];
    if (n < from + window) continue;
    const double e = std::abs(sum) / double(window);
    mean += e;
    power += e * e;
    ++count;
  }
  mean /= double(count);
  power /= double(count);
  return 20 * std::log10(std::sqrt(power) / mean);
}

// Noise alone for `seconds`, the band sounding on after a first short tone.
struct LongNoise {
  std::vector<std::int16_t> frames;
  std::int64_t crashes = 0;
  std::int64_t clipped = 0;
  std::size_t from = 0;
};

LongNoise longNoise(int qrn, std::uint64_t seed, double seconds, unsigned rate) {
  BandConditions c = noiseAt(30);
  c.qrn = qrn;
  c.always = true;
  c.seed = seed;
  Band band(c, rate);
  band.sendingComes(1, 1, 700, 0);
  band.queued(rate / 10, rate / 10 + 1, 700);
  LongNoise n;
  n.frames.assign(static_cast<std::size_t>(seconds * rate), 0);
  const std::vector<double> silence(n.frames.size(), 0.0);
  band.process(silence, n.frames, 0);
  n.crashes = band.crashes();
  n.clipped = band.clippedFrames();
  n.from = rate / 5;  // past the pause and the first tone
  return n;
}

struct CrashCase {
  int level;
  double vdDb;
  double tolerance;
  double perSecond;
};

class BandCrashes : public testing::TestWithParam<CrashCase> {};

// Over five minutes of each of four seeds, at 8 kHz (the same filter and crashes in time, six
// times fewer frames to make): the impulsiveness of one seed scatters by some 0.2 dB, their
// mean much less.
TEST_P(BandCrashes, ImpulsivenessAndRateAreThoseOfTheLevelOverSeveralSeeds) {
  const CrashCase k = GetParam();
  constexpr unsigned kTestRate = 8000;
  constexpr double kSeconds = 300;
  double vdSum = 0;
  constexpr int kSeeds = 4;
  for (std::uint64_t seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    const LongNoise n = longNoise(k.level, seed, kSeconds, kTestRate);
    const double vd = envelopeVd(n.frames, n.from, 700, kTestRate);
    vdSum += vd;
    EXPECT_NEAR(vd, k.vdDb, k.tolerance);
    const double expected = k.perSecond * kSeconds;
    EXPECT_NEAR(static_cast<double>(n.crashes), expected, 3 * std::sqrt(expected) + 1e-9);
    EXPECT_LE(static_cast<double>(n.clipped), 1e-4 * static_cast<double>(n.frames.size()));
  }
  EXPECT_NEAR(vdSum / kSeeds, k.vdDb, k.tolerance / 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, BandCrashes,
                         testing::Values(CrashCase{0, 1.05, 0.1, 0}, CrashCase{1, 1.29, 0.5, 0.5},
                                         CrashCase{2, 3.64, 0.5, 2}, CrashCase{3, 7.61, 0.5, 4}));

TEST(ReceiverFilter, IsTheWidthSetAtMinus3DbWithTheNoiseBandwidthOfTwoBiquads) {
  struct Case {
    double centre, width;
  };
  for (const Case k : {Case{700, 500}, Case{560, 100}, Case{1040, 2400}, Case{800, 250}}) {
    SCOPED_TRACE(k.centre);
    SCOPED_TRACE(k.width);
    // From the impulse response: its spectrum at the two points that are geometrically
    // centred on the pitch, the width apart.
    ReceiverFilter filter;
    filter.tune(k.centre, k.width, kRate);
    std::vector<double> h;
    for (unsigned n = 0; n < kRate / 5; ++n) h.push_back(filter.step(n == 0 ? 1 : 0));
    auto responseDb = [&](double hz) {
      std::complex<double> sum = 0;
      for (std::size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar(1.0, -2 * kPi * hz * double(n) / kRate);
      return 20 * std::log10(std::abs(sum));
    };
    const double low = std::sqrt(k.width * k.width / 4 + k.centre * k.centre) - k.width / 2;
    EXPECT_NEAR(responseDb(k.centre), 0, 0.01);
    EXPECT_NEAR(responseDb(low), -3, 0.2);
    EXPECT_NEAR(responseDb(low + k.width), -3, 0.2);
  }
  const ImpulseFigures figures = impulseFigures(700, 500, kRate);
  EXPECT_NEAR(figures.energy * kRate / 2, 607.9, 6.079);
}

// The noise follows the pitch of each callsign: most of its power lies within the filter's
// width around the callsign's pitch, little around the other's.
TEST(BandMix, TheFilterIsCentredOnEachCallsignsPitch) {
  BandConditions c = noiseAt(0);
  c.bandwidthHz = 150;
  for (std::int16_t hz : {std::int16_t{600}, std::int16_t{1000}}) {
    const Render r = render(c, longToneAndDots(hz), {.wantedSilent = true});
    const auto from = static_cast<std::size_t>(r.toneStart + kRate / 5);
    const auto to = static_cast<std::size_t>(r.toneStart + 2 * kRate);
    auto powerAt = [&](double f) {
      std::complex<double> sum = 0;
      for (std::size_t n = from; n < to; ++n)
        sum += double(r.mixed[n]) * std::polar(1.0, -2 * kPi * f * double(n) / kRate);
      return std::norm(sum);
    };
    double here = 0, there = 0;
    for (int d = -100; d <= 100; d += 5) {
      here += powerAt(hz + d);
      there += powerAt((hz == 600 ? 1000 : 600) + d);
    }
    EXPECT_GT(10 * std::log10(here / there), 15) << hz;
  }
}

struct SpreadCase {
  double spreadHz;
  double seconds;
};

class BandFader : public testing::TestWithParam<SpreadCase> {};

// The Doppler spread from the fader's own values: the second moment of its spectrum is
// E|h'|^2 / (2 pi)^2 E|h|^2.
TEST_P(BandFader, SpreadIsTheOneSet) {
  const SpreadCase k = GetParam();
  constexpr double kUpdates = 750;
  Fader fader(k.spreadHz, kUpdates, 42);
  std::complex<double> before = fader.next();
  double power = 0, slope = 0;
  const auto count = static_cast<long>(k.seconds * kUpdates);
  for (long n = 0; n < count; ++n) {
    const std::complex<double> h = fader.next();
    power += std::norm(h);
    slope += std::norm((h - before) * kUpdates);
    before = h;
  }
  const double sigma = std::sqrt(slope / power) / (2 * kPi);
  EXPECT_NEAR(2 * sigma, k.spreadHz, 0.1 * k.spreadHz);
}

INSTANTIATE_TEST_SUITE_P(Spreads, BandFader,
                         testing::Values(SpreadCase{0.1, 4000}, SpreadCase{0.3, 1500},
                                         SpreadCase{1, 400}));

TEST(BandFaderStatistics, FadesAreRayleigh) {
  // Fast fading, so that 20,000 seconds hold some 40,000 fades.
  Fader fader(2, 50, 5);
  double power = 0;
  double below10 = 0, below20 = 0;
  constexpr long kCount = 1000000;
  for (long n = 0; n < kCount; ++n) {
    const double p = std::norm(fader.next());
    power += p;
    below10 += p < 0.1 ? 1 : 0;
    below20 += p < 0.01 ? 1 : 0;
  }
  EXPECT_NEAR(power / kCount, 1, 0.05);
  EXPECT_NEAR(100.0 * below10 / kCount, 9.5, 1);
  EXPECT_NEAR(100.0 * below20 / kCount, 1.0, 0.3);
}

TEST(BandFaderStatistics, DepthKeepsTheMeanPower) {
  for (double depth : {0.0, 0.3, 0.7, 1.0}) {
    Fader fader(1, 750, 11);
    double power = 0;
    constexpr long kCount = 300000;
    for (long n = 0; n < kCount; ++n)
      power += std::pow(fadedGain(std::abs(fader.next()), depth), 2);
    EXPECT_NEAR(power / kCount, 1, 0.05) << depth;
  }
  EXPECT_EQ(fadedGain(0.1, 0), 1);
}

// With --band-always the band sounds on after the tail, until the owner drops everything.
TEST(BandMix, AlwaysSoundsOnUntilClearedAndThenFallsSilentAtOnce) {
  BandConditions c = noiseAt(10);
  c.always = true;
  Band band(c, kRate);
  EXPECT_EQ(band.soundEnd(), 0);
  band.sendingComes(1, 1, 700, 0);
  band.queued(1000, 2000, 700);
  band.sendingAnswered();
  EXPECT_EQ(band.soundEnd(), std::numeric_limits<std::int64_t>::max());
  std::vector<double> silence(5 * kRate, 0.0);
  std::vector<std::int16_t> out(silence.size());
  band.process(silence, out, 0);
  EXPECT_NE(out.back(), 0);
  band.cleared();
  EXPECT_EQ(band.soundEnd(), 0);
  band.process(silence, out, static_cast<std::int64_t>(silence.size()));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::int16_t v) { return v == 0; }));
  // Without it the band ends half a second after the last tone.
  BandConditions once = noiseAt(10);
  Band other(once, kRate);
  other.sendingComes(1, 1, 0, 0);
  EXPECT_EQ(other.soundEnd(), std::numeric_limits<std::int64_t>::max());
  other.queued(1000, 2000, 700);
  other.queued(2000, 3000, 0);  // silence holds nothing on
  EXPECT_EQ(other.soundEnd(), 2000 + kRate / 2);
  other.sendingAnswered();
  other.queued(5000, 6000, 700);  // a signal after the answer is no part of it
  EXPECT_EQ(other.soundEnd(), 2000 + kRate / 2);
  // An owner at another rate tells it: half a second is then 22,050 frames.
  other.setSampleRate(44100);
  EXPECT_EQ(other.soundEnd(), 2000 + 22050);
}

TEST(BandConditions, LevelsAndTheirRecord) {
  EXPECT_FALSE(bandLevel(0).on);
  struct Case {
    int level;
    const char* text;
  };
  for (const Case k :
       {Case{1, "band=1,snr=20,seed=5"}, Case{2, "band=2,snr=10,qsb=0.2,qsb_depth=0.7,seed=5"},
        Case{3, "band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=5"},
        Case{4, "band=4,snr=3,qsb=0.5,qrn=2,qrm=2,seed=5"},
        Case{5, "band=5,snr=0,qsb=1,flutter=10,qrn=3,qrm=3,seed=5"}}) {
    BandConditions c = bandLevel(k.level);
    c.seed = 5;
    EXPECT_TRUE(c.on);
    EXPECT_EQ(bandConditionsText(c), k.text);
  }
  BandConditions fine;
  fine.on = true;
  fine.snrDb = -2.5;
  fine.bandwidthHz = 250;
  fine.always = true;
  fine.seed = 123456789;
  EXPECT_EQ(bandConditionsText(fine), "snr=-2.5,bw=250,always,seed=123456789");
  EXPECT_TRUE(kBandSnrDb.holds(-10) && kBandSnrDb.holds(30) && !kBandSnrDb.holds(30.5));
  EXPECT_EQ(Band::metText({}), "-");
  EXPECT_EQ(Band::metText({true, -14.24, -0.04, 2}), "g_min=-14.2,g_mean=0,crash=2");
}

}  // namespace
