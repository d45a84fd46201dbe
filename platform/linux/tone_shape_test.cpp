// The shaped tones of the synthesiser: sine or square with raised-cosine edges.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <optional>
#include <random>
#include <vector>

#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"
#include "testing/tone_test_signals.h"

namespace {

using Waveform = ToneShape::Waveform;

TEST(ShapedTone, HalfAmplitudeCrossingsLieOnTheStepGridHalfAnEdgeLate) {
  for (Waveform waveform : {Waveform::kSine, Waveform::kSquare}) {
    for (unsigned rate : {44100u, 48000u}) {
      const double riseMs = 5;
      ToneSynthesiser synth(rate, 0, {waveform, riseMs});
      std::mt19937 random(rate);
      // Tones and silences of 3 steps (5.15 ms) and longer: no edge is shortened.
      std::uniform_int_distribution<int> length(3, 120);
      std::vector<std::int64_t> grid{0};
      std::vector<std::int64_t> starts;
      for (int i = 0; i < 400; ++i) {
        auto steps = static_cast<std::uint16_t>(length(random));
        if (i % 2 == 0) starts.push_back(synth.framesForSteps(grid.back()));
        synth.enqueue(i % 2 == 0 ? 750 : kSilenceFrequency, steps);
        grid.push_back(grid.back() + steps);
      }
      std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.soundEnd() + 10));
      synth.render(samples);
      const std::vector<Crossing> crossings =
          halfCrossings(envelopeOf(samples, starts, 750, rate, waveform));
      ASSERT_EQ(crossings.size(), grid.size() - 1) << rate;
      const double late = riseMs * rate / 1000 / 2;
      double worst = 0;
      for (std::size_t i = 0; i < crossings.size(); ++i) {
        EXPECT_EQ(crossings[i].rising, i % 2 == 0);
        worst = std::max(worst, std::abs(crossings[i].frame - exactFrame(grid[i], rate) - late));
      }
      EXPECT_LE(worst, 1.0) << "rate " << rate << " sine " << (waveform == Waveform::kSine);
    }
  }
}

TEST(ShapedTone, TenToNinetyPercentRiseTakesPointFiftyNineOfTheEdge) {
  const unsigned rate = 48000;
  for (Waveform waveform : {Waveform::kSine, Waveform::kSquare}) {
    for (double riseMs : {2.0, 5.0, 20.0}) {
      ToneSynthesiser synth(rate, 0, {waveform, riseMs});
      synth.enqueue(800, 100);
      std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.soundEnd()));
      synth.render(samples);
      const std::vector<double> envelope = envelopeOf(samples, {0}, 800, rate, waveform);
      const auto firstAbove = [&](double level) {
        for (std::size_t i = 0; i < envelope.size(); ++i)
          if (!std::isnan(envelope[i]) && envelope[i] >= level) return static_cast<double>(i);
        return -1.0;
      };
      const double riseFrames = riseMs * rate / 1000;
      // Sampled where the carrier is strong enough: within two of its frames.
      const double tolerance = waveform == Waveform::kSine ? 2 * rate / 800.0 / 6 : 1;
      EXPECT_NEAR(firstAbove(0.9) - firstAbove(0.1), 0.590 * riseFrames, tolerance) << riseMs;
    }
  }
}

TEST(ShapedTone, SineWithFiveMillisecondEdgesKeepsItsPowerNearThePitch) {
  const unsigned rate = 48000;
  struct Case {
    ToneShape shape;
    double atMostDb;
    double atLeastDb;
  };
  const Case cases[] = {
      {{Waveform::kSine, 5}, -40, -200},
      // The hard-keyed square wave spreads far: the measure would see a harsh tone.
      {{Waveform::kSquare, 0}, 0, -10},
  };
  for (const Case& c : cases) {
    ToneSynthesiser synth(rate, 0, c.shape);
    // "K" at 100 CPM, five times: 108, 36, 108 steps of tone, 36 between, 108 after.
    for (int i = 0; i < 5; ++i) {
      for (auto [frequency, steps] :
           {std::pair{800, 108}, {0, 36}, {800, 36}, {0, 36}, {800, 108}, {0, 108}})
        synth.enqueue(static_cast<std::int16_t>(frequency), static_cast<std::uint16_t>(steps));
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.soundEnd()));
    synth.render(samples);
    const double pitch = 1193180.0 / (1193180 / 800);
    const double db = powerOutsideBandDb(samples, rate, pitch, 250);
    EXPECT_LE(db, c.atMostDb) << c.shape.riseMs;
    EXPECT_GE(db, c.atLeastDb) << c.shape.riseMs;
  }
}

