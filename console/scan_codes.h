#pragma once

#include <cstdint>

#include "platform/key_codes.h"
#include "platform/keyboard.h"

// The keys without a character, as the key poll and the line editor both take them.

// A press of a key without a character of its own: character code 0, or 224 with a scan
// code, as the separate arrow and editing keys of some keyboards come.
constexpr bool isWithoutCharacter(KeyPress press) {
  return press.charCode == 0 || (press.charCode == 224 && press.scanCode != 0);
}

// What the trainer knows of a scan code: the line editor's keys (the arrows left and right,
// Home, End, Ins, Del, Ctrl with Left, Right and End), the function keys F1 to F12 alone
// (known, and nothing in a line), the other known keys (the line editor refuses them with a
// beep: Up, Down, PgUp, PgDn, the function keys with Shift, Ctrl or Alt, Ctrl with PgDn or
// Home, Alt with a letter, a digit, "-" or "=", Shift+Tab and Ctrl+2), or unknown (the poll
// drops the press).
enum class ScanCodeClass { kUnknown, kEditing, kFunction, kRefusedInLine };

constexpr ScanCodeClass scanCodeClass(std::uint8_t scan) {
  switch (scan) {
    case key::kLeft:
    case key::kRight:
    case key::kHome:
    case key::kEnd:
    case key::kIns:
    case key::kDel:
    case key::kCtrlLeft:
    case key::kCtrlRight:
    case key::kCtrlEnd:
      return ScanCodeClass::kEditing;
    default:
      break;
  }
  if ((scan >= key::kF1 && scan < key::kF1 + 10) || scan == key::kF11 || scan == key::kF12)
    return ScanCodeClass::kFunction;
  const bool refused = scan == key::kCtrl2 || scan == key::kShiftTab ||
                       (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) ||
                       (scan >= 44 && scan <= 50) || scan == key::kUp || scan == key::kPgUp ||
                       scan == key::kDown || scan == key::kPgDn ||
                       (scan >= key::kShiftF1 && scan < key::kAltF1 + 10) ||
                       scan == key::kCtrlPgDn || scan == key::kCtrlHome ||
                       (scan >= 120 && scan <= 131) || (scan >= key::kShiftF11 && scan <= 140);
  return refused ? ScanCodeClass::kRefusedInLine : ScanCodeClass::kUnknown;
}
