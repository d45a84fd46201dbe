#include "platform/linux/band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/linux/tone_synthesiser.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr unsigned kRate = 48000;
const ToneShape kSine{ToneShape::Waveform::kSine, 5};

using Sounds = std::vector<std::pair<std::int16_t, std::uint16_t>>;

// About a second and a quarter of silence (the pause the noise leads in with), a long tone
// of two seconds and a few dots, then silence.
Sounds longToneAndDots() {
  Sounds s{{0, 730}, {700, 1166}, {0, 60}};
  for (int i = 0; i < 4; ++i) {
    s.emplace_back(700, 30);
    s.emplace_back(0, 30);
  }
  s.emplace_back(0, 700);
  return s;
}

struct Render {
  std::vector<std::int16_t> clean;  // the synthesiser's frames alone
  std::vector<std::int16_t> mixed;
  std::int64_t toneStart = 0;  // of the first tone
  std::int64_t toneEnd = 0;    // of the last tone
  Band::Met met;
  std::vector<double> gains;  // the band's gain at each frame, when asked for
};

// One sending rendered through the band, with the wanted tones silenced when asked.
Render render(const BandConditions& conditions, const Sounds& sounds, bool wantedSilent = false,
              int attempt = 1, int rep = 1, bool keepGains = false, unsigned rate = kRate) {
  ToneSynthesiser synth(rate, 0, kSine);
  Band band(conditions, rate);
  Render r;
  band.sendingStarts(attempt, rep);
  bool first = true;
  for (auto [frequency, steps] : sounds) {
    const std::int64_t end = synth.enqueue(frequency, steps);
    if (frequency > 0) {
      band.toneQueued(synth.queuedStart(), end, frequency);
      if (first) r.toneStart = synth.queuedStart();
      first = false;
      r.toneEnd = end;
    }
  }
  r.clean.resize(static_cast<std::size_t>(synth.queuedEnd()));
  synth.render(r.clean);
  r.mixed = r.clean;
  if (wantedSilent) std::fill(r.mixed.begin(), r.mixed.end(), std::int16_t{0});
  if (keepGains) {
    for (std::size_t i = 0; i < r.mixed.size(); ++i) {
      band.mix(std::span(r.mixed).subspan(i, 1), static_cast<std::int64_t>(i));
      r.gains.push_back(band.lastGain());
    }
  } else {
    band.mix(r.mixed, 0);
  }
  r.met = band.lastMet();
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
    const Render without = render(c, longToneAndDots(), true);
    ASSERT_EQ(with.mixed.size(), without.mixed.size());
    const double scale = Band(c, kRate).wantedScale();
    std::vector<double> wanted, noise;
    int worst = 0;
    for (std::size_t i = 0; i < with.mixed.size(); ++i) {
      const int difference = with.mixed[i] - without.mixed[i];
      const auto expected = static_cast<int>(std::lround(scale * with.clean[i]));
      worst = std::max(worst, std::abs(difference - expected));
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

TEST(BandMix, NoiseSoundsFromThePauseToHalfASecondAfterTheLastToneWithFades) {
  const Render r = render(noiseAt(0), longToneAndDots(), true);
  const std::int64_t start = r.toneStart - kRate;  // a second before the first tone
  const std::int64_t end = r.toneEnd + kRate / 2;
  const std::int64_t fade = kRate / 50;
  ASSERT_GT(start, 0);
  ASSERT_LT(end, static_cast<std::int64_t>(r.mixed.size()));
  auto rms = [&](std::int64_t from, std::int64_t to) {
    double sum = 0;
    for (std::int64_t i = from; i < to; ++i) sum += double(r.mixed[i]) * r.mixed[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  };
  for (std::int64_t i = 0; i < start; ++i) ASSERT_EQ(r.mixed[i], 0) << i;
  for (std::int64_t i = end; i < static_cast<std::int64_t>(r.mixed.size()); ++i)
    ASSERT_EQ(r.mixed[i], 0) << i;
  const double full = rms(start + fade, end - fade);
  EXPECT_GT(full, 2000);
  // The first and last fifth of each fade are far below full level.
  EXPECT_LT(rms(start, start + fade / 5), full / 4);
  EXPECT_LT(rms(end - fade / 5, end), full / 4);
  EXPECT_GT(rms(start + fade, start + 2 * fade), full / 2);
}

TEST(BandMix, OneSeedRepeatsTheSoundAndAnotherSeedOrRepetitionChangesIt) {
  BandConditions c = bandLevel(5);
  c.seed = 7;
  const Render once = render(c, longToneAndDots());
  EXPECT_EQ(render(c, longToneAndDots()).mixed, once.mixed);
  EXPECT_NE(render(c, longToneAndDots(), false, 1, 2).mixed, once.mixed);
  EXPECT_NE(render(c, longToneAndDots(), false, 2, 1).mixed, once.mixed);
  c.seed = 8;
  EXPECT_NE(render(c, longToneAndDots()).mixed, once.mixed);
}

TEST(BandMix, TheFadingGainIsWhatMultipliesTheWantedFrames) {
  BandConditions c = noiseAt(10);
  c.qsbHz = 2;
  const Render with = render(c, longToneAndDots(), false, 1, 1, true);
  const Render without = render(c, longToneAndDots(), true);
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
  EXPECT_EQ(without.mixed, render(noiseAt(10), longToneAndDots(), true).mixed);
  EXPECT_TRUE(with.met.any);
  EXPECT_LE(with.met.gainMinDb, 20 * std::log10(lowest) + 0.01);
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

// Noise alone for `seconds`, with the band sounding for ever after a first short tone.
struct LongNoise {
  std::vector<std::int16_t> frames;
  std::int64_t crashes = 0;
  std::int64_t clipped = 0;
  std::size_t from = 0;
};

LongNoise longNoise(int qrn, double seconds, unsigned rate) {
  BandConditions c = noiseAt(30);
  c.qrn = qrn;
  c.always = true;
  c.seed = 99 + static_cast<std::uint64_t>(qrn);
  Band band(c, rate);
  band.sendingStarts(1, 1);
  band.toneQueued(rate, rate + 1, 700);
  LongNoise n;
  n.frames.assign(static_cast<std::size_t>(seconds * rate), 0);
  band.mix(n.frames, 0);
  n.crashes = band.crashes();
  n.clipped = band.clippedFrames();
  n.from = rate / 10;  // past the fade-in
  return n;
}

struct CrashCase {
  int level;
  double vdDb;
  double tolerance;
  double perSecond;
};

class BandCrashes : public testing::TestWithParam<CrashCase> {};

// At 8 kHz: the same filter and crashes, six times fewer frames to make.
TEST_P(BandCrashes, ImpulsivenessAndRateAreThoseOfTheLevel) {
  const CrashCase k = GetParam();
  constexpr unsigned kTestRate = 8000;
  const LongNoise n = longNoise(k.level, 600, kTestRate);
  EXPECT_NEAR(envelopeVd(n.frames, n.from, 700, kTestRate), k.vdDb, k.tolerance);
  const double expected = k.perSecond * 600;
  EXPECT_NEAR(static_cast<double>(n.crashes), expected, 3 * std::sqrt(expected) + 1e-9);
  EXPECT_LE(static_cast<double>(n.clipped), 1e-4 * static_cast<double>(n.frames.size()));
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

}  // namespace
