/*
 * Checks the key table from both ends, using only the key constants of ncurses and no running
 * terminal. One test feeds single reports to decodeKey and compares the results with literal
 * character and scan codes. The other walks the sequences and capabilities offered for binding and
 * decodes the code attached to each, so that a binding cannot lead to a key that would be dropped.
 * Both compare key presses as text made by show.
 */
#include "platform/linux/terminal_key_table.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/key_codes.h"

namespace {

KeyReport character(std::uint32_t c) { return KeyReport{false, c}; }
KeyReport code(int c) { return KeyReport{true, static_cast<std::uint32_t>(c)}; }
constexpr KeyPress special(std::uint8_t scan) { return KeyPress{0, scan}; }

// Gives a press as "character/scan code", so {8, 14} becomes "8/14", and an empty result as
// "dropped". Comparing these strings makes a failed check print both sides readably.
std::string show(const std::optional<KeyPress>& key) {
  if (!key) return "dropped";
  return std::to_string(key->charCode) + "/" + std::to_string(key->scanCode);
}

TEST(TerminalKeyTable, KeyTable) {
  struct Case {
    const char* name;
    KeyReport report;
    // Empty where the report must be dropped.
    std::optional<KeyPress> expected;
  };
  // The numbers are mostly written out rather than taken from the table's constants, so a wrong
  // constant shows up. Ctrl+J, for example, is 10 and takes the scan code of "j", the seventh key
  // in the row that starts at 30: 36. Ctrl+Shift+F1 is KEY_F(37), which falls in the gap between
  // the Ctrl range (25 to 36) and the Alt range (49 to 60), so nothing comes back.
  const Case cases[] = {
      {"Enter", character(13), KeyPress{13, 28}},
      {"KEY_ENTER", code(KEY_ENTER), KeyPress{13, 28}},
      {"keypad Enter", code(ownkey::kKeypadEnter), KeyPress{13, 28}},
      {"Ctrl+J", character(10), KeyPress{10, 36}},
      {"Esc", character(27), KeyPress{27, 1}},
      {"Backspace 8", character(8), KeyPress{8, 14}},
      {"Backspace 127", character(127), KeyPress{8, 14}},
      {"KEY_BACKSPACE", code(KEY_BACKSPACE), KeyPress{8, 14}},
      {"Tab", character(9), KeyPress{9, 15}},
      {"Shift+Tab", code(KEY_BTAB), special(key::kShiftTab)},
      {"Ctrl+A", character(1), KeyPress{1, 30}},
      {"Ctrl+C", character(3), KeyPress{3, 46}},
      {"Ctrl+Z", character(26), KeyPress{26, 44}},
      {"Ctrl+\\", character(28), KeyPress{28, 43}},
      {"Ctrl+]", character(29), KeyPress{29, 27}},
      {"Ctrl+2", character(0), special(key::kCtrl2)},
      {"Up", code(KEY_UP), special(72)},
      {"Down", code(KEY_DOWN), special(80)},
      {"Left", code(KEY_LEFT), special(75)},
      {"Right", code(KEY_RIGHT), special(77)},
      {"Home", code(KEY_HOME), special(71)},
      {"Home raw", code(ownkey::kHome), special(71)},
      {"Find", code(KEY_FIND), special(71)},
      {"End", code(KEY_END), special(79)},
      {"End raw", code(ownkey::kEnd), special(79)},
      {"PgUp", code(KEY_PPAGE), special(73)},
      {"PgDn", code(KEY_NPAGE), special(81)},
      {"Ins", code(KEY_IC), special(82)},
      {"Del", code(KEY_DC), special(83)},
      {"F1", code(KEY_F(1)), special(59)},
      {"F10", code(KEY_F(10)), special(68)},
      {"F11", code(KEY_F(11)), special(133)},
      {"F12", code(KEY_F(12)), special(134)},
      {"Shift+F1", code(KEY_F(13)), special(84)},
      {"Shift+F10", code(KEY_F(22)), special(93)},
      {"Shift+F12", code(KEY_F(24)), special(136)},
      {"Ctrl+F1", code(KEY_F(25)), special(94)},
      {"Ctrl+F11", code(KEY_F(35)), special(137)},
      {"Ctrl+Shift+F1", code(KEY_F(37)), std::nullopt},
      {"Alt+F1", code(KEY_F(49)), special(104)},
      {"Alt+F12", code(KEY_F(60)), special(140)},
      {"Ctrl+Left", code(ownkey::kCtrlLeft), special(115)},
      {"Ctrl+Right", code(ownkey::kCtrlRight), special(116)},
      {"Ctrl+End", code(ownkey::kCtrlEnd), special(117)},
      {"Ctrl+PgDn", code(ownkey::kCtrlPgDn), special(118)},
      {"Ctrl+Home", code(ownkey::kCtrlHome), special(119)},
      {"Alt+q", code(ownkey::kAlt + 'q'), special(16)},
      {"Alt+M", code(ownkey::kAlt + 'M'), special(50)},
      {"Alt+1", code(ownkey::kAlt + '1'), special(120)},
      {"Alt+0", code(ownkey::kAlt + '0'), special(129)},
      {"Alt+=", code(ownkey::kAlt + '='), special(131)},
      {"resize", code(KEY_RESIZE), std::nullopt},
      {"mouse", code(KEY_MOUSE), std::nullopt},
      {"a", character('a'), KeyPress{'a', 30}},
      {"M", character('M'), KeyPress{'M', 50}},
      {"n", character('n'), KeyPress{'n', 49}},
      {"blank", character(' '), KeyPress{' ', 57}},
      {"5", character('5'), KeyPress{'5', 6}},
      {"?", character('?'), KeyPress{'?', 53}},
      {"a grave", character(0xE0), KeyPress{0x85, 0}},
      {"e grave", character(0xE8), KeyPress{0x8A, 0}},
      {"box drawing", character(0x2500), KeyPress{0xC4, 0}},
      {"euro", character(0x20AC), std::nullopt},
      {"smiley glyph", character(0x263A), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(decodeKey(c.report)), show(c.expected)) << c.name;
  }
}

TEST(TerminalKeyTable, EveryDefinedSequenceDecodesToAKnownKey) {
  std::map<std::string, int> seen;
  for (const auto& s : extraKeySequences()) {
    // Must stop the test here, since the next line reads the first character.
    ASSERT_GE(s.sequence.size(), 2u);
    EXPECT_EQ(s.sequence[0], '\033') << s.sequence;
    // emplace refuses a sequence already present, so this fails when one sequence is listed twice,
    // even with the same code. The message leaves out the leading Esc, which a terminal would
    // otherwise act on.
    EXPECT_TRUE(seen.emplace(s.sequence, s.code).second) << "twice: " << s.sequence.substr(1);
    auto key = decodeKey(code(s.code));
    ASSERT_TRUE(key.has_value()) << s.sequence.substr(1);
  }
  // Indexing the map with a missing sequence yields code 0, which decodes to "dropped" and fails
  // the comparison.
  EXPECT_EQ(show(decodeKey(code(seen["\033OP"]))), "0/59");       // F1
  EXPECT_EQ(show(decodeKey(code(seen["\033[3~"]))), "0/83");      // Del
  EXPECT_EQ(show(decodeKey(code(seen["\033[1;2P"]))), "0/84");    // Shift+F1
  // Modifier 5 starts at KEY_F(25), so the twelfth key is KEY_F(36), the second of the Ctrl+F11
  // and Ctrl+F12 pair: 137 + 1 = 138.
  EXPECT_EQ(show(decodeKey(code(seen["\033[24;5~"]))), "0/138");  // Ctrl+F12
  EXPECT_EQ(show(decodeKey(code(seen["\033[15;3~"]))), "0/108");  // Alt+F5
  // Esc O begins the keypad's own sequences; binding it to Alt+O would swallow them.
  EXPECT_EQ(seen.count("\033O"), 0u);
  // These codes are bound by capability name instead of by sequence, so the loop above does not
  // cover this list.
  for (const auto& c : extendedKeyCapabilities()) {
    EXPECT_TRUE(decodeKey(code(c.code)).has_value()) << c.name;
  }
}

}  // namespace
