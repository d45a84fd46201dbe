#include "console/clock_display.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/run_error.h"
#include "platform/sim/sim_platform.h"
#include "testing/raised_number.h"
#include "testing/sim_console.h"

namespace {

struct ClockDisplayTest : ::testing::Test, SimConsole {
  ClockDisplay clock{console, sim.clock};

  void SetUp() override {
    sim.clock.setTimeOfDayAtStart({9, 5, 7, 0});
    clock.arm(1);
  }
  void at(Cycles t) { sim.clock.sleepUntil(t); }
  std::string shown() { return sim.screen.rowText(23).substr(59, 8); }
  static constexpr Cycles tick = kCyclesPerTick;
};

TEST(ClockDisplayText, RoundsTheHundredthsIntoTheSeconds) {
  const std::pair<TimeOfDay, const char*> cases[] = {
      {{12, 34, 56, 49}, "12:34:56"}, {{12, 34, 56, 50}, "12:34:57"},
      {{12, 59, 59, 70}, "13:00:00"}, {{23, 59, 59, 50}, "00:00:00"},
      {{9, 5, 7, 0}, "09:05:07"},     {{0, 0, 0, 0}, "00:00:00"},
  };
  for (auto [time, text] : cases) {
    SimConsole sc;
    auto& sim = sc.sim;
    ClockDisplay clock{sc.console, sim.clock};
    sim.clock.setTimeOfDayAtStart(time);
    EXPECT_EQ(clock.timeText(), text) << text;
  }
}

TEST_F(ClockDisplayTest, FirstUpdateComesAtThe18thTickBoundaryAfterEnable) {
  at(5 * tick + 1000);  // part way into tick 5
  clock.enable();
  EXPECT_EQ(clock.nextDueAt(), 23 * tick);
  at(23 * tick - 1);  // 17 ticks and a little: 0.93 s
  clock.deliverDue();
  EXPECT_EQ(shown(), "        ");
  at(23 * tick);
  clock.deliverDue();
  EXPECT_EQ(shown(), "09:05:08");  // 1.26 s after the start of the day's clock
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
  EXPECT_EQ(sim.screen.cursor().row, 24);
  EXPECT_EQ(sim.screen.cursor().column, 1);
  // Then every 18 ticks.
  EXPECT_EQ(clock.nextDueAt(), 41 * tick);
}

TEST_F(ClockDisplayTest, ALoopLeftWithin17TicksDrawsNothingAndLeavesTheLastTime) {
  console.moveCursor(23, 60);
  console.writeText("11:11:11");
  clock.enable();
  for (Cycles t = 0; t < 18 * tick; t += tick / 4) {
    at(t);
    clock.deliverDue();
  }
  clock.disable();
  EXPECT_EQ(shown(), "11:11:11");
  EXPECT_EQ(clock.nextDueAt(), kNoDeadline);
  // Stopped, nothing counts: long afterwards there is still nothing to draw.
  at(100 * tick);
  clock.deliverDue();
  EXPECT_EQ(shown(), "11:11:11");
}

TEST_F(ClockDisplayTest, AnUpdateDueBeforeDisableIsDroppedAndEnableStartsAFullPeriod) {
  clock.enable();
  at(18 * tick);  // due, not drawn
  clock.disable();
  clock.deliverDue();
  EXPECT_EQ(shown(), "        ");
  at(30 * tick);
  clock.enable();
  clock.deliverDue();
  EXPECT_EQ(shown(), "        ");
  EXPECT_EQ(clock.nextDueAt(), 48 * tick);
  at(48 * tick);
  clock.deliverDue();
  EXPECT_NE(shown(), "        ");
}

TEST_F(ClockDisplayTest, UpdatesDoNotPileUp) {
  clock.enable();
  at(18 * tick * 3 + 5);  // three periods went by
  EXPECT_EQ(clock.nextDueAt(), sim.clock.now());
  clock.deliverDue();
  EXPECT_EQ(shown(), "09:05:10");
  console.moveCursor(1, 1);
  clock.deliverDue();  // one update only
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(clock.nextDueAt(), 72 * tick);  // the cadence of the first enable holds
}

TEST_F(ClockDisplayTest, EnableWhileRunningKeepsTheCountdown) {
  clock.enable();
  at(10 * tick);
  clock.enable();
  EXPECT_EQ(clock.nextDueAt(), 18 * tick);
}

TEST_F(ClockDisplayTest, DrawsInTheColoursInForce) {
  console.setColours(0, 7);
  clock.enable();
  at(18 * tick);
  clock.deliverDue();
  EXPECT_EQ(sim.screen.cell(23, 60), (SimScreen::Cell{'0', 0, 7}));
  EXPECT_EQ(sim.screen.cell(23, 68), (SimScreen::Cell{' ', 7, 0}));
}

// The marks are made on the screen behind the console's back: a mark that stays shows a cell
// the update did not draw again.
TEST_F(ClockDisplayTest, RedrawsOnlyTheCharactersThatChangedWhileNothingElseWasDrawn) {
  clock.enable();
  at(18 * tick);
  clock.deliverDue();
  ASSERT_EQ(shown(), "09:05:08");
  auto mark = [&] {
    sim.screen.putCell(23, 60, '#', 7, 0);  // the hours, which do not change
    sim.screen.putCell(23, 68, '#', 7, 0);  // the blank after the text
  };
  mark();
  at(36 * tick);
  clock.deliverDue();
  EXPECT_EQ(shown(), "#9:05:09");  // only the seconds digit was drawn
  EXPECT_EQ(sim.screen.rowText(23).substr(67, 1), "#");
  EXPECT_EQ(console.row(), 24);  // and the cursor left as after the whole text
  EXPECT_EQ(console.column(), 1);
  EXPECT_EQ(sim.screen.cursor().row, 24);
  EXPECT_EQ(sim.screen.cursor().column, 1);

  struct Between {
    const char* what;
    std::function<void()> draw;
  };
  const Between cases[] = {
      {"a character written", [&] { console.moveCursor(2, 1), console.writeText("x"); }},
      {"a scroll", [&] { console.moveCursor(24, 1), console.writeLine(""); }},
      {"other colours", [&] { console.setColours(0, 7); }},
  };
  Cycles t = 36 * tick;
  for (const Between& c : cases) {
    SCOPED_TRACE(c.what);
    c.draw();
    mark();
    at(t += 18 * tick);
    clock.deliverDue();
    EXPECT_EQ(shown().substr(0, 1), "0");  // the whole text again
    EXPECT_EQ(console.row(), 24);
    EXPECT_EQ(console.column(), 1);
  }
}

TEST(ClockDisplayArm, PeriodIsSeconds18PlusAFifthAndOutOfRangeIsError5) {
  const std::pair<int, Cycles> periods[] = {{1, 18}, {3, 55}, {5, 91}, {86400, 86400 * 18 + 17280}};
  for (auto [seconds, ticks] : periods) {
    SimConsole sc;
    auto& sim = sc.sim;
    ClockDisplay clock{sc.console, sim.clock};
    clock.arm(seconds);
    clock.enable();
    EXPECT_EQ(clock.nextDueAt(), ticks * kCyclesPerTick) << seconds;
  }
  SimConsole sc;
  ClockDisplay clock{sc.console, sc.sim.clock};
  for (int bad : {0, -1, 86401}) EXPECT_EQ(raisedNumber([&] { clock.arm(bad); }), 5) << bad;
}

}  // namespace