TEST(ShapedTone, SineHasTheSquareWavesPitchAndStartsAtPhaseZero) {
  const unsigned rate = 48000;
  ToneSynthesiser synth(rate, 0, {Waveform::kSine, 0});
  synth.enqueue(700, 1000);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.soundEnd()));
  synth.render(samples);
  const double frequency = 1193180.0 / (1193180 / 700);
  double worst = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double expected = ToneSynthesiser::kSineAmplitude *
                            std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
    worst = std::max(worst, std::abs(samples[i] - expected));
  }
  EXPECT_LE(worst, 1.0);
}

TEST(ShapedTone, BackToBackTonesCrossFadeAsOneFallPlusOneRise) {
  const unsigned rate = 48000;
  for (Waveform waveform : {Waveform::kSine, Waveform::kSquare}) {
    const ToneShape shape{waveform, 5};
    // The milestone signal: three tones with no silence between.
    ToneSynthesiser together(rate, 0, shape);
    for (int frequency : {1000, 2000, 1000})
      together.enqueue(static_cast<std::int16_t>(frequency), 66);
    std::vector<std::int16_t> joined(static_cast<std::size_t>(together.soundEnd()));
    together.render(joined);
    // Each tone alone, at its place after silence.
    std::vector<double> sum(joined.size(), 0.0);
    for (int k = 0; k < 3; ++k) {
      ToneSynthesiser alone(rate, 0, shape);
      if (k > 0) alone.enqueue(kSilenceFrequency, static_cast<std::uint16_t>(66 * k));
      alone.enqueue(k == 1 ? 2000 : 1000, 66);
      std::vector<std::int16_t> part(static_cast<std::size_t>(alone.soundEnd()));
      alone.render(part);
      for (std::size_t i = 0; i < part.size() && i < sum.size(); ++i) sum[i] += part[i];
    }
    double worst = 0;
    for (std::size_t i = 0; i < joined.size(); ++i)
      worst = std::max(worst, std::abs(joined[i] - sum[i]));
    EXPECT_LE(worst, 2.0) << (waveform == Waveform::kSine);
  }
}

// Sounds as the keyer sends them: tones (true) and silences of whole steps.
using Sending = std::vector<std::pair<bool, std::uint16_t>>;

// "K", "E" and "T" with their gaps, at a dot of `dot` steps, with letter gaps of `letterGap`
// dots (3, or more with Farnsworth); then tones and silences of 1 to 2 dots at random.
Sending morseAt(std::uint16_t dot, int letterGap, std::mt19937& random) {
  const auto d = [dot](int dots) { return static_cast<std::uint16_t>(dot * dots); };
  Sending out;
  for (const char* letter : {"-.-", ".", "-", "-.-"}) {
    for (const char* e = letter; *e; ++e) {
      out.push_back({true, d(*e == '-' ? 3 : 1)});
      out.push_back({false, d(e[1] ? 1 : letterGap)});
    }
  }
  std::uniform_int_distribution<int> length(dot, 2 * dot);
  for (int i = 0; i < 40; ++i)
    out.push_back({i % 2 == 0, static_cast<std::uint16_t>(length(random))});
  return out;
}

