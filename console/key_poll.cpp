#include "console/console.h"
#include "console/scan_codes.h"

std::string Console::pollKey() {
  while (auto key = keyboard_.takeKey()) {
    if (!isWithoutCharacter(*key)) return std::string(1, static_cast<char>(key->charCode));
    if (scanCodeClass(key->scanCode) != ScanCodeClass::kUnknown) {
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
