/*
 * Runs whole line inputs on a simulated platform and checks the returned item, the screen, the
 * cursor and the beeps. Keys are scripted first and readLine() then takes them one by one, so a
 * script needs an Enter or an interrupt, and a line that is asked again needs its second answer in
 * the same script. The fixture's console reads the scripted keys through a wrapper that records
 * the cursor at each wait. Tests that run several cases build a platform for each, so that text
 * and beeps do not carry over.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_platform.h"
#include "text/upper_ascii.h"

namespace {

// The scripted keyboard, noting where and in which shape the cursor stood at every wait.
class WatchedKeyboard : public Keyboard {
 public:
  struct Seen {
    CursorShape shape;
    ScreenPosition cursor;
  };
  WatchedKeyboard(SimKeyboard& keys, SimScreen& screen) : keys_(keys), screen_(screen) {}
  std::optional<KeyPress> takeKey() override { return keys_.takeKey(); }
  // Recorded before the wait is passed on, so with one wait for each key, entry i shows the state
  // that the keys before key i left behind.
  bool waitForKey(Cycles deadline) override {
    seen.push_back({screen_.cursorShape(), screen_.cursor()});
    return keys_.waitForKey(deadline);
  }
  bool waitForNewKey(Cycles deadline) override { return keys_.waitForNewKey(deadline); }
  void discardWaiting() override { keys_.discardWaiting(); }
  std::vector<Seen> seen;

 private:
  SimKeyboard& keys_;
  SimScreen& screen_;
};

KeyPress special(std::uint8_t scan) { return KeyPress{0, scan}; }
// The letter must be a capital: 'K' - 'A' + 1 gives 11, Ctrl+K. Scan code 0 will do, as the
// control twins are told by their character code.
KeyPress ctrl(char letter) { return KeyPress{static_cast<std::uint8_t>(letter - 'A' + 1), 0}; }
const KeyPress kEnter{key::kEnter, 28};

struct LineInputTest : ::testing::Test {
  // Stands first because the members below are built from its parts and must be destroyed before
  // it.
  SimPlatform sim;
  ToneOutput tones{sim.tones, sim.screen};
  WatchedKeyboard keys{sim.keys, sim.screen};
  Console console{sim.screen, keys, sim.clock, tones};

  void press(std::initializer_list<KeyPress> presses) {
    for (KeyPress p : presses) sim.keys.press(p);
  }
  // Reads one line at row 1, column 1 from the keys scripted so far.
  std::string readAtTop() {
    console.moveCursor(1, 1);
    return console.readLine("", false);
  }
  std::string row(int r) { return sim.screen.trimmedRow(r); }
};

TEST_F(LineInputTest, ALineOfTwoItemsIsAskedAgainTwoRowsBelow) {
  // The comma makes the first line fail. Its line end leads to row 12, a second one leaves that
  // row empty, the message takes row 13, and the new try starts in column 1 of row 14, not in
  // column 15.
  console.moveCursor(11, 15);
  sim.keys.type("AB,C\r");
  sim.keys.type("K1ABC\r");
  EXPECT_EQ(console.readLine("", false), "K1ABC");
  EXPECT_EQ(row(11), std::string(14, ' ') + "AB,C");
  EXPECT_EQ(row(12), "");
  EXPECT_EQ(row(13), "Ricominciare da capo");
  EXPECT_EQ(row(14), "K1ABC");
  EXPECT_EQ(console.row(), 15);
  EXPECT_EQ(console.column(), 1);
  EXPECT_TRUE(sim.screen.bells().empty());
}

TEST_F(LineInputTest, ThePromptIsAskedAgainWithItsQuestionMark) {
  console.moveCursor(5, 1);
  sim.keys.type("\"AB\"X\r");
  sim.keys.type("s\r");
  EXPECT_EQ(console.readLine("la confermi <S/N> ", true), "s");
  EXPECT_EQ(row(5), "la confermi <S/N> ? \"AB\"X");
  EXPECT_EQ(row(7), "Ricominciare da capo");
  EXPECT_EQ(row(8), "la confermi <S/N> ? s");
  EXPECT_EQ(console.row(), 9);
}

TEST_F(LineInputTest, QuotesBlanksAndEmptyLines) {
  const std::pair<const char*, const char*> cases[] = {
      {"  abc12  \r", "abc12"},   {"\"AB,C\"\r", "AB,C"}, {"\r", ""}, {"   \r", ""},
      {"  \"  x \"  \r", "  x "},
  };
  for (auto [typed, item] : cases) {
    SimPlatform other;
    ToneOutput otherTones{other.tones, other.screen};
    Console c{other.screen, other.keys, other.clock, otherTones};
    c.moveCursor(3, 1);
    other.keys.type(typed);
    EXPECT_EQ(c.readLine("  ", false), item) << typed;
    EXPECT_EQ(c.row(), 4) << typed;  // no redo
  }
  sim.keys.type("  abc12  \r");
  EXPECT_EQ(toUpperAscii(readAtTop()), "ABC12");
}

TEST_F(LineInputTest, The256thCharacterIsRefusedWithABeep) {
  // From row 1, column 1 the text fills three rows of 80 and 15 cells of a fourth. The b would
  // lengthen it at the end, and the c, in insert mode at index 0, by moving the rest right;
  // overwriting there would have been accepted.
  sim.keys.type(std::string(255, 'a'));
  sim.keys.type("b");
  press({ctrl('K'), ctrl('R')});  // insert mode: refused as well
  sim.keys.type("c\r");
  EXPECT_EQ(readAtTop(), std::string(255, 'a'));
  EXPECT_EQ(sim.screen.bells().size(), 2u);
  EXPECT_EQ(sim.screen.rowText(3), std::string(80, 'a'));
  EXPECT_EQ(row(4), std::string(15, 'a'));
  EXPECT_EQ(console.row(), 5);
}

TEST_F(LineInputTest, OverwriteAndInsertModesWithTheirCursorShapes) {
  // The text goes from abcd to Xbcd and XYZbcd. Del takes the b and Backspace the Z, W makes it
  // XYWcd, Right passes the c, and Q replaces the d.
  sim.keys.type("abcd");
  press({special(key::kHome)});
  sim.keys.type("X");  // overwrite
  press({special(key::kIns)});
  sim.keys.type("YZ");  // insert
  press({special(key::kDel), KeyPress{key::kBackspace, 14}});
  sim.keys.type("W");  // still insert after Del and Backspace
  press({special(key::kRight)});
  sim.keys.type("Q");  // Right ended insert: overwrite
  press({kEnter});
  // The false turns the visible flag off, which is why the cursor is expected to be hidden once
  // the line is read.
  console.moveCursor(2, 10, false);
  EXPECT_EQ(console.readLine("", false), "XYWcQ");
  EXPECT_EQ(row(2), std::string(9, ' ') + "XYWcQ");
  // One wait before each key: up to Ins the underline, from there to Right the half block.
  ASSERT_EQ(keys.seen.size(), 15u);
  for (int i = 0; i <= 6; ++i) EXPECT_EQ(keys.seen[i].shape, CursorShape::Underline) << i;
  // Ins is key 6 and Right is key 12, so each change of shape shows at the wait after its key.
  for (int i = 7; i <= 12; ++i) EXPECT_EQ(keys.seen[i].shape, CursorShape::HalfBlock) << i;
  for (int i = 13; i <= 14; ++i) EXPECT_EQ(keys.seen[i].shape, CursorShape::Underline) << i;
  // The cursor stands where the next character goes.
  EXPECT_EQ(keys.seen[0].cursor.column, 10);
  EXPECT_EQ(keys.seen[5].cursor.column, 10);   // after Home
  EXPECT_EQ(keys.seen[10].cursor.column, 13);  // after Del: index 3
  EXPECT_EQ(keys.seen[14].cursor.column, 15);  // after Q
  // Editing over, the visible flag holds again.
  EXPECT_EQ(sim.screen.cursorShape(), CursorShape::Hidden);
}

TEST_F(LineInputTest, CtrlJEndsInsertModeAndChangesNothing) {
  sim.keys.type("abc");
  // X replaces the a because Ctrl+J ended the mode that Ctrl+R began; in insert mode the result
  // would be Xabc.
  press({special(key::kHome), ctrl('R'), KeyPress{key::kCtrlJ, 36}});
  sim.keys.type("X\r");
  EXPECT_EQ(readAtTop(), "Xbc");
  EXPECT_TRUE(sim.screen.bells().empty());
}

TEST_F(LineInputTest, WordMovesThroughTheControlTwins) {
  // The words start at 0, 3 and 6. From 8, two moves left reach 3; after the X, Ctrl+F goes from 4
  // to 6. After the Y, three moves left lead from 7 by 6 and 3 to 0. The last move right finds no
  // further word and stops at 8, where the ! is added.
  sim.keys.type("ab cd;ef");
  press({ctrl('B'), ctrl('B')});
  sim.keys.type("X");  // at the start of "cd"
  press({ctrl('F')});
  sim.keys.type("Y");  // at the start of "ef"
  press({special(key::kCtrlLeft), special(key::kCtrlLeft), special(key::kCtrlLeft)});
  sim.keys.type("Z");
  press({special(key::kCtrlRight), special(key::kCtrlRight), special(key::kCtrlRight)});
  sim.keys.type("!");  // at the end
  press({kEnter});
  EXPECT_EQ(readAtTop(), "Zb Xd;Yf!");
}

TEST_F(LineInputTest, EditingKeysAsShownAndReturned) {
  const KeyPress a{'a', 30}, b{'b', 48}, c{'c', 46}, d{'d', 32};
  const struct {
    const char* name;
    std::vector<KeyPress> keys;
    const char* shown;  // the row, trailing blanks aside
    // This is the parsed item, so trailing blanks are gone: Right at the end of "ab" makes the
    // text "ab ", yet "ab" comes back.
    const char* returned;
  } cases[] = {
      {"tab", {a, b, {9, 15}, c}, "ab      c", "ab      c"},
      {"tab from 8", {a, {9, 15}, {9, 15}, c}, "a               c", "a               c"},
      {"backspace", {a, b, c, {8, 14}, d}, "abd", "abd"},
      {"backspace at start", {a, b, c, ctrl('K'), {8, 14}}, "bc", "bc"},
      {"right at end", {a, b, {28, 43}, c}, "ab c", "ab c"},
      {"right at end, last", {a, b, special(key::kRight)}, "ab", "ab"},
      {"esc", {a, b, c, {27, 1}, d}, "d", "d"},
      {"ctrl+u", {a, b, c, ctrl('U')}, "", ""},
      {"ctrl+end",
       {a, b, c, d, ctrl('K'), {29, 27}, {28, 43}, {28, 43}, special(key::kCtrlEnd)},
       "ab",
       "ab"},
      {"ctrl+e", {a, b, c, special(key::kLeft), ctrl('E')}, "ab", "ab"},
      {"del",
       {a, b, c, ctrl('K'), special(key::kDel), special(key::kEnd), special(key::kDel)},
       "bc",
       "bc"},
      {"end", {a, b, special(key::kHome), ctrl('N'), c}, "abc", "abc"},
      {"left at start", {a, ctrl('K'), special(key::kLeft), b}, "b", "b"},
      {"insert then backspace", {a, b, c, ctrl('K'), ctrl('R'), d, {8, 14}, {8, 14}}, "bc", "bc"},
      {"control codes", {a, ctrl('A'), ctrl('Z'), {127, 14}}, "a\x01\x1a\x7f", "a\x01\x1a\x7f"},
      {"ctrl+t and f-keys", {a, ctrl('T'), special(key::kF1), special(key::kF12), b}, "ab", "ab"},
  };
  for (const auto& test : cases) {
    SimPlatform other;
    ToneOutput otherTones{other.tones, other.screen};
    Console con{other.screen, other.keys, other.clock, otherTones};
    con.moveCursor(4, 1);
    for (KeyPress k : test.keys) other.keys.press(k);
    other.keys.press(kEnter);
    EXPECT_EQ(con.readLine("", false), test.returned) << test.name;
    EXPECT_EQ(other.screen.trimmedRow(4), test.shown) << test.name;
    // Left at the start, Del at the end, F1 and Ctrl+T change nothing, but they are not refused
    // and stay silent.
    EXPECT_TRUE(other.screen.bells().empty()) << test.name;
  }
}

TEST_F(LineInputTest, UnknownKeysBeepAndChangeNothing) {
  sim.keys.type("ab");
  // Alt+A has the scan code of the letter a but character code 0, so it must not type one.
  press({special(key::kUp), special(key::kPgDn), KeyPress{7, 34}, special(key::kShiftTab),
         KeyPress{0, 30}});  // Alt+A
  sim.keys.type("c\r");
  EXPECT_EQ(readAtTop(), "abc");
  EXPECT_EQ(row(1), "abc");
  EXPECT_EQ(sim.screen.bells().size(), 5u);
}

TEST_F(LineInputTest, ATextWrapsAtColumn80AndFollowsTheScreenWhenItScrolls) {
  // Digits 0 to 5 take columns 75 to 80 of row 24. The 6 wraps and scrolls them to row 23, and the
  // start of the text must follow, or Home would go to the wrong row.
  console.moveCursor(24, 75);
  sim.keys.type("0123456789");  // wraps: row 24 scrolls up to row 23
  press({special(key::kHome), special(key::kIns)});
  sim.keys.type("Z");  // inserted at the start, which now stands on row 23
  // Z0123456789 has six characters on row 23 and five on row 24; the five deletions take the text
  // back to column 80 of row 23.
  press({special(key::kEnd), KeyPress{8, 14}, KeyPress{8, 14}, KeyPress{8, 14}, KeyPress{8, 14},
         KeyPress{8, 14}});
  press({kEnter});
  EXPECT_EQ(console.readLine("", false), "Z01234");
  EXPECT_EQ(row(22), "");  // one scroll only
  EXPECT_EQ(sim.screen.rowText(23).substr(74), "Z01234");
  EXPECT_EQ(row(24), "");  // the wrapped part blanked
  // The cursor waited behind column 80 of row 23, so the line end reaches row 24 without another
  // scroll.
  EXPECT_EQ(console.row(), 24);
  EXPECT_EQ(console.column(), 1);
}

TEST_F(LineInputTest, APromptEndingInColumn80StartsTheTextOnTheNextRow) {
  // The prompt fills columns 79 and 80 and leaves the cursor waiting at 81. That line is ended
  // before the start of the text is fixed, which puts the start at row 4, column 1.
  console.moveCursor(3, 79);
  sim.keys.type("x\r");
  EXPECT_EQ(console.readLine("ab", false), "x");
  EXPECT_EQ(sim.screen.rowText(3).substr(78), "ab");
  EXPECT_EQ(row(4), "x");
  EXPECT_EQ(console.row(), 5);
}

TEST_F(LineInputTest, ATextEndingInColumn80MovesDownOneRowOnEnter) {
  // The digits fill columns 71 to 80. The cell of index 10 is on row 6, and a line end from there
  // would reach row 7, so Enter has to leave the cursor waiting behind column 80 of row 5.
  console.moveCursor(5, 71);
  sim.keys.type("0123456789");
  press({special(key::kHome), kEnter});  // Enter away from the end
  EXPECT_EQ(console.readLine("", false), "0123456789");
  EXPECT_EQ(console.row(), 6);
  EXPECT_EQ(console.column(), 1);
  // While typing at the end, the cursor waited on column 80.
  EXPECT_EQ(keys.seen[10].cursor.row, 5);
  EXPECT_EQ(keys.seen[10].cursor.column, 80);
}

TEST_F(LineInputTest, CtrlCAndCtrlBreakStopAtTheEndOfTheText) {
  for (KeyPress stop : {KeyPress{3, 46}, KeyPress{0, 0}}) {
    SimPlatform other;
    ToneOutput otherTones{other.tones, other.screen};
    Console con{other.screen, other.keys, other.clock, otherTones};
    // This move is made for its false, which turns the visible flag off; the next one must leave
    // the flag as it is.
    con.moveCursor(20, 2, false);
    con.moveCursor(11, 15);
    other.keys.type("abc");
    other.keys.press(special(key::kHome));
    other.keys.press(stop);
    other.keys.type("typed ahead");
    // Home put the cursor back on column 15, so column 18 shows that the interrupt moves it behind
    // the text. The row stays 11 because the exception leaves readLine() before its line end.
    EXPECT_THROW(con.readLine("", false), LineInterrupted);
    EXPECT_EQ(con.row(), 11);
    EXPECT_EQ(con.column(), 18);
    EXPECT_EQ(other.screen.cursorShape(), CursorShape::Hidden);  // back to the visible flag
    EXPECT_EQ(other.keys.scriptedLeft(), 11u);                   // the caller discards those
  }
}

}  // namespace
