#include "platform/sim/sim_platform.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(SilentToneDevice, PlaysBackToBackAndLetsTheProgramRunTwoSoundsAhead) {
  SimPlatform sim;
  auto& tones = sim.tones;
  tones.waitForRoom();  // idle: no wait
  tones.enqueue(800, 10);
  EXPECT_EQ(sim.clock.now(), 0);
  tones.waitForRoom();  // one playing sound: wait for its last step
  EXPECT_EQ(sim.clock.now(), 9 * kCyclesPerStep);
  tones.enqueue(32767, 4);
  tones.waitForRoom();  // already in the last step of the first: no wait
  EXPECT_EQ(sim.clock.now(), 9 * kCyclesPerStep);
  tones.enqueue(800, 6);
  tones.waitForRoom();  // two waiting: until the second is in its last step
  EXPECT_EQ(sim.clock.now(), 13 * kCyclesPerStep);
  tones.waitIdle();
  EXPECT_EQ(sim.clock.now(), 20 * kCyclesPerStep);

  const std::vector<SilentToneDevice::Sound> expected = {
      {0, 800, 10, 10}, {10 * kCyclesPerStep, 32767, 4, 4}, {14 * kCyclesPerStep, 800, 6, 6}};
  EXPECT_EQ(tones.log(), expected);
}

TEST(SilentToneDevice, StopAllCutsThePlayingSoundAndDropsTheRest) {
  SimPlatform sim;
  sim.tones.enqueue(800, 10);
  sim.tones.enqueue(900, 10);
  sim.clock.sleepUntil(4 * kCyclesPerStep);
  sim.tones.stopAll();
  EXPECT_EQ(sim.tones.log()[0].heardSteps, 4);
  EXPECT_EQ(sim.tones.log()[1].heardSteps, 0);
  sim.tones.waitIdle();
  EXPECT_EQ(sim.clock.now(), 4 * kCyclesPerStep);
}

TEST(SimKeyboard, TimedAndUntimedPresses) {
  SimPlatform sim;
  sim.keys.type("a");
  sim.keys.pressAt(1000, KeyPress{'b', 0});
  EXPECT_FALSE(sim.keys.takeKey());           // untimed presses wait for a wait
  EXPECT_FALSE(sim.keys.waitForNewKey(500));  // nor do they end a pause
  EXPECT_EQ(sim.clock.now(), 500);
  EXPECT_TRUE(sim.keys.waitForKey(kNoDeadline));
  EXPECT_EQ(sim.keys.takeKey()->charCode, 'a');
  EXPECT_TRUE(sim.keys.waitForNewKey(5000));
  EXPECT_EQ(sim.clock.now(), 1000);
  EXPECT_EQ(sim.keys.takeKey()->charCode, 'b');
  EXPECT_THROW(sim.keys.waitForKey(kNoDeadline), SimStalled);
}

TEST(SimKeyboard, WaitsThatKeepWakingWithNoKeyLeftStallAfterAVirtualDay) {
  SimPlatform sim;
  sim.keys.pressAt(kCyclesPerSecond, KeyPress{'a', 0});
  EXPECT_TRUE(sim.keys.waitForKey(kNoDeadline));
  EXPECT_EQ(sim.keys.takeKey()->charCode, 'a');
  // Waits of a second each, as the clock between attempts makes them.
  const Cycles lastKey = sim.clock.now();
  int waits = 0;
  try {
    for (;; ++waits) sim.keys.waitForKey(sim.clock.now() + kCyclesPerSecond);
  } catch (const std::exception& stall) {
    EXPECT_NE(std::string(stall.what()).find("virtual day"), std::string::npos) << stall.what();
  }
  EXPECT_EQ(waits, 24 * 60 * 60);
  EXPECT_EQ(sim.clock.now(), lastKey + SimKeyboard::kStallLimit);
  // A key still to come is waited for, however far off.
  sim.keys.pressAt(sim.clock.now() + 3 * SimKeyboard::kStallLimit, KeyPress{'b', 0});
  for (int i = 0; i < 3 * 24; ++i) sim.keys.waitForKey(sim.clock.now() + 3600 * kCyclesPerSecond);
  EXPECT_EQ(sim.keys.takeKey()->charCode, 'b');
}

TEST(SimClock, TimeOfDayFollowsVirtualTime) {
  SimClock clock;
  clock.setTimeOfDayAtStart({23, 59, 59, 50});
  clock.sleepUntil(kCyclesPerSecond / 2);
  TimeOfDay t = clock.timeOfDay();
  EXPECT_EQ(t.hours, 0);
  EXPECT_EQ(t.minutes, 0);
  EXPECT_EQ(t.seconds, 0);
  EXPECT_EQ(t.hundredths, 0);
}

TEST(SimFileSystem, RemovesItsFolderWithEverythingInIt) {
  std::string folder;
  {
    SimFileSystem files;
    folder = files.directory();
    std::filesystem::create_directory(folder + "/lists");  // as a scenario keeps its list
    files.writeBytes("lists/Calls.ped", "QA1BCD");
    files.writeBytes("zovuvad3.cfg", " 800");
  }
  EXPECT_FALSE(std::filesystem::exists(folder)) << folder;
}

}  // namespace
