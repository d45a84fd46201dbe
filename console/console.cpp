/*
 * Keeps a cursor and colours of its own and turns text into cell writes, scrolls and cursor
 * placements on the screen. A line passes through the fit rule in writeText, then character by
 * character to writeCharacter, which changes rows only when another character needs the room. The
 * public writing and cursor operations hold a Batch, so nested calls end in a single flush.
 * Character writes, line-end scrolls and clears raise drawings_, by which the clock display tells
 * whether its last text still stands.
 */
#include "console/console.h"

#include "platform/run_error.h"
#include "text/integer_text.h"

Console::Console(Screen& screen, Keyboard& keyboard, SystemClock& clock, ToneOutput& tones)
    : screen_(screen), keyboard_(keyboard), clock_(clock), tones_(tones) {
  ScreenPosition start = screen_.startPosition();
  row_ = start.row;
  column_ = start.column;
  // Output never lands on row 25: a start there first makes room on row 24.
  if (row_ >= 25) {
    screen_.scrollArea(foreground_, background_);
    row_ = 24;
  }
  showCursor();
}

void Console::showCursor() {
  screen_.placeCursor(row_, column_ > 80 ? 80 : column_);
  if (inputCursor_) {
    screen_.setCursorShape(inputShape_);
  } else {
    screen_.setCursorShape(visible_ ? CursorShape::Underline : CursorShape::Hidden);
  }
}

void Console::clearScreen() {
  Batch batch(*this);
  ++drawings_;
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) screen_.putCell(r, c, ' ', foreground_, background_);
  row_ = 1;
  column_ = 1;
  showCursor();
}

void Console::moveCursor(int row, int column) {
  Batch batch(*this);
  // Column 81 is refused: the waiting state comes from writing into column 80, not from a move.
  // The throw unwinds the Batch, so its depth stays right.
  if (row < 1 || row > 25 || column < 1 || column > 80) throw RunError(5);
  row_ = row;
  column_ = column;
  showCursor();
}

void Console::moveCursor(int row, int column, bool visible) {
  Batch batch(*this);
  if (row < 1 || row > 25 || column < 1 || column > 80) throw RunError(5);
  // Set after the check, so a bad position leaves the flag alone, and before the move, whose
  // showCursor applies it.
  visible_ = visible;
  moveCursor(row, column);
}

void Console::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15) throw RunError(5);
  foreground_ = foreground;
  background_ = background;
}

void Console::lineEnd() {
  Batch batch(*this);
  column_ = 1;
  if (row_ >= 24) {
    ++drawings_;
    screen_.scrollArea(foreground_, background_);
    row_ = 24;
  } else {
    ++row_;
  }
  showCursor();
}

void Console::writeCharacter(std::uint8_t c) {
  Batch batch(*this);
  if (column_ > 80) lineEnd();
  // Palette colours above 15 stand for blinking ones; the screen shows them steady.
  ++drawings_;
  screen_.putCell(row_, column_, c, foreground_ & 15, background_);
  ++column_;
  showCursor();
}

void Console::writeCharacters(std::string_view text) {
  Batch batch(*this);
  for (char c : text) writeCharacter(static_cast<std::uint8_t>(c));
}

void Console::writeText(std::string_view text) {
  Batch batch(*this);
  // At column 60 the room is 21: 21 characters stay, 22 go to the next row. At column 81 it is 0,
  // so an empty text still leaves the cursor waiting.
  int room = 81 - column_;
  if (static_cast<int>(text.size()) > room && column_ != 1) lineEnd();
  writeCharacters(text);
}

void Console::writeLine(std::string_view text) {
  Batch batch(*this);
  writeText(text);
  lineEnd();
}

void Console::writeInteger(std::int16_t value) {
  Batch batch(*this);
  writeText(integerText(value) + ' ');
}

void Console::writeIntegerLine(std::int16_t value) {
  Batch batch(*this);
  writeInteger(value);
  lineEnd();
}

void Console::writeStraight(std::string_view text) {
  Batch batch(*this);
  for (char c : text) {
    if (c == '\r') {
      column_ = 1;
      showCursor();
    } else if (c == '\n') {
      // A line feed keeps its column, but lineEnd resets it to 1; a waiting 81 comes back as 80.
      int column = column_;
      lineEnd();
      column_ = column > 80 ? 80 : column;
      showCursor();
    } else {
      writeCharacter(static_cast<std::uint8_t>(c));
    }
  }
}

void Console::showInputCursor(CursorShape shape) {
  Batch batch(*this);
  // visible_ is left alone, so that restoreCursor can go back to it.
  inputCursor_ = true;
  inputShape_ = shape;
  showCursor();
}

void Console::restoreCursor() {
  Batch batch(*this);
  inputCursor_ = false;
  showCursor();
}

void Console::setCursorVisible(bool visible) {
  Batch batch(*this);
  visible_ = visible;
  showCursor();
}
