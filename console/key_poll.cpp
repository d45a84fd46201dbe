#include <array>

#include "console/console.h"

namespace {

// Scan codes of the keys without a character that the trainer knows: the arrows and the
// editing keys, F1 to F12 alone and with Shift, Ctrl or Alt, Ctrl with Left, Right, Home,
// End or PgDn, Alt with a letter, a digit, "-" or "=", Shift+Tab and Ctrl+2.
constexpr std::array<bool, 256> knownScanCodes() {
  std::array<bool, 256> known{};
  auto mark = [&known](int from, int to) {
    for (int code = from; code <= to; ++code) known[code] = true;
  };
  mark(3, 3);      // Ctrl+2
  mark(15, 15);    // Shift+Tab
  mark(16, 25);    // Alt+Q to Alt+P
  mark(30, 38);    // Alt+A to Alt+L
  mark(44, 50);    // Alt+Z to Alt+M
  mark(59, 68);    // F1 to F10
  mark(71, 73);    // Home, Up, PgUp
  mark(75, 75);    // Left
  mark(77, 77);    // Right
  mark(79, 83);    // End, Down, PgDn, Ins, Del
  mark(84, 113);   // Shift, Ctrl and Alt with F1 to F10
  mark(115, 119);  // Ctrl with Left, Right, End, PgDn, Home
  mark(120, 131);  // Alt+1 to Alt+0, Alt+-, Alt+=
  mark(133, 140);  // F11, F12 alone and with Shift, Ctrl, Alt
  return known;
}

constexpr std::array<bool, 256> kKnownScanCodes = knownScanCodes();

}  // namespace

std::string Console::pollKey() {
  while (auto key = keyboard_.takeKey()) {
    if (key->charCode != 0 && !(key->charCode == 224 && key->scanCode != 0))
      return std::string(1, static_cast<char>(key->charCode));
    if (kKnownScanCodes[key->scanCode]) {
      return std::string{'\0', static_cast<char>(key->scanCode)};
    }
    // Any other press (Ctrl+Break among them) gives nothing of its own.
  }
  return "";
}

KeyPress Console::waitKey() {
  for (;;) {
    keyboard_.waitForKey(kNoDeadline);
    if (auto key = keyboard_.takeKey()) return *key;
  }
}
