#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/screen.h"

// What a key press asks of the line editor.
enum class EditKey {
  Character,  // put the character code at the cursor
  Backspace,
  Delete,
  Left,          // Left, Ctrl+]
  Right,         // Right, Ctrl+backslash
  Home,          // Home, Ctrl+K
  End,           // End, Ctrl+N
  WordLeft,      // Ctrl+Left, Ctrl+B
  WordRight,     // Ctrl+Right, Ctrl+F
  EraseToEnd,    // Ctrl+End, Ctrl+E
  EraseAll,      // Esc, Ctrl+U
  ToggleInsert,  // Ins, Ctrl+R
  Tab,
  Enter,
  Interrupt,  // Ctrl+C, Ctrl+Break
  InsertOff,  // Ctrl+J: nothing, except that insert mode ends
  Nothing,    // F1 to F12, Ctrl+T and the presses the key poll drops
  Refuse,     // a key the editor does not know: a beep
};

// The meaning of a key press in the codes of platform/key_codes.h. Control codes other than
// the editing keys' twins (and other than Ctrl+G, Ctrl+L and Ctrl+T) are characters.
EditKey editKeyOf(KeyPress key);

// The state of one line input: the text typed so far, the cursor in it, the mode and the
// screen cell where the text begins. Every line input starts with an empty text in
// overwrite mode. The operations edit the text only; showing it is the line input's task.
// Moves and erasures end insert mode; Backspace, Del, Tab and Ins keep the mode.
struct LineEditor {
  static constexpr std::size_t kMaxLength = 255;

  std::string text;
  std::size_t cursor = 0;  // 0 to text.size()
  bool insert = false;     // overwrite mode when false
  // The cell of the text's first character. Its row follows the text when the screen
  // scrolls under it, and may then lie above row 1.
  ScreenPosition start;

  // Puts c at the cursor (replacing the character under it in overwrite mode, moving the rest
  // right in insert mode) and moves past it. False, with nothing changed, when the text would
  // grow beyond kMaxLength.
  bool type(std::uint8_t c);
  // Deletes the character before the cursor, or the one under it at the start of the text.
  void backspace();
  // Deletes the character under the cursor; nothing at the end.
  void deleteUnderCursor();
  void left();
  // One character right; at the end of the text a blank is added (false, with nothing
  // changed, when the text is already kMaxLength long).
  bool right();
  void home();
  void end();
  // To the start of the word before the cursor; words are runs of A-Z, a-z and 0-9.
  void wordLeft();
  // To the start of the next word, or the end of the text.
  void wordRight();
  void eraseToEnd();
  void eraseAll();
  void toggleInsert() { insert = !insert; }
  // Types blanks until the cursor stands at the next multiple of 8. False when a blank was
  // refused by the length limit (the blanks before it stay).
  bool tab();

  // The screen cell of a text index, wrapping at column 80 from the start position.
  ScreenPosition cellOf(std::size_t index) const;
  // Moves the start position so that the text index lies on `cell` (after the screen
  // scrolled under the text).
  void anchor(std::size_t index, ScreenPosition cell);
};

// The one text item of a typed line: blanks, tabs and line feeds before it skipped; either
// everything between a double quote and the next one (or the end), after which only blanks,
// tabs and line feeds may follow, or everything up to the end with trailing blanks removed.
// Nothing when the line does not parse: a comma outside quotes, or text after a closing
// quote.
std::optional<std::string> parseLineItem(std::string_view line);
