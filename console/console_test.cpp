/*
 * Drives a Console on a simulated platform and compares its model of the cursor with what reached
 * the simulated screen. The cases cover the waiting state after column 80, the fit rule,
 * scrolling, integers, colours, cursor shape, range errors and the key poll. The fixture is built
 * anew for each test, while the steps inside one test build on each other.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include "platform/run_error.h"
#include "platform/sim/sim_platform.h"
#include "testing/raised_number.h"
#include "testing/sim_console.h"

namespace {

struct ConsoleTest : ::testing::Test, SimConsole {};

TEST_F(ConsoleTest, TextEndingInColumn80LeavesTheCursorWaiting) {
  console.moveCursor(3, 71);
  console.writeText("0123456789");
  EXPECT_EQ(console.column(), 81);
  EXPECT_EQ(sim.screen.cursor().column, 80);  // shown on the last cell
  console.lineEnd();
  EXPECT_EQ(console.row(), 4);  // one row down, not two
  EXPECT_EQ(console.column(), 1);

  // The same start again, but an eleventh character follows the ten: it is what moves the waiting
  // cursor on to row 4, column 1.
  console.moveCursor(3, 71);
  console.writeText("0123456789");
  console.writeCharacter('X');
  EXPECT_EQ(sim.screen.cell(4, 1).character, 'X');
}

TEST_F(ConsoleTest, FitRuleMovesAnItemThatDoesNotFitToTheNextRow) {
  const std::string text(28, 'a');
  console.moveCursor(2, 60);  // room 21
  console.writeText(text);
  EXPECT_EQ(sim.screen.trimmedRow(2), "");
  EXPECT_EQ(sim.screen.trimmedRow(3), text);

  console.moveCursor(5, 1);
  // In column 1 the fit rule does not apply, since a new row would give no more room: 80
  // characters fill row 5 and 20 go on to row 6.
  console.writeText(std::string(100, 'b'));  // longer than a row: runs on
  EXPECT_EQ(sim.screen.rowText(5), std::string(80, 'b'));
  EXPECT_EQ(sim.screen.trimmedRow(6), std::string(20, 'b'));

  console.moveCursor(8, 75);
  console.writeText("");  // an empty item never makes a line end
  EXPECT_EQ(console.row(), 8);
}

TEST_F(ConsoleTest, LineEndScrollsRowsOneTo24AndLeavesRow25) {
  // Row 25 gets its text first, so that the scroll below would show if it touched that row.
  console.moveCursor(25, 1);
  console.writeText("bottom");
  console.moveCursor(1, 1);
  console.writeText("top");
  console.moveCursor(2, 1);
  console.writeText("second");
  console.moveCursor(23, 1);
  console.lineEnd();
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(sim.screen.trimmedRow(1), "top");  // a line end on row 23 only moves down
  // Now on row 24, so the rows scroll: row 2 moves up to row 1 and the cursor stays.
  console.lineEnd();
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(sim.screen.trimmedRow(1), "second");
  EXPECT_EQ(sim.screen.trimmedRow(25), "bottom");
  console.moveCursor(25, 10);
  console.lineEnd();  // never onto row 25
  EXPECT_EQ(console.row(), 24);
}

TEST_F(ConsoleTest, PlainIntegerForm) {
  const std::pair<std::int16_t, const char*> cases[] = {
      {3, " 3 "}, {0, " 0 "}, {53, " 53 "}, {-12, "-12 "}, {-999, "-999 "}, {-32768, "-32768 "}};
  for (auto [value, text] : cases) {
    console.moveCursor(1, 1);
    console.writeText(std::string(80, ' '));
    console.moveCursor(1, 1);
    console.writeInteger(value);
    EXPECT_EQ(sim.screen.rowText(1).substr(0, std::string(text).size()), text) << value;
    // The row was blanked beforehand, so only the column proves that the closing blank was
    // written: " 53 " is four characters and ends at column 5.
    EXPECT_EQ(console.column(), 1 + static_cast<int>(std::string(text).size())) << value;
  }
}

TEST_F(ConsoleTest, ClearingBlanksAllRowsInTheCurrentColoursAndHomesTheCursor) {
  console.moveCursor(25, 80);
  console.writeCharacter('z');
  console.setColours(0, 7);
  console.clearScreen();
  EXPECT_EQ(sim.screen.cell(25, 80), (SimScreen::Cell{' ', 0, 7}));
  EXPECT_EQ(console.row(), 1);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(ConsoleTest, VisibleFlagHoldsUntilChangedAndInputCursorOverridesIt) {
  console.moveCursor(20, 2, false);
  EXPECT_EQ(sim.screen.cursorShape(), CursorShape::Hidden);
  // None of these calls names the flag, yet each places the cursor again and must keep it hidden.
  console.clearScreen();
  console.writeText("x");
  console.moveCursor(3, 3);
  EXPECT_EQ(sim.screen.cursorShape(), CursorShape::Hidden);
  console.showInputCursor(CursorShape::HalfBlock);
  EXPECT_EQ(sim.screen.cursorShape(), CursorShape::HalfBlock);
  console.restoreCursor();
  EXPECT_EQ(sim.screen.cursorShape(), CursorShape::Hidden);
}

TEST_F(ConsoleTest, OutOfRangePositionsAndColoursAreError5) {
  // Each pair lies one step outside a limit; column 81 is refused although the model itself can
  // stand there.
  for (const std::pair<int, int>& at : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}})
    EXPECT_EQ(raisedNumber([&] { console.moveCursor(at.first, at.second); }), 5)
        << at.first << "," << at.second;
  EXPECT_THROW(console.setColours(32, 0), RunError);
  EXPECT_THROW(console.setColours(0, 16), RunError);
}

TEST_F(ConsoleTest, StartOnRow25MakesRoomOnRow24) {
  // The start position is read in the constructor, and the fixture's console is already built, so
  // a second platform is needed.
  SimPlatform other;
  other.screen.setStartPosition({25, 7});
  ToneOutput otherTones{other.tones, other.screen};
  Console started{other.screen, other.keys, other.clock, otherTones};
  EXPECT_EQ(started.row(), 24);
  EXPECT_EQ(started.column(), 7);
}

TEST_F(ConsoleTest, PollKeyGivesCharactersAndScanCodesAndDropsUnknownKeys) {
  sim.keys.pressAt(0, KeyPress{0, 77});    // Right
  // M is character 77, the same number as the scan code of Right above; the leading character 0
  // tells the two results apart.
  sim.keys.pressAt(0, KeyPress{'M', 50});  // a typed M
  sim.keys.pressAt(0, KeyPress{'n', 49});
  sim.keys.pressAt(0, KeyPress{13, 28});   // Enter
  sim.keys.pressAt(0, KeyPress{3, 46});    // Ctrl+C
  sim.keys.pressAt(0, KeyPress{0, 0});     // what Ctrl+Break leaves: dropped
  sim.keys.pressAt(0, KeyPress{224, 72});  // Up from the separate arrow keys
  sim.keys.pressAt(0, KeyPress{224, 0});   // a typed alpha (code page 437)
  EXPECT_EQ(console.pollKey(), std::string("\0M", 2));
  EXPECT_EQ(console.pollKey(), "M");
  EXPECT_EQ(console.pollKey(), "n");
  EXPECT_EQ(console.pollKey(), "\r");
  EXPECT_EQ(console.pollKey(), "\x03");
  EXPECT_EQ(console.pollKey(), std::string("\0H", 2));  // the dropped key gives nothing of its own
  EXPECT_EQ(console.pollKey(), "\xe0");
  EXPECT_EQ(console.pollKey(), "");
}

}  // namespace
