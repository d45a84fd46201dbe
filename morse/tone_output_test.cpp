#include "morse/tone_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/linux/silent_tone_device.h"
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

// A clock that counts the sleeps of the program: each is a wake-up on the real clock.
class CountingClock : public SystemClock {
 public:
  Cycles now() override { return clock_.now(); }
  TimeOfDay timeOfDay() override { return clock_.timeOfDay(); }
  void sleepUntil(Cycles t) override {
    if (t > clock_.now()) ++sleeps;
    clock_.sleepUntil(t);
  }
  int sleeps = 0;

 private:
  SimClock clock_;
};

// What a send left on a simulated device: the sounds, when it returned, what it raised.
struct Sent {
  std::vector<SilentToneDevice::Sound> log;
  Cycles returnedAt = 0;
  int error = 0;
  int sleeps = 0;
};

Sent sendOnSim(const std::vector<ToneOutput::Sound>& before,
               const std::vector<ToneOutput::Sound>& sounds, bool asARun) {
  CountingClock clock;
  SilentToneDevice device(clock);
  SimScreen screen(clock);
  ToneOutput tones(device, screen);
  for (const ToneOutput::Sound& s : before) tones.tone(s.frequency, s.durationTicks);
  clock.sleeps = 0;
  Sent sent;
  sent.error = raisedNumber([&] {
    if (asARun) {
      tones.run(sounds);
    } else {
      for (const ToneOutput::Sound& s : sounds) tones.tone(s.frequency, s.durationTicks);
    }
  });
  sent.returnedAt = clock.now();
  sent.log = device.log();
  sent.sleeps = clock.sleeps;
  return sent;
}

// A run sends what tone() for each sound in turn sends, returns when it would and raises
// what it would, whatever the run holds and whatever the device was playing before it; and
// a device that plays ahead of the waits sleeps at most for the first sound and the last
// (the first only behind two sounds still to be heard).
TEST(ToneOutputRun, SendsWhatEachToneInTurnSendsAndSleepsOnlyForTheLast) {
  const std::int16_t S = kSilence;
  const std::vector<ToneOutput::Sound> k = {{700, 3.276f}, {S, 1.092f}, {700, 1.092f}, {S, 1.092f},
                                            {700, 3.276f}, {S, 1.092f}, {S, 2.184f}};
  const std::vector<ToneOutput::Sound> busy = {{500, 2.0f}, {S, 1.0f}};
  const std::vector<ToneOutput::Sound> full = {{500, 2.0f}, {S, 1.0f}, {500, 1.0f}};
  const struct {
    std::string name;
    std::vector<ToneOutput::Sound> before;
    std::vector<ToneOutput::Sound> sounds;
    int error;
    int sleepsOfTheRun;
  } cases[] = {
      {"a callsign on an idle device", {}, k, 0, 1},
      {"a callsign behind what plays", busy, k, 0, 1},
      {"a callsign behind two sounds still to play", full, k, 0, 2},
      {"one sound", {}, {{700, 1.0f}}, 0, 0},
      {"one sound behind what plays", busy, {{700, 1.0f}}, 0, 0},
      {"two sounds", {}, {{700, 1.0f}, {S, 1.0f}}, 0, 1},
      {"nothing", busy, {}, 0, 0},
      {"sounds too short to queue", {}, {{700, 0.01f}, {700, 1.0f}, {S, 0.02f}, {S, 1.0f}}, 0, 1},
      {"a zero duration stops what plays", busy, {{700, 1.0f}, {S, 0.0f}, {700, 1.0f}}, 0, 0},
      {"a refused pitch after room", {}, {{700, 1.0f}, {S, 1.0f}, {36, 1.0f}, {700, 1.0f}}, 5, 1},
      {"a negative duration", {}, {{700, 1.0f}, {S, 1.0f}, {700, -1.0f}}, 5, 1},
      {"a duration too long", {}, {{700, 1.0f}, {700, 65536.0f}}, 5, 0},
  };
  for (const auto& c : cases) {
    const Sent inTurn = sendOnSim(c.before, c.sounds, false);
    const Sent run = sendOnSim(c.before, c.sounds, true);
    EXPECT_EQ(run.log, inTurn.log) << c.name;
    EXPECT_EQ(run.returnedAt, inTurn.returnedAt) << c.name;
    EXPECT_EQ(run.error, c.error) << c.name;
    EXPECT_EQ(inTurn.error, c.error) << c.name;
    EXPECT_EQ(run.sleeps, c.sleepsOfTheRun) << c.name;
  }
}

}  // namespace
