/*
 * Checks the tone synthesiser by queuing sounds with enqueue, pulling the samples out with render,
 * and comparing them with positions worked out from the step counts. Lengths go in as steps and
 * ends come back as frame numbers. The long run and the feeding test cut the samples into
 * stretches of sound and silence, so that boundaries are measured in the output itself. The last
 * two tests follow where a new sound starts: at the end of the queue, after the queue ran out, or
 * after clear.
 */
#include "platform/linux/tone_synthesiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "morse/tone_output.h"
#include "platform/system_clock.h"
#include "testing/sample_stretches.h"

namespace {

// The exact place of a step count on the sample grid, in (fractional) samples.
double exactFrame(std::int64_t steps, unsigned rate) {
  return static_cast<double>(steps) * kCyclesPerStep * rate / kCyclesPerSecond;
}

// Renders in blocks of random size, 1 to 1500 samples, so that boundaries fall inside blocks as
// well as between them and the synthesiser has to carry its state from one call to the next.
std::vector<std::int16_t> renderAll(ToneSynthesiser& synth, std::int64_t frames,
                                    std::mt19937& random) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames));
  std::size_t at = 0;
  std::uniform_int_distribution<std::size_t> block(1, 1500);
  while (at < out.size()) {
    std::size_t n = std::min(block(random), out.size() - at);
    synth.render(std::span(out).subspan(at, n));
    at += n;
  }
  return out;
}

TEST(ToneSynthesiser, LongRunKeepsEveryBoundaryOnTheNearestSampleOfTheStepGrid) {
  for (unsigned rate : {8000u, 44100u, 48000u, 96000u}) {
    std::mt19937 random(rate);
    std::uniform_int_distribution<int> steps(1, 120);
    ToneSynthesiser synth(rate);
    // Tones and silences in turn, so that every boundary shows in the samples.
    std::vector<std::int64_t> gridSteps{0};
    for (int i = 0; i <= 10000; ++i) {  // ends on a tone
      int length = steps(random);
      synth.enqueue(i % 2 == 0 ? 700 : 32767, static_cast<std::uint16_t>(length));
      gridSteps.push_back(gridSteps.back() + length);
    }
    std::vector<std::int16_t> samples = renderAll(synth, synth.queuedEnd() + 100, random);
    std::vector<Stretch> stretches = stretchesOf(samples);
    // The 10001 sounds alternate and the 100 extra frames add a silent stretch, hence 10002. The
    // loop below pairs stretch i with gridSteps[i + 1], so a merged or missing stretch has to stop
    // the test here.
    ASSERT_EQ(stretches.size(), 10002u) << rate;  // and the silent tail
    std::int64_t boundary = 0;
    double worst = 0;
    for (std::size_t i = 0; i + 1 < stretches.size(); ++i) {
      EXPECT_EQ(stretches[i].sound, i % 2 == 0);
      // Lengths are summed, so that an error in one sound carries into the boundaries after it.
      // Rounding the lengths one by one would drift; rounding the place on the grid stays within
      // half a sample.
      boundary += stretches[i].length;
      double error = std::abs(static_cast<double>(boundary) - exactFrame(gridSteps[i + 1], rate));
      worst = std::max(worst, error);
    }
    EXPECT_LE(worst, 0.5) << rate;
  }
}

TEST(ToneSynthesiser, SquareWaveIsTheClockDividedByAWholeNumber) {
  const unsigned rate = 48000;
  for (int frequency : {37, 440, 700, 1000, 2000, 5000}) {
    ToneSynthesiser synth(rate);
    synth.enqueue(static_cast<std::int16_t>(frequency), 65535);  // about 112 s
    std::vector<std::int16_t> samples(rate * 20);
    synth.render(samples);
    std::vector<std::size_t> rises;
    for (std::size_t i = 1; i < samples.size(); ++i) {
      if (samples[i - 1] < 0 && samples[i] > 0) rises.push_back(i);
      ASSERT_EQ(std::abs(samples[i]), ToneSynthesiser::kAmplitude);
    }
    ASSERT_GE(rises.size(), 2u);
    // n rises enclose n - 1 whole periods: rises at 10, 110 and 210 give 2 * 48000 / 200 = 480 Hz.
    // Over 960000 samples a shift of one sample at an end matters about one part in a million, far
    // below the 1e-4 allowed.
    const double measured = static_cast<double>(rises.size() - 1) * rate /
                            static_cast<double>(rises.back() - rises.front());
    // The inner division is in whole numbers: the period is cut to whole cycles, so the expected
    // pitch is equal to or slightly above the one asked for.
    const double expected =
        static_cast<double>(kCyclesPerSecond) / static_cast<double>(kCyclesPerSecond / frequency);
    EXPECT_NEAR(measured, expected, expected * 1e-4) << frequency;
    EXPECT_GT(samples[0], 0) << "starts on the high half";
  }
}

TEST(ToneSynthesiser, SilentFrequenciesTakeTheirTimeWithoutSound) {
  ToneSynthesiser synth(48000);
  synth.enqueue(0, 100);
  synth.enqueue(32767, 100);
  std::int64_t toneEnd = synth.enqueue(1000, 10);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(toneEnd));
  synth.render(samples);
  const std::int64_t silentFrames = synth.framesForSteps(200);
  for (std::int64_t i = 0; i < silentFrames; ++i) ASSERT_EQ(samples[i], 0) << i;
  EXPECT_NE(samples[static_cast<std::size_t>(silentFrames)], 0);
  EXPECT_EQ(toneEnd, synth.framesForSteps(210));
}

