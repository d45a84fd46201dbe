#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/keyboard.h"
#include "platform/linux/utf8_assembler.h"
#include "platform/screen.h"
#include "platform/system_clock.h"

struct screen;  // ncurses' SCREEN

// The trainer's screen and keyboard on the Linux terminal, through ncursesw.
//
// The 80x25 screen is drawn at the top left of the terminal; code page 437 bytes show as
// their Unicode characters. A terminal smaller than 80x25 shows a one-line message instead,
// and every screen operation waits until it is large enough again, then draws the whole
// screen; keys typed meanwhile stay queued, except Ctrl+C, which ends the program as SIGINT
// does. What the operations draw reaches the terminal on flush(), not before; ncurses may
// send it in several writes (one after each cursor move of its own, as a row each).
//
// Keys arrive raw (Ctrl+C, Ctrl+S, Ctrl+\ are keys, not signals) and are decoded with
// decodeKey into a queue; a lone Esc arrives after 25 ms. Waits sleep in poll().
//
// The terminal is given back as it was (modes, colours, cursor, the shell's screen) when the
// object is destroyed, at exit(), and on every signal that ends a program by default
// (terminatingSignals): the program then ends with status 128 + the signal's number, the
// fault signals (SIGSEGV, SIGABRT ...) through their default action. Afterwards the last
// screen is printed as text on standard output, the marked (reverse) cells marked again, so
// that it stays readable in the terminal.
//
// After a stop the program cannot catch (SIGSTOP, then fg or SIGCONT) the terminal is put
// back in the program's modes at once, and the screen is drawn again at the next operation
// or wait.
//
// At most one at a time; main thread only.
class LinuxTerminal : public Screen, public Keyboard {
 public:
  // Sets the terminal up. Raises std::runtime_error when standard input or output is not a
  // terminal, when the terminal cannot be set up or cannot place the cursor (TERM=dumb),
  // or when one is already set up. Waits when
  // the terminal is too small. `clock` converts the deadlines of the waits.
  explicit LinuxTerminal(SystemClock& clock);
  ~LinuxTerminal() override;
  LinuxTerminal(const LinuxTerminal&) = delete;
  LinuxTerminal& operator=(const LinuxTerminal&) = delete;

  void putCell(int row, int column, std::uint8_t character, int foreground,
               int background) override;
  void scrollArea(int foreground, int background) override;
  void placeCursor(int row, int column) override;
  void setCursorShape(CursorShape shape) override;
  void ringBell() override;
  void flush() override;
  // Row 1, column 1: the trainer starts on a cleared screen.
  ScreenPosition startPosition() override { return ScreenPosition{1, 1}; }

  std::optional<KeyPress> takeKey() override;
  bool waitForKey(Cycles deadline) override;
  bool waitForNewKey(Cycles deadline) override;
  void discardWaiting() override;
  void noteArrivals() override { readInput(); }
  // Reads what was typed and tells whether a key `which` takes is among the keys waiting,
  // leaving them waiting. For a wait that is not the keyboard's (a sound that does not move).
  bool keyWaiting(const std::function<bool(const KeyPress&)>& which);
  // Where the keys come from, for a wait that is not the keyboard's to poll beside its own.
  int inputDescriptor() const;
  // When the program first read the key last taken from the terminal.
  std::optional<Cycles> lastTakenArrival() const override { return lastTakenArrival_; }

 private:
  struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t foreground = 7;
    std::uint8_t background = 0;
  };

  // Gives the terminal back and prints the last screen; the normal way, not in a signal.
  void restore();
  static void leaveOnSignal(int signal);
  static void restoreAtExit();
  // The rows as UTF-8 lines, trailing blanks and blank rows at the end left out; no
  // allocation, so that a signal handler can use it. Returns the length written.
  std::size_t lastScreenText(char* out, std::size_t size) const;
  void printLastScreen() const;

  void drawCell(int row, int column);
  void drawAll();
  void showCursor();
  // curs_set's 0 hidden, 1 normal, 2 very visible, so that each state is shown.
  void setVisibility(int visibility);
  // Waits (keys typed meanwhile are queued) while the terminal is smaller than 80x25; after
  // a change of size, draws everything again.
  void keepLargeEnough();
  bool handleResize();
  // Moves every key report ncurses has into the queue.
  void readInput();
  // Sleeps until input, a change of size, or the deadline; a deadline already past is a look
  // without sleeping. False when the sleep ran to the deadline with nothing come in: there
  // is nothing new to read.
  bool sleepForInput(Cycles deadline);
  bool waitUntilQueued(std::size_t count, Cycles deadline);
  short colourPair(int foreground, int background);

  SystemClock& clock_;
  screen* screen_ = nullptr;
  bool restored_ = false;
  std::array<std::array<Cell, 80>, 25> cells_{};
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  CursorShape shape_ = CursorShape::Underline;
  int shownStyle_ = -1;             // the cursor style last sent to the terminal
  int visibility_ = -1;             // curs_set's state last asked for; -1 not yet
  std::array<short, 256> pairs_{};  // colour pair of (foreground, background), 0 = none yet
  short nextPair_ = 1;
  std::deque<KeyPress> queue_;
  std::deque<Cycles> arrivals_;  // beside queue_: when each key was read
  std::optional<Cycles> lastTakenArrival_;
  Utf8Assembler utf8_;  // typed bytes into characters
};
