#include "platform/linux/terminal_key_table.h"

#include <curses.h>

#include <array>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/linux/cp437.h"

namespace {

// Scan codes of the US PC keyboard for the ASCII characters; 0 where no key gives one.
constexpr std::array<std::uint8_t, 128> asciiScanCodes() {
  std::array<std::uint8_t, 128> scan{};
  auto row = [&scan](std::string_view lower, std::string_view upper, int first) {
    for (std::size_t i = 0; i < lower.size(); ++i) {
      scan[static_cast<unsigned char>(lower[i])] = static_cast<std::uint8_t>(first + i);
      scan[static_cast<unsigned char>(upper[i])] = static_cast<std::uint8_t>(first + i);
    }
  };
  row("1234567890-=", "!@#$%^&*()_+", 2);
  row("qwertyuiop[]", "QWERTYUIOP{}", 16);
  row("asdfghjkl;'`", "ASDFGHJKL:\"~", 30);
  row("\\zxcvbnm,./", "|ZXCVBNM<>?", 43);
  scan[' '] = 57;
  // Control codes: the key of the letter or sign they are typed with.
  for (int c = 1; c <= 26; ++c) scan[c] = scan['a' + c - 1];
  scan[28] = scan['\\'];
  scan[29] = scan[']'];
  scan[30] = scan['6'];
  scan[31] = scan['-'];
  scan[key::kBackspace] = 14;
  scan[key::kTab] = 15;
  scan[key::kEnter] = 28;
  scan[key::kEsc] = 1;
  return scan;
}

constexpr std::array<std::uint8_t, 128> kAsciiScanCodes = asciiScanCodes();

constexpr KeyPress special(std::uint8_t scanCode) { return KeyPress{0, scanCode}; }

std::optional<KeyPress> typedCharacter(std::uint32_t value) {
  if (value == 0) return special(key::kCtrl2);  // Ctrl+2 and Ctrl+Space send NUL
  if (value == 127) value = key::kBackspace;    // what most terminals send for Backspace
  if (value < 128) {
    auto c = static_cast<std::uint8_t>(value);
    return KeyPress{c, kAsciiScanCodes[c]};
  }
  auto byte = cp437FromUnicode(static_cast<char32_t>(value));
  // Only the upper half: a typed glyph of a control code is not that control key.
  if (!byte || *byte < 128) return std::nullopt;
  return KeyPress{*byte, 0};
}

// F1 to F12 with a modifier: ncurses numbers Shift+Fn as F(12+n), Ctrl as F(24+n), Alt as
// F(48+n).
std::optional<KeyPress> functionKey(int n) {
  auto pc = [](int index, std::uint8_t f1to10, std::uint8_t f11to12) {
    return special(
        static_cast<std::uint8_t>(index <= 10 ? f1to10 + index - 1 : f11to12 + index - 11));
  };
  if (n >= 1 && n <= 12) return pc(n, key::kF1, key::kF11);
  if (n >= 13 && n <= 24) return pc(n - 12, key::kShiftF1, key::kShiftF11);
  if (n >= 25 && n <= 36) return pc(n - 24, key::kCtrlF1, key::kShiftF11 + 2);
  if (n >= 49 && n <= 60) return pc(n - 48, key::kAltF1, key::kShiftF11 + 4);
  return std::nullopt;
}

std::optional<KeyPress> altKey(int c) {
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') return special(kAsciiScanCodes[c]);
  if (c >= '1' && c <= '9') return special(static_cast<std::uint8_t>(120 + c - '1'));
  if (c == '0') return special(129);
  if (c == '-') return special(130);
  if (c == '=') return special(131);
  return std::nullopt;
}

// The key codes of ncurses and our own codes, with the PC key each stands for. The keypad's
// corners and the VT220 Find and Select keys sit where Home, End, PgUp and PgDn are; Shift
// with an arrow or editing key is that key.
struct CodedKey {
  int code;
  KeyPress key;
};
constexpr CodedKey kCodedKeys[] = {
    {KEY_UP, special(key::kUp)},
    {KEY_DOWN, special(key::kDown)},
    {KEY_LEFT, special(key::kLeft)},
    {KEY_SLEFT, special(key::kLeft)},
    {KEY_RIGHT, special(key::kRight)},
    {KEY_SRIGHT, special(key::kRight)},
    {KEY_HOME, special(key::kHome)},
    {KEY_SHOME, special(key::kHome)},
    {KEY_A1, special(key::kHome)},
    {KEY_FIND, special(key::kHome)},
    {ownkey::kHome, special(key::kHome)},
    {KEY_END, special(key::kEnd)},
    {KEY_SEND, special(key::kEnd)},
    {KEY_C1, special(key::kEnd)},
    {KEY_SELECT, special(key::kEnd)},
    {ownkey::kEnd, special(key::kEnd)},
    {KEY_PPAGE, special(key::kPgUp)},
    {KEY_SPREVIOUS, special(key::kPgUp)},
    {KEY_A3, special(key::kPgUp)},
    {KEY_NPAGE, special(key::kPgDn)},
    {KEY_SNEXT, special(key::kPgDn)},
    {KEY_C3, special(key::kPgDn)},
    {KEY_IC, special(key::kIns)},
    {KEY_SIC, special(key::kIns)},
    {KEY_DC, special(key::kDel)},
    {KEY_SDC, special(key::kDel)},
    {KEY_BTAB, special(key::kShiftTab)},
    {KEY_ENTER, KeyPress{key::kEnter, 28}},
    {ownkey::kKeypadEnter, KeyPress{key::kEnter, 28}},
    {KEY_BACKSPACE, KeyPress{key::kBackspace, 14}},
    {ownkey::kCtrlLeft, special(key::kCtrlLeft)},
    {ownkey::kCtrlRight, special(key::kCtrlRight)},
    {ownkey::kCtrlHome, special(key::kCtrlHome)},
    {ownkey::kCtrlEnd, special(key::kCtrlEnd)},
    {ownkey::kCtrlPgDn, special(key::kCtrlPgDn)},
};

std::optional<KeyPress> keyCode(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(60)) return functionKey(code - KEY_F0);
  if (code >= ownkey::kAlt && code < ownkey::kAlt + 128) return altKey(code - ownkey::kAlt);
  for (const auto& coded : kCodedKeys)
    if (coded.code == code) return coded.key;
  return std::nullopt;
}

}  // namespace