// The steps of "K" at a speed, as the tone output queues them.
std::vector<std::pair<bool, std::uint16_t>> sendingOfK(float dotTicks) {
  const auto steps = toneStepsFor;
  const float dash = dotTicks * 3.0f;
  std::vector<std::pair<bool, std::uint16_t>> out{{true, steps(dash)},
                                                  {false, steps(dotTicks)},
                                                  {true, steps(dotTicks)},
                                                  {false, steps(dotTicks)},
                                                  {true, steps(dash)},
                                                  {false, steps(dotTicks)},
                                                  {false, steps(dotTicks * 2.0f)}};
  std::erase_if(out, [](const auto& s) { return s.second == 0; });
  return out;
}

TEST(ToneSynthesiser, SoundsQueuedWhileOthersPlayJoinWithoutGapsAtEverySpeed) {
  const unsigned rate = 48000;
  for (float dotTicks : {3.0f, 1.092f, 0.546f, 0.3f, 0.182f, 0.1f}) {
    ToneSynthesiser synth(rate);
    std::vector<std::int16_t> samples;
    std::vector<std::int64_t> expectedTones;
    std::int64_t stepsSoFar = 0;
    // Twenty K's, fed one sound at a time while 64-frame blocks are rendered, the queue
    // never more than two sounds ahead of the renderer.
    std::deque<std::int64_t> ends;
    for (int repeat = 0; repeat < 20; ++repeat) {
      for (auto [tone, steps] : sendingOfK(dotTicks)) {
        while (ends.size() >= 2) {
          std::int16_t block[64];
          // At 48000 a step lasts about 82 frames (112 s over 65535 steps), so a 64-frame block
          // cannot pass the ends of both queued sounds. One is still playing when the next is
          // queued, and the run goes on unbroken.
          synth.render(block);
          samples.insert(samples.end(), std::begin(block), std::end(block));
          while (!ends.empty() && ends.front() <= synth.renderedFrames()) ends.pop_front();
        }
        ends.push_back(synth.enqueue(tone ? 800 : 0, steps));
        if (tone) {
          // A tone's length is the difference of two rounded places, so equal step counts may
          // differ by a sample. If a step were 10.4 frames, ends at 10.4, 20.8 and 31.2 would
          // round to 10, 21 and 31, giving lengths of 10, 11 and 10.
          expectedTones.push_back(synth.framesForSteps(stepsSoFar + steps) -
                                  synth.framesForSteps(stepsSoFar));
        }
        stepsSoFar += steps;
      }
    }
    std::vector<std::int16_t> rest(static_cast<std::size_t>(synth.framesLeft() + 10));
    synth.render(rest);
    samples.insert(samples.end(), rest.begin(), rest.end());
    std::vector<std::int64_t> tones;
    for (const Stretch& s : stretchesOf(samples)) {
      if (s.sound) tones.push_back(s.length);
    }
    EXPECT_EQ(tones, expectedTones) << dotTicks;
    EXPECT_EQ(samples.size() - 10, static_cast<std::size_t>(synth.framesForSteps(stepsSoFar)))
        << dotTicks;
  }
}

TEST(ToneSynthesiser, SoundQueuedAfterTheQueueRanOutBeginsANewRun) {
  ToneSynthesiser synth(48000, 100);
  std::int64_t firstEnd = synth.enqueue(1000, 3);
  EXPECT_EQ(firstEnd, 100 + synth.framesForSteps(3));
  std::vector<std::int16_t> samples(static_cast<std::size_t>(firstEnd + 7));
  synth.render(samples);
  EXPECT_EQ(samples[99], 0);
  EXPECT_NE(samples[100], 0);
  EXPECT_EQ(samples.back(), 0);
  // Rendering went past the end: the next run starts at the render position, on a fresh
  // step grid.
  std::int64_t secondEnd = synth.enqueue(1000, 5);
  // The lead of 100 frames is not added again when the queue has merely run out.
  EXPECT_EQ(secondEnd, synth.renderedFrames() + synth.framesForSteps(5));
  // Queued exactly at the end of the queue, a sound joins the run with no lead.
  std::vector<std::int16_t> second(static_cast<std::size_t>(secondEnd - synth.renderedFrames()));
  synth.render(second);
  EXPECT_NE(second.front(), 0);
  EXPECT_NE(second.back(), 0);
  EXPECT_EQ(synth.renderedFrames(), secondEnd);
  // The two sounds are rounded together, as 10 steps from the start of the run, not as twice 5.
  EXPECT_EQ(synth.enqueue(1000, 5), secondEnd - synth.framesForSteps(5) + synth.framesForSteps(10));
}

TEST(ToneSynthesiser, ClearDropsEverythingAtOnce) {
  ToneSynthesiser synth(48000, 50);
  synth.enqueue(1000, 1000);
  std::vector<std::int16_t> samples(200);
  synth.render(samples);
  EXPECT_NE(samples[199], 0);
  synth.clear();
  EXPECT_EQ(synth.framesLeft(), 0);
  synth.render(samples);
  for (std::int16_t s : samples) ASSERT_EQ(s, 0);
  // 400 frames have been rendered by now, 200 before clear and 200 after; clear brings back the
  // lead of 50.
  EXPECT_EQ(synth.enqueue(1000, 1), 400 + 50 + synth.framesForSteps(1));
}

}  // namespace
