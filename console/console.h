#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "morse/tone_output.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/system_clock.h"

// Raised by Console::readLine when Ctrl+C (or Ctrl+Break) is typed while a line is edited,
// after the cursor has been moved to the end of the typed text, and by the exercise's head
// copy when it is typed while a callsign sounds. The exercise ends the run.
struct LineInterrupted {};

// Colours of the text palette that the trainer uses: its normal text, and the reverse that
// marks the wrong characters of an answer.
inline constexpr int kNormalForeground = 7;
inline constexpr int kNormalBackground = 0;
inline constexpr int kReverseForeground = kNormalBackground;
inline constexpr int kReverseBackground = kNormalForeground;

// The console: the 80x25 screen model with its cursor, colours and visible flag, the key
// poll, the line input, the formatted-number writes and the pause. One for the whole run,
// main thread only.
//
// Screen model: rows 1 to 25, columns 1 to 81, where column 81 is the waiting state after a
// character went into column 80 (the next character goes to column 1 of the next row). Only
// rows 1 to 24 scroll; a line end never reaches row 25. Colours, rows and columns outside
// the palette or the screen raise RunError(5).
class Console {
 public:
  Console(Screen& screen, Keyboard& keyboard, SystemClock& clock, ToneOutput& tones);

  // --- Screen output ---
  // Blanks all 25 rows in the current colours; cursor to row 1, column 1.
  void clearScreen();
  // Sets the cursor position (ending the waiting state); the second form also sets the
  // visible flag, which then holds for all later output.
  void moveCursor(int row, int column);
  void moveCursor(int row, int column, bool visible);
  void setColours(int foreground, int background);
  // A text item: when it is longer than the room left on the row and the cursor is not in
  // column 1, a line end comes first (the fit rule); then its characters.
  void writeText(std::string_view text);
  void writeLine(std::string_view text);
  // The plain form of an integer as a text item: sign position, digits, one blank.
  void writeInteger(std::int16_t value);
  void writeIntegerLine(std::int16_t value);
  // Cursor to column 1 of the next row; on row 24 or 25, rows 1 to 24 scroll and the cursor
  // stays on row 24.
  void lineEnd();
  // Characters one by one with no fit rule (prompts, echo, formatted numbers).
  void writeCharacters(std::string_view text);
  void writeCharacter(std::uint8_t c);
  // Straight console output for the fatal endings: carriage return (13) goes to column 1,
  // line feed (10) down a row (scrolling rows 1 to 24 on row 24), everything else is
  // written as a character.
  void writeStraight(std::string_view text);

  int row() const { return row_; }
  int column() const { return column_; }
  bool visibleFlag() const { return visible_; }
  int foreground() const { return foreground_; }
  // Counts the changes of screen cells (each character written, each scroll, each clear): a
  // part of the screen drawn when this read N still shows it while it reads N.
  std::uint64_t drawings() const { return drawings_; }
  int background() const { return background_; }

  // While a line is typed the cursor is shown in `shape` whatever the visible flag says;
  // CursorShape::Hidden hides it while a key is handled. restoreCursor() goes back to the
  // visible flag.
  void showInputCursor(CursorShape shape);
  void restoreCursor();
  // Sets the visible flag where the cursor stands (the endings show it again).
  void setCursorVisible(bool visible);

  // --- Keys ---
  // "" when no key waits; one character for a key with a character; character 0 and the
  // scan code for a known key without one. Other presses are dropped. Never waits.
  std::string pollKey();
  // The next key press, waiting for one.
  KeyPress waitKey();
  // Sleeps until a key waits (true) or the steady clock reaches `deadline` (kNoDeadline for
  // none; false); returns at once when one waits already. Takes no key.
  bool waitForKeyUntil(Cycles deadline) { return keyboard_.waitForKey(deadline); }
  // Throws away the keys that wait, so that a key typed before is not taken for the next.
  void discardWaitingKeys() { keyboard_.discardWaiting(); }

  // --- Line input ---
  // Writes the prompt (and "? " when asked), lets the user edit one line and returns its
  // one text item. Lines that do not parse give "Ricominciare da capo" (or the text set by
  // setRedoText) and a new prompt. Raises LineInterrupted on Ctrl+C.
  std::string readLine(std::string_view prompt, bool questionMark);
  void setRedoText(std::string text) { redoText_ = std::move(text); }

  // --- Formatted numbers ---
  // NumberTemplate::render of the template and value, written with no fit rule.
  void writeFormatted(std::string_view numberTemplate, float value);
  void writeFormatted(std::string_view numberTemplate, std::int16_t value);
  void writeFormattedLine(std::string_view numberTemplate, float value);
  void writeFormattedLine(std::string_view numberTemplate, std::int16_t value);

  // --- Pause ---
  // Waits seconds x 18 + round(seconds / 5) clock ticks, or until a key goes down during the
  // wait; the key stays queued for the next input.
  void pauseOrKey(int seconds);

  // Held by every operation, and by callers that draw several things at once: the screen is
  // flushed when the outermost batch ends, so that they reach the terminal in one write.
  class Batch {
   public:
    explicit Batch(Console& console) : console_(console) { ++console_.batchDepth_; }
    ~Batch() {
      if (--console_.batchDepth_ == 0) console_.screen_.flush();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    Console& console_;
  };

  ToneOutput& tones() { return tones_; }

 private:
  // Shows the platform cursor where the model's cursor is, in the shape now in force.
  void showCursor();

  Screen& screen_;
  Keyboard& keyboard_;
  SystemClock& clock_;
  ToneOutput& tones_;
  int row_ = 1;
  int column_ = 1;
  bool visible_ = true;
  int foreground_ = kNormalForeground;
  int background_ = kNormalBackground;
  // Set while a line is typed: the shape shown instead of the visible flag's.
  bool inputCursor_ = false;
  CursorShape inputShape_ = CursorShape::Underline;
  int batchDepth_ = 0;
  std::uint64_t drawings_ = 0;
  std::string redoText_ = "Ricominciare da capo";
};