std::vector<KeySequence> extraKeySequences() {
  std::vector<KeySequence> sequences = {
      // xterm: CSI 1 ; 5 with the key's final letter, CSI 6 ; 5 ~ for PgDn
      {"\033[1;5D", ownkey::kCtrlLeft},
      {"\033[1;5C", ownkey::kCtrlRight},
      {"\033[1;5H", ownkey::kCtrlHome},
      {"\033[1;5F", ownkey::kCtrlEnd},
      {"\033[6;5~", ownkey::kCtrlPgDn},
      // rxvt
      {"\033Od", ownkey::kCtrlLeft},
      {"\033Oc", ownkey::kCtrlRight},
      {"\033[7^", ownkey::kCtrlHome},
      {"\033[8^", ownkey::kCtrlEnd},
      {"\033[6^", ownkey::kCtrlPgDn},
      // Home and End as the various terminals send them
      {"\033[1~", ownkey::kHome},
      {"\033[7~", ownkey::kHome},
      {"\033OH", ownkey::kHome},
      {"\033[H", ownkey::kHome},
      {"\033[4~", ownkey::kEnd},
      {"\033[8~", ownkey::kEnd},
      {"\033OF", ownkey::kEnd},
      {"\033[F", ownkey::kEnd},
      {"\033OM", ownkey::kKeypadEnter},
  };
  // The plain keys as xterm and its kind send them, for terminal descriptions that lack them
  // (TERM=linux or vt100 in an xterm-like terminal): bound to ncurses' own codes.
  const KeySequence plain[] = {
      {"\033[A", KEY_UP},      {"\033[B", KEY_DOWN},    {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},      {"\033OB", KEY_DOWN},
      {"\033OC", KEY_RIGHT},   {"\033OD", KEY_LEFT},    {"\033[2~", KEY_IC},
      {"\033[3~", KEY_DC},     {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE},
      {"\033[Z", KEY_BTAB},    {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},
      {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},    {"\033[11~", KEY_F(1)},
      {"\033[12~", KEY_F(2)},  {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},
      {"\033[15~", KEY_F(5)},  {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
      {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)},  {"\033[21~", KEY_F(10)},
      {"\033[23~", KEY_F(11)}, {"\033[24~", KEY_F(12)},
  };
  sequences.insert(sequences.end(), std::begin(plain), std::end(plain));
  // F1 to F12 with Shift (2), Alt (3) or Ctrl (5) as xterm sends them, for terminal
  // descriptions that lack them: bound to the function key numbers ncurses uses.
  const char* const finals[12] = {"1;%dP",  "1;%dQ",  "1;%dR",  "1;%dS",  "15;%d~", "17;%d~",
                                  "18;%d~", "19;%d~", "20;%d~", "21;%d~", "23;%d~", "24;%d~"};
  const struct {
    int modifier;
    int firstKey;
  } modifiers[] = {{2, 13}, {5, 25}, {3, 49}};
  for (const auto& m : modifiers) {
    for (int n = 0; n < 12; ++n) {
      char sequence[16];
      std::snprintf(sequence, sizeof sequence, finals[n], m.modifier);
      sequences.push_back({std::string("\033[") + sequence, KEY_F(m.firstKey + n)});
    }
  }
  // Alt+key: Esc and the key at once. Not Esc O, which begins the keypad's sequences.
  for (char c : std::string_view("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNPQRSTUVWXYZ1234567890-="))
    sequences.push_back({std::string{'\033', c}, ownkey::kAlt + c});
  return sequences;
}

std::vector<KeyCapability> extendedKeyCapabilities() {
  return {{"kLFT5", ownkey::kCtrlLeft},
          {"kRIT5", ownkey::kCtrlRight},
          {"kHOM5", ownkey::kCtrlHome},
          {"kEND5", ownkey::kCtrlEnd},
          {"kNXT5", ownkey::kCtrlPgDn}};
}

std::optional<KeyPress> decodeKey(KeyReport report) {
  if (report.isKeyCode) return keyCode(static_cast<int>(report.value));
  return typedCharacter(report.value);
}
