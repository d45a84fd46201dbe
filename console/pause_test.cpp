/*
 * Checks on a simulated clock and keyboard how long Console::pauseOrKey waits and what it does
 * with keys. Exact clock values show which tick boundary or key press ended the pause, and reading
 * the keyboard afterwards shows what is left for later input.
 */
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/sim/sim_platform.h"
#include "testing/sim_console.h"

namespace {

struct PauseTest : ::testing::Test, SimConsole {};

TEST_F(PauseTest, OneSecondEndsAtTheEighteenthTickBoundary) {
  for (Cycles offset : {Cycles{0}, Cycles{1}, kCyclesPerTick / 2, kCyclesPerTick - 1}) {
    // Every offset lies within tick 10, so the deadline is 10 + 18 = 28 ticks. The wait shrinks
    // from 18 whole ticks to 17 ticks and one cycle.
    const Cycles start = 10 * kCyclesPerTick + offset;
    sim.clock.sleepUntil(start);
    console.pauseOrKey(1);
    EXPECT_EQ(sim.clock.now(), 28 * kCyclesPerTick) << offset;
    const double seconds = static_cast<double>(sim.clock.now() - start) / kCyclesPerSecond;
    EXPECT_GE(seconds, 0.93) << offset;
    EXPECT_LE(seconds, 0.99) << offset;
    // A fresh clock is needed because this one stands at tick 28, past the next start.
    sim.clock = SimClock{};
  }
}

// The ticks are 18 per second plus the rounded fifth: 3 s gives 54 + 1 = 55, 8 s gives 144 + 2 =
// 146.
TEST_F(PauseTest, LongerPausesAddAFifthOfTheSecondsRounded) {
  const struct {
    int seconds;
    Cycles ticks;
  } cases[] = {{0, 0}, {2, 36}, {3, 55}, {5, 91}, {7, 127}, {8, 146}};
  for (const auto& c : cases) {
    // The clock runs on between cases; each pause ends on a tick boundary, so the next one starts
    // on one.
    Cycles start = sim.clock.now();
    console.pauseOrKey(c.seconds);
    EXPECT_EQ(sim.clock.now() - start, c.ticks * kCyclesPerTick) << c.seconds;
  }
}

TEST_F(PauseTest, KeyPressedDuringThePauseEndsItAndStaysForTheNextInput) {
  const Cycles pressed = kCyclesPerSecond / 2;
  sim.keys.pressAt(pressed, SimKeyboard::character('A'));
  console.pauseOrKey(1);
  EXPECT_EQ(sim.clock.now(), pressed);
  EXPECT_EQ(console.pollKey(), "A");
}

// The wait ends on a press that the poll then drops as unknown.
TEST_F(PauseTest, ShiftAloneEndsItAndLeavesNothingForTheNextInput) {
  sim.keys.pressAt(1000, SimKeyboard::special(42));  // left Shift
  console.pauseOrKey(1);
  EXPECT_EQ(sim.clock.now(), 1000);
  EXPECT_EQ(console.pollKey(), "");
}

TEST_F(PauseTest, KeyAlreadyWaitingDoesNotEndIt) {
  sim.keys.pressAt(0, SimKeyboard::character('B'));
  sim.clock.sleepUntil(100);
  console.pauseOrKey(1);
  EXPECT_EQ(sim.clock.now(), 18 * kCyclesPerTick);
  // Taken from the keyboard itself, to show that the old press is still queued, once.
  EXPECT_EQ(sim.keys.takeKey(), SimKeyboard::character('B'));
  EXPECT_EQ(sim.keys.takeKey(), std::nullopt);
}

TEST_F(PauseTest, KeyAfterThePauseIsLeftForLater) {
  sim.keys.pressAt(19 * kCyclesPerTick, SimKeyboard::character('C'));
  console.pauseOrKey(1);
  EXPECT_EQ(sim.clock.now(), 18 * kCyclesPerTick);
  // The key is due at tick 19, so it is still in the script and not yet in the queue.
  EXPECT_EQ(sim.keys.waiting(), 0u);
  EXPECT_EQ(sim.keys.scriptedLeft(), 1u);
}

}  // namespace
