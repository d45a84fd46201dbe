#pragma once

#include <cstdint>

// The codes of the PC keyboard that key presses are reported in. A key with a character has
// that character code (code page 437) and, where the back end knows it, the key's scan code;
// a key without a character has character code 0 and one of the scan codes below.
// Ctrl+letter keys give the control codes 1 to 26 (Ctrl+A = 1 ... Ctrl+Z = 26), Ctrl+\ 28,
// Ctrl+] 29. A press that the terminal reports but that stands for no key here (Ctrl+Break on
// a PC) is character 0 with scan code 0.
namespace key {

// Character codes.
inline constexpr std::uint8_t kCtrlC = 3;
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kCtrlJ = 10;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kEsc = 27;

// Scan codes of keys without a character.
inline constexpr std::uint8_t kCtrl2 = 3;
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
inline constexpr std::uint8_t kHome = 71;
inline constexpr std::uint8_t kUp = 72;
inline constexpr std::uint8_t kPgUp = 73;
inline constexpr std::uint8_t kLeft = 75;
inline constexpr std::uint8_t kRight = 77;
inline constexpr std::uint8_t kEnd = 79;
inline constexpr std::uint8_t kDown = 80;
inline constexpr std::uint8_t kPgDn = 81;
inline constexpr std::uint8_t kIns = 82;
inline constexpr std::uint8_t kDel = 83;
inline constexpr std::uint8_t kShiftF1 = 84;  // Shift+F1..F10 84-93, Ctrl 94-103, Alt 104-113
inline constexpr std::uint8_t kCtrlF1 = 94;
inline constexpr std::uint8_t kAltF1 = 104;
inline constexpr std::uint8_t kCtrlLeft = 115;
inline constexpr std::uint8_t kCtrlRight = 116;
inline constexpr std::uint8_t kCtrlEnd = 117;
inline constexpr std::uint8_t kCtrlPgDn = 118;
inline constexpr std::uint8_t kCtrlHome = 119;
inline constexpr std::uint8_t kF11 = 133;
inline constexpr std::uint8_t kF12 = 134;
inline constexpr std::uint8_t kShiftF11 = 135;  // Shift+F11/F12 135-136, Ctrl 137-138, Alt 139-140
// Alt with a letter gives the scan code of the letter's key: Q-P 16-25, A-L 30-38, Z-M 44-50;
// Alt with 1..0, "-", "=" gives 120-131.

}  // namespace key
