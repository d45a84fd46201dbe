#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/keyboard.h"

// Turns the terminal's key reports, as ncurses delivers them, into the PC key presses of
// platform/key_codes.h. Pure: no terminal is needed.

// One key report of ncurses: a key code (above 255 from getch) or a typed character, a
// Unicode code point assembled from the typed bytes.
struct KeyReport {
  bool isKeyCode = false;
  std::uint32_t value = 0;
};

// Key codes the terminal set-up gives, with define_key, to sequences that a terminal
// description lacks or numbers on its own (the extended keys such as kLFT5). They lie far
// above ncurses' own codes and the extended ones it numbers from 512 upwards.
namespace ownkey {
inline constexpr int kCtrlLeft = 0x4000;
inline constexpr int kCtrlRight = 0x4001;
inline constexpr int kCtrlHome = 0x4002;
inline constexpr int kCtrlEnd = 0x4003;
inline constexpr int kCtrlPgDn = 0x4004;
inline constexpr int kHome = 0x4005;
inline constexpr int kEnd = 0x4006;
inline constexpr int kKeypadEnter = 0x4007;
// Alt with an ASCII letter, digit, "-" or "=" (Esc followed at once by it): kAlt + character.
inline constexpr int kAlt = 0x4100;
}  // namespace ownkey

// A key sequence to bind to one of the own codes.
struct KeySequence {
  std::string sequence;
  int code;
};

// The sequences terminals commonly send for Ctrl+Left/Right/Home/End/PgDn (xterm and rxvt
// styles), the Home and End variants, keypad Enter (Esc O M), F1 to F12 with Shift, Ctrl or
// Alt (bound to ncurses' codes KEY_F(13) and up), and Alt with a letter, digit, "-" or "=";
// also xterm's arrows, editing keys and F1 to F12, bound to ncurses' own codes. The terminal
// binds only those that its description does not already give a standard key.
std::vector<KeySequence> extraKeySequences();

// Terminfo's extended key capabilities (kLFT5 and the like) and the own code each stands for.
struct KeyCapability {
  const char* name;
  int code;
};
std::vector<KeyCapability> extendedKeyCapabilities();

// The key press a report stands for, or nothing when the trainer knows no such key (a
// typed character that code page 437 lacks, a key code of no PC key). Enter is 13 (also
// KEY_ENTER and keypad Enter), Backspace 8 (also 127 and KEY_BACKSPACE), Ctrl+letters 1 to
// 26, the NUL of Ctrl+2 or Ctrl+Space is Ctrl+2; typed characters come as their code page 437
// byte with the scan code of their key on a US keyboard where there is one.
std::optional<KeyPress> decodeKey(KeyReport report);
