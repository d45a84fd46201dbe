#include "morse/tone_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/run_error.h"
#include "platform/sim/sim_platform.h"
#include "testing/raised_number.h"

namespace {

struct ToneOutputTest : ::testing::Test {
  SimPlatform sim;
  ToneOutput tones{sim.tones, sim.screen};
};

int errorOf(ToneOutput& tones, std::int16_t frequency, float duration) {
  return raisedNumber([&] { tones.tone(frequency, duration); });
}

TEST_F(ToneOutputTest, DurationBecomesNPlusHalfNStepsWithNRoundedHalfToEven) {
  const struct {
    float ticks;
    int steps;  // 0: nothing queued
  } cases[] = {
      {1.092f, 36},      {3.276f, 108}, {2.184f, 72},
      {0.546f, 18},      {2.0f, 66},    {0.25f, 9},    // 5.5 -> 6
      {0.75f, 24},                                     // 16.5 -> 16
      {0.02f, 0},                                      // 0.44 -> 0: not queued
      {1e-30f, 0},       {0.023f, 1},   {0.0682f, 3},  // 1.5004 -> 2
      {65535.4f, 65535},                               // n and steps held at 65535
      {2979.0f, 65535},  {1.0f, 33},
  };
  for (const auto& c : cases) {
    sim.tones.clearLog();
    tones.tone(700, c.ticks);
    if (c.steps == 0) {
      EXPECT_TRUE(sim.tones.log().empty()) << c.ticks;
    } else {
      ASSERT_EQ(sim.tones.log().size(), 1u) << c.ticks;
      EXPECT_EQ(sim.tones.log()[0].steps, c.steps) << c.ticks;
      EXPECT_EQ(sim.tones.log()[0].frequency, 700);
    }
    tones.stopAll();
  }
}

TEST_F(ToneOutputTest, BadDurationsRaiseError5AndQueueNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  for (float ticks : {-1.0f, -0.0f, -1e-30f, 65535.5f, 65536.0f, 1e9f, inf, nan}) {
    EXPECT_EQ(errorOf(tones, 700, ticks), 5) << ticks;
  }
  EXPECT_TRUE(sim.tones.log().empty());
  EXPECT_EQ(errorOf(tones, 700, 65534.5f), 0);  // ties to even: 65534 ticks
}

TEST_F(ToneOutputTest, FrequencyIsCheckedOnlyForASoundThatIsQueued) {
  const struct {
    std::int16_t frequency;
    int error;
  } cases[] = {{1, 5}, {36, 5},  {-1, 5},    {-32768, 5},  {37, 0},
               {0, 0}, {440, 0}, {32766, 0}, {kSilence, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(errorOf(tones, c.frequency, 1.0f), c.error) << c.frequency;
    // n = 0 returns before the frequency is looked at.
    EXPECT_EQ(errorOf(tones, c.frequency, 0.02f), 0) << c.frequency;
    tones.stopAll();
  }
}

TEST_F(ToneOutputTest, RefusedFrequencyIsRaisedAfterWaitingForRoom) {
  tones.tone(700, 2.0f);  // 66 steps
  EXPECT_EQ(errorOf(tones, 20, 1.0f), 5);
  EXPECT_EQ(sim.clock.now(), 65 * kCyclesPerStep);
  EXPECT_EQ(sim.tones.log().size(), 1u);
}

TEST_F(ToneOutputTest, ZeroDurationStopsAllSoundAtOnce) {
  tones.tone(700, 2.0f);
  tones.tone(800, 2.0f);
  tones.tone(900, 2.0f);  // waits until the first has one step left
  const Cycles stoppedAt = sim.clock.now();
  tones.tone(kSilence, 0.0f);
  EXPECT_EQ(sim.clock.now(), stoppedAt);
  ASSERT_EQ(sim.tones.log().size(), 3u);
  EXPECT_EQ(sim.tones.log()[0].heardSteps, 65);
  EXPECT_EQ(sim.tones.log()[1].heardSteps, 0);
  EXPECT_EQ(sim.tones.log()[2].heardSteps, 0);
  EXPECT_EQ(sim.tones.idleAt(), stoppedAt);
  // A zero duration is checked before the frequency.
  EXPECT_EQ(errorOf(tones, 5, 0.0f), 0);
}

TEST_F(ToneOutputTest, EachCallRunsAtMostTwoSoundsAheadOfTheEar) {
  // Sounds of 33 steps: the n-th call returns when the sound before the last queued one
  // has one step left.
  Cycles returnedAt[5];
  for (Cycles& t : returnedAt) {
    tones.tone(700, 1.0f);
    t = sim.clock.now();
  }
  EXPECT_EQ(returnedAt[0], 0);
  EXPECT_EQ(returnedAt[1], 32 * kCyclesPerStep);
  EXPECT_EQ(returnedAt[2], 32 * kCyclesPerStep);
  EXPECT_EQ(returnedAt[3], 65 * kCyclesPerStep);
  EXPECT_EQ(returnedAt[4], 98 * kCyclesPerStep);
}

TEST_F(ToneOutputTest, BeepWaitsUntilIdleThenRingsTheBell) {
  tones.beep();  // idle: at once
  tones.tone(700, 1.0f);
  tones.silence(2.0f);
  tones.beep();
  EXPECT_EQ(sim.screen.bells(), (std::vector<Cycles>{0, (33 + 66) * kCyclesPerStep}));
  EXPECT_EQ(sim.tones.log()[1].frequency, kSilence);
}

}  // namespace
