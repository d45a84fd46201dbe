#include "platform/key_decoder.h"

#include <curses.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_codes.h"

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
    return special(static_cast<std::uint8_t>(index <= 10 ? f1to10 + index - 1
                                                         : f11to12 + index - 11));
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

std::optional<KeyPress> keyCode(int code) {
  if (code >= KEY_F(1) && code <= KEY_F(60)) return functionKey(code - KEY_F0);
  if (code >= ownkey::kAlt && code < ownkey::kAlt + 128) return altKey(code - ownkey::kAlt);
  switch (code) {
    case KEY_UP: return special(key::kUp);
    case KEY_DOWN: return special(key::kDown);
    case KEY_LEFT: case KEY_SLEFT: return special(key::kLeft);
    case KEY_RIGHT: case KEY_SRIGHT: return special(key::kRight);
    // The keypad's corners and the VT220 Find and Select keys sit where Home, End, PgUp and
    // PgDn are.
    case KEY_HOME: case KEY_SHOME: case KEY_A1: case KEY_FIND: case ownkey::kHome:
      return special(key::kHome);
    case KEY_END: case KEY_SEND: case KEY_C1: case KEY_SELECT: case ownkey::kEnd:
      return special(key::kEnd);
    case KEY_PPAGE: case KEY_SPREVIOUS: case KEY_A3: return special(key::kPgUp);
    case KEY_NPAGE: case KEY_SNEXT: case KEY_C3: return special(key::kPgDn);
    case KEY_IC: case KEY_SIC: return special(key::kIns);
    case KEY_DC: case KEY_SDC: return special(key::kDel);
    case KEY_BTAB: return special(key::kShiftTab);
    case KEY_ENTER: case ownkey::kKeypadEnter: return KeyPress{key::kEnter, 28};
    case KEY_BACKSPACE: return KeyPress{key::kBackspace, 14};
    case ownkey::kCtrlLeft: return special(key::kCtrlLeft);
    case ownkey::kCtrlRight: return special(key::kCtrlRight);
    case ownkey::kCtrlHome: return special(key::kCtrlHome);
    case ownkey::kCtrlEnd: return special(key::kCtrlEnd);
    case ownkey::kCtrlPgDn: return special(key::kCtrlPgDn);
    default: return std::nullopt;
  }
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
  // F1 to F12 with Shift (2), Alt (3) or Ctrl (5) as xterm sends them, for terminal
  // descriptions that lack them: bound to the function key numbers ncurses uses.
  const char* const finals[12] = {"1;%dP", "1;%dQ", "1;%dR", "1;%dS", "15;%d~", "17;%d~",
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