// Where the tones or silences around an edge are shorter than the edge, it is shortened
// about its middle, so that every half-amplitude point stays half a whole edge after its grid
// point; the fall and the next rise never overlap, so the level falls to about 0 in every
// silence.
// At the extremes: the longest edge against dots of 1 step (the fastest speed), 9 (about
// 400 CPM) and 99 (the slowest), and a 1 ms edge.
TEST(ShapedTone, ShortenedEdgesKeepEveryHalfAmplitudePointOnTheGrid) {
  struct Case {
    unsigned rate;
    Waveform waveform;
    double riseMs;
    std::uint16_t dot;
    int letterGap;
  };
  const Case cases[] = {
      {48000, Waveform::kSquare, 20, 9, 3},  {48000, Waveform::kSquare, 20, 1, 3},
      {48000, Waveform::kSquare, 20, 2, 7},  {48000, Waveform::kSquare, 20, 99, 3},
      {96000, Waveform::kSquare, 20, 9, 3},  {8000, Waveform::kSquare, 20, 3, 3},
      {44100, Waveform::kSquare, 1, 1, 3},   {48000, Waveform::kSine, 20, 9, 3},
      {44100, Waveform::kSquare, 20, 4, 12},
  };  // (a sine's envelope is told by the carrier of the sound whose place on the grid holds
      // the frame: below a dot of 9 steps the late fall of one tone would be told by the next)
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, " << c.riseMs << " ms, dot " << c.dot
                                      << " steps, sine " << (c.waveform == Waveform::kSine));
    std::mt19937 random(c.dot);
    ToneSynthesiser synth(c.rate, 0, {c.waveform, c.riseMs});
    std::vector<std::int64_t> grid{0}, starts;
    for (auto [tone, steps] : morseAt(c.dot, c.letterGap, random)) {
      if (tone) starts.push_back(synth.framesForSteps(grid.back()));
      synth.enqueue(tone ? 750 : kSilenceFrequency, steps);
      grid.push_back(grid.back() + steps);
    }
    std::vector<std::int16_t> samples(static_cast<std::size_t>(synth.soundEnd() + 10));
    synth.render(samples);
    const std::vector<double> envelope = envelopeOf(samples, starts, 750, c.rate, c.waveform);
    const std::vector<Crossing> crossings = halfCrossings(envelope);
    ASSERT_EQ(crossings.size(), grid.size() - 1);
    const double late = static_cast<double>(std::llround(c.riseMs * c.rate / 1000)) / 2;
    double worst = 0;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
      EXPECT_EQ(crossings[i].rising, i % 2 == 0) << i;
      worst = std::max(worst, std::abs(crossings[i].frame - exactFrame(grid[i], c.rate) - late));
      if (c.waveform == Waveform::kSquare && i % 2 == 1 && i + 1 < crossings.size()) {
        const auto from = static_cast<std::ptrdiff_t>(crossings[i].frame);
        const auto to = static_cast<std::ptrdiff_t>(crossings[i + 1].frame) + 1;
        // Within a hundredth: a shortened edge sampled half a frame off its ends.
        EXPECT_LE(
            std::abs(*std::min_element(samples.begin() + from, samples.begin() + to,
                                       [](auto a, auto b) { return std::abs(a) < std::abs(b); })),
            ToneSynthesiser::kAmplitude / 100)
            << "the silence " << i / 2 << " never falls silent";
      }
    }
    EXPECT_LE(worst, 1.0);
  }
}

// A device renders all it is given as soon as it is queued, so a tone's rise is rendered
// before the silence after it is known: the samples are those of the sounds queued at once,
// also where that silence shortens the tone's fall.
TEST(ShapedTone, FallWaitsForWhatFollowsSoQueueingJustInTimeKeepsTheGrid) {
  struct Case {
    ToneShape shape;
    std::uint16_t dot;
  };
  const Case cases[] = {{{Waveform::kSine, 5}, 18},
                        {{Waveform::kSquare, 20}, 9},
                        {{Waveform::kSine, 20}, 1},
                        {{Waveform::kSquare, 20}, 2}};
  for (const Case& c : cases) {
    std::mt19937 random(c.dot);
    ToneSynthesiser atOnce(48000, 0, c.shape);
    ToneSynthesiser inTime(48000, 0, c.shape);
    std::vector<std::int16_t> streamed;
    for (auto [tone, steps] : morseAt(c.dot, 3, random)) {
      atOnce.enqueue(tone ? 800 : 0, steps);
      inTime.enqueue(tone ? 800 : 0, steps);
      std::vector<std::int16_t> block(static_cast<std::size_t>(inTime.framesLeft()));
      inTime.render(block);
      streamed.insert(streamed.end(), block.begin(), block.end());
    }
    std::vector<std::int16_t> rest(
        static_cast<std::size_t>(inTime.soundEnd() - inTime.renderedFrames()));
    inTime.render(rest);
    streamed.insert(streamed.end(), rest.begin(), rest.end());
    std::vector<std::int16_t> whole(static_cast<std::size_t>(atOnce.soundEnd()));
    atOnce.render(whole);
    EXPECT_EQ(streamed, whole) << c.shape.riseMs << " ms, dot " << c.dot;
  }
}

}  // namespace
