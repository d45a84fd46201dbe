/*
 * Checks what a key press means and how the operations change the edited text, all without a
 * console: an editor is a plain value, so a test fills it, sets its cursor or mode directly and
 * compares the fields afterwards. Key meanings are tested apart from the operations they ask for,
 * so nothing here shows that EditKey::Home leads to home(). Item parsing and ASCII upper-casing,
 * which act on a finished line, are tested last as plain functions of their input.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include "platform/key_codes.h"
#include "text/upper_ascii.h"

namespace {

TEST(LineEditorKeys, EditingKeysAndTheirControlTwins) {
  // Neither code is enough alone. Character code 224 is a character with scan code 0 but Del with
  // key::kDel, and character code 0 is an interrupt with scan code 0 but ignored with key::kF1.
  const std::pair<KeyPress, EditKey> cases[] = {
      {{'a', 30}, EditKey::Character},
      {{0x85, 0}, EditKey::Character},
      {{1, 30}, EditKey::Character},
      {{26, 44}, EditKey::Character},
      {{127, 14}, EditKey::Character},
      {{224, 0}, EditKey::Character},
      {{8, 14}, EditKey::Backspace},
      {{0, key::kDel}, EditKey::Delete},
      {{224, key::kDel}, EditKey::Delete},
      {{0, key::kLeft}, EditKey::Left},
      {{29, 27}, EditKey::Left},
      {{0, key::kRight}, EditKey::Right},
      {{28, 43}, EditKey::Right},
      {{0, key::kHome}, EditKey::Home},
      {{11, 37}, EditKey::Home},
      {{0, key::kEnd}, EditKey::End},
      {{14, 49}, EditKey::End},
      {{0, key::kCtrlLeft}, EditKey::WordLeft},
      {{2, 48}, EditKey::WordLeft},
      {{0, key::kCtrlRight}, EditKey::WordRight},
      {{6, 33}, EditKey::WordRight},
      {{0, key::kCtrlEnd}, EditKey::EraseToEnd},
      {{5, 18}, EditKey::EraseToEnd},
      {{27, 1}, EditKey::EraseAll},
      {{21, 22}, EditKey::EraseAll},
      {{0, key::kIns}, EditKey::ToggleInsert},
      {{18, 19}, EditKey::ToggleInsert},
      {{9, 15}, EditKey::Tab},
      {{13, 28}, EditKey::Enter},
      {{3, 46}, EditKey::Interrupt},
      {{0, 0}, EditKey::Interrupt},
      {{10, 36}, EditKey::InsertOff},
      {{0, key::kF1}, EditKey::Nothing},
      {{0, key::kF1 + 9}, EditKey::Nothing},
      {{0, key::kF11}, EditKey::Nothing},
      {{0, key::kF12}, EditKey::Nothing},
      {{20, 20}, EditKey::Nothing},
      {{0, 200}, EditKey::Nothing},
      {{0, key::kUp}, EditKey::Refuse},
      {{0, key::kDown}, EditKey::Refuse},
      {{0, key::kPgUp}, EditKey::Refuse},
      {{0, key::kPgDn}, EditKey::Refuse},
      {{0, key::kCtrlHome}, EditKey::Refuse},
      {{0, key::kCtrlPgDn}, EditKey::Refuse},
      {{0, key::kShiftTab}, EditKey::Refuse},
      {{0, key::kShiftF1}, EditKey::Refuse},
      {{0, key::kAltF1 + 9}, EditKey::Refuse},
      {{0, key::kShiftF11 + 5}, EditKey::Refuse},
      {{0, 16}, EditKey::Refuse},
      {{0, 50}, EditKey::Refuse},
      {{0, 120}, EditKey::Refuse},
      {{0, key::kCtrl2}, EditKey::Refuse},
      {{7, 34}, EditKey::Refuse},
      {{12, 38}, EditKey::Refuse},
      {{30, 7}, EditKey::Refuse},
  };
  for (auto [press, meaning] : cases)
    EXPECT_EQ(editKeyOf(press), meaning) << int(press.charCode) << "," << int(press.scanCode);
}

// Goes through type(), so the cursor ends after the text and the mode is overwrite. The results
// are dropped: text beyond 255 characters would be cut without a failure here.
LineEditor typed(std::string_view text) {
  LineEditor e;
  for (char c : text) e.type(static_cast<std::uint8_t>(c));
  return e;
}

TEST(LineEditor, OverwriteReplacesAndInsertMovesTheRestRight) {
  LineEditor e = typed("abcd");
  e.home();
  e.type('X');
  EXPECT_EQ(e.text, "Xbcd");
  e.toggleInsert();
  e.type('Y');
  EXPECT_EQ(e.text, "XYbcd");
  EXPECT_EQ(e.cursor, 2u);
  // end() also ends insert mode, so the e below is typed in overwrite mode.
  e.end();
  e.type('e');  // overwrite at the end lengthens the text
  EXPECT_EQ(e.text, "XYbcde");
}

TEST(LineEditor, MovesAndErasuresEndInsertModeOthersKeepIt) {
  using Op = void (*)(LineEditor&);
  const std::pair<const char*, Op> ending[] = {
      {"left", [](LineEditor& e) { e.left(); }},
      {"right", [](LineEditor& e) { e.right(); }},
      {"home", [](LineEditor& e) { e.home(); }},
      {"end", [](LineEditor& e) { e.end(); }},
      {"wordLeft", [](LineEditor& e) { e.wordLeft(); }},
      {"wordRight", [](LineEditor& e) { e.wordRight(); }},
      {"eraseToEnd", [](LineEditor& e) { e.eraseToEnd(); }},
      {"eraseAll", [](LineEditor& e) { e.eraseAll(); }},
  };
  for (auto [name, op] : ending) {
    LineEditor e = typed("ab cd");
    // Index 2 is the blank between the words, which gives the operations text on both sides: left
    // goes to 1, right to 3, and eraseToEnd leaves "ab".
    e.cursor = 2;
    e.insert = true;
    op(e);
    EXPECT_FALSE(e.insert) << name;
  }
  const std::pair<const char*, Op> keeping[] = {
      {"backspace", [](LineEditor& e) { e.backspace(); }},
      {"delete", [](LineEditor& e) { e.deleteUnderCursor(); }},
      {"tab", [](LineEditor& e) { e.tab(); }},
      {"type", [](LineEditor& e) { e.type('z'); }},
  };
  for (auto [name, op] : keeping) {
    LineEditor e = typed("ab cd");
    e.cursor = 2;
    e.insert = true;
    op(e);
    EXPECT_TRUE(e.insert) << name;
  }
}

TEST(LineEditor, DeletionsAtTheEdges) {
  LineEditor e = typed("abc");
  e.home();
  e.backspace();  // at the start: the character under the cursor
  EXPECT_EQ(e.text, "bc");
  EXPECT_EQ(e.cursor, 0u);
  e.end();
  e.deleteUnderCursor();  // nothing at the end
  EXPECT_EQ(e.text, "bc");
  e.backspace();
  EXPECT_EQ(e.text, "b");
  EXPECT_EQ(e.cursor, 1u);
  // An empty text has no character before the cursor and none under it, so backspace must not
  // erase at all.
  LineEditor empty;
  empty.backspace();
  EXPECT_EQ(empty.text, "");
  LineEditor f = typed("abcdef");
  f.cursor = 2;
  f.eraseToEnd();
  EXPECT_EQ(f.text, "ab");
  f.eraseAll();
  EXPECT_EQ(f.text, "");
  EXPECT_EQ(f.cursor, 0u);
}

TEST(LineEditor, WordMovesStopAtTheStartsOfRunsOfLettersAndDigits) {
  LineEditor e = typed("ab  c9,\x85x");  // the cp437 letter is no word character
  // The words start at 0, 4 and 8 and the cursor at 9. The comma at 6 and the code 0x85 at 7 both
  // separate, so the x is a word of its own. Going right, no word follows 8, so the move ends at
  // the end of the text, 9.
  const std::size_t left[] = {8, 4, 0, 0};
  for (std::size_t expected : left) {
    e.wordLeft();
    EXPECT_EQ(e.cursor, expected);
  }
  const std::size_t right[] = {4, 8, 9, 9};
  for (std::size_t expected : right) {
    e.wordRight();
    EXPECT_EQ(e.cursor, expected);
  }
  e.cursor = 5;  // inside "c9"
  e.wordLeft();
  EXPECT_EQ(e.cursor, 4u);
}

TEST(LineEditor, TabTypesBlanksToTheNextMultipleOf8) {
  LineEditor e = typed("ab");
  // From 2 it takes 6 blanks to reach 8. The next tab already stands on a multiple of 8 and types
  // 8 more, up to 16.
  e.tab();
  EXPECT_EQ(e.text, "ab      ");
  e.tab();
  EXPECT_EQ(e.text.size(), 16u);
  e.home();
  e.type('x');
  e.tab();  // overwrite mode: blanks replace, the length stays
  // The x replaced the a, and 7 blanks at indexes 1 to 7 replaced the b; those from 8 on are left
  // from the earlier tabs.
  EXPECT_EQ(e.text, "x" + std::string(15, ' '));
  EXPECT_EQ(e.cursor, 8u);
}

TEST(LineEditor, TheTextHoldsAt255Characters) {
  LineEditor e = typed(std::string(254, 'a'));
  EXPECT_TRUE(e.type('b'));
  EXPECT_FALSE(e.type('c'));
  EXPECT_FALSE(e.right());
  EXPECT_EQ(e.text, std::string(254, 'a') + "b");
  e.home();
  EXPECT_TRUE(e.type('x'));  // overwriting does not lengthen it
  e.insert = true;
  EXPECT_FALSE(e.type('y'));
  EXPECT_EQ(e.text, "x" + std::string(253, 'a') + "b");

  // The next multiple of 8 after 250 is 256, one more than the text may hold.
  LineEditor t = typed(std::string(250, 'a'));
  EXPECT_FALSE(t.tab());  // 6 blanks asked, 5 fit
  EXPECT_EQ(t.text, std::string(250, 'a') + std::string(5, ' '));
}

TEST(LineEditor, RightAtTheEndAddsABlank) {
  LineEditor e = typed("ab");
  e.right();
  EXPECT_EQ(e.text, "ab ");
  EXPECT_EQ(e.cursor, 3u);
  e.home();
  e.right();
  EXPECT_EQ(e.text, "ab ");
  EXPECT_EQ(e.cursor, 1u);
}

TEST(LineEditor, CellsWrapAtColumn80AndFollowScrolling) {
  LineEditor e;
  // Indexes 0 to 5 take columns 75 to 80, and index 6 opens the next row.
  e.start = {24, 75};
  EXPECT_EQ(e.cellOf(5).column, 80);
  EXPECT_EQ(e.cellOf(6).row, 25);
  EXPECT_EQ(e.cellOf(6).column, 1);
  e.anchor(6, {24, 1});  // the screen scrolled one row under the text
  EXPECT_EQ(e.start.row, 23);
  EXPECT_EQ(e.start.column, 75);
  // Column 75 has 74 cells before it, so index 90 lies 74 + 90 = 164 cells on: two rows of 80 and
  // 4 more, which is column 5. Putting it on row 2 sets the start to row 0 and leaves its column
  // alone.
  e.anchor(90, {2, 5});
  EXPECT_EQ(e.start.row, 0);  // above the screen
  EXPECT_EQ(e.start.column, 75);
  EXPECT_EQ(e.cellOf(90).row, 2);
  EXPECT_EQ(e.cellOf(90).column, 5);
}

TEST(LineItem, ParsesOneItem) {
  // An empty item and no item are different results: blanks alone parse to "", while nullopt makes
  // the console ask again. A quote counts only where the item begins, so A"B keeps its own.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"  abc12  ", "abc12"},
      {"", ""},
      {"     ", ""},
      {"\t\n x", "x"},
      {"ab\t", "ab\t"},  // only blanks are removed at the end
      {"AB,C", std::nullopt},
      {",", std::nullopt},
      {"\"AB,C\"", "AB,C"},
      {"  \" A B \"  ", " A B "},
      {"\"AB\"X", std::nullopt},
      {"\"AB\" ,", std::nullopt},
      {"\"AB\" \t", "AB"},
      {"\"AB, C", "AB, C"},  // no closing quote: to the end
      {"\"\"", ""},
      {"A\"B", "A\"B"},
  };
  for (const auto& [line, item] : cases) EXPECT_EQ(parseLineItem(line), item) << line;
}

TEST(UpperAscii, UpperCasesOnlyAToZ) {
  EXPECT_EQ(toUpperAscii("velocit\x85"), "VELOCIT\x85");
  EXPECT_EQ(toUpperAscii("abc12"), "ABC12");
  // The codes `, { and @ border on the letter ranges, where a comparison off by one would show.
  EXPECT_EQ(toUpperAscii("s\x8A{z}`@"), "S\x8A{Z}`@");
  EXPECT_EQ(toUpperAscii(""), "");
}

}  // namespace
