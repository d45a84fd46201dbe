#include "platform/linux/linux_terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/key_codes.h"
#include "platform/linux/cp437.h"
#include "platform/linux/terminal_key_table.h"
#include "platform/linux/terminating_signals.h"
#include "platform/linux/utf8_encoding.h"

namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;

// What the signal handlers need, set up before they are installed.
LinuxTerminal* active = nullptr;
termios savedModes{};
// The terminal's own sequences that give it back: attributes off, its own colours, the
// normal cursor and cursor style, keypad off, the shell's screen.
char restoreSequence[512];
std::size_t restoreLength = 0;
// A change of size: the SIGWINCH handler writes a byte to the pipe, so that a poll() wakes.
volatile std::sig_atomic_t resized = 0;
int resizePipe[2] = {-1, -1};

struct sigaction previousResizeAction;
// The program's modes, put back at once when the program goes on after a stop it cannot
// catch (SIGSTOP): the shell gives the terminal its own modes meanwhile. The main thread then
// draws everything again.
termios programModes{};
volatile std::sig_atomic_t continued = 0;
struct sigaction previousContinueAction;
// The terminal's own sequences for the reverse marks of the reprinted last screen.
char reverseOn[64];
char reverseOff[64];

void onResize(int) {
  int saved = errno;
  resized = 1;
  char byte = 1;
  [[maybe_unused]] auto n = write(resizePipe[1], &byte, 1);
  errno = saved;
}

void onContinue(int) {
  int saved = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &programModes);
  continued = 1;
  char byte = 1;
  [[maybe_unused]] auto n = write(resizePipe[1], &byte, 1);
  errno = saved;
}

void writeAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

const char* capability(const char* name) {
  char* s = tigetstr(name);
  return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

void copyCapability(char (&to)[64], const char* name) {
  const char* s = capability(name);
  to[0] = '\0';
  if (s != nullptr && std::strlen(s) < sizeof to) std::strcpy(to, s);
}

void appendRestore(const char* s) {
  if (s == nullptr) return;
  std::size_t n = std::strlen(s);
  if (restoreLength + n > sizeof restoreSequence) return;
  std::memcpy(restoreSequence + restoreLength, s, n);
  restoreLength += n;
}

// The cursor style of DECSCUSR through terminfo's Ss: 0 the terminal's own, 1 blinking block,
// 3 blinking underline.
int cursorStyle(CursorShape shape) { return shape == CursorShape::HalfBlock ? 1 : 3; }

void sendCursorStyle(int style) {
  const char* ss = capability("Ss");
  if (ss == nullptr) return;
  putp(tiparm(ss, style));
  std::fflush(stdout);
}

// Binds a key sequence to our own code unless ncurses knows it as one of its standard keys;
// an extended key (numbered from 512 upwards per terminal) is bound anew.
void defineKey(const char* sequence, int code) {
  int existing = key_defined(sequence);
  if (existing < 0 || (existing > 0 && existing <= KEY_MAX)) return;
  if (existing > KEY_MAX) define_key(sequence, 0);
  define_key(sequence, code);
}

void setUpLocale() {
  // The character type alone comes from the environment: numbers on the screen and in the
  // files keep their one form («218.4», «1,234») whatever the user's locale writes.
  std::setlocale(LC_CTYPE, "");
  // ncursesw shows and reads "à" and "è" only with a UTF-8 character type.
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

// PC palette numbers (blue 1, green 2, cyan 3, red 4 ...) in curses' order (red 1, green 2,
// yellow 3, blue 4 ...).
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

std::string terminalType() {
  const char* term = std::getenv("TERM");
  return term != nullptr && *term != '\0' ? term : "(TERM not set)";
}

// A terminal without cup (dumb, a printing terminal, an editor's shell buffer) would put every
// row on the one line: refused before anything is drawn.
void refuseTerminalWithoutCursorAddressing() {
  int status = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &status) != OK) return;  // newterm says why
  const bool addressable = capability("cup") != nullptr;
  del_curterm(cur_term);
  if (!addressable) {
    throw std::runtime_error("the terminal of type " + terminalType() +
                             " cannot place the cursor; the trainer needs a full-screen "
                             "terminal of 80x25 or more, such as xterm, the Linux console, "
                             "tmux or screen, with TERM set to its type");
  }
}

}  // namespace

LinuxTerminal::LinuxTerminal(SystemClock& clock) : clock_(clock) {
  if (active != nullptr) throw std::runtime_error("the terminal is already set up");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
    throw std::runtime_error("standard input and output must both be a terminal");
  refuseTerminalWithoutCursorAddressing();
  if (pipe2(resizePipe, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot set up the terminal: ") + std::strerror(errno));
  setUpLocale();
  tcgetattr(STDIN_FILENO, &savedModes);
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    close(resizePipe[0]);
    close(resizePipe[1]);
    throw std::runtime_error("cannot set up the terminal of type " + terminalType());
  }
  raw();  // Ctrl+C, Ctrl+S, Ctrl+\ come as keys
  noecho();
  nonl();  // Enter comes as 13, Ctrl+J as 10
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);  // reads never wait: the waits sleep in poll()
  typeahead(-1);          // nor does a refresh look for typed keys: they are read only here
  meta(stdscr, TRUE);
  set_escdelay(25);  // a lone Esc after 25 ms, not ncurses' second
  if (has_colors()) start_color();

  for (const auto& c : extendedKeyCapabilities()) {
    if (const char* sequence = capability(c.name)) defineKey(sequence, c.code);
  }
  for (const auto& s : extraKeySequences()) defineKey(s.sequence.c_str(), s.code);

  restoreLength = 0;
  appendRestore(capability("sgr0"));
  appendRestore(capability("op"));
  appendRestore(capability("cnorm"));
  if (const char* se = capability("Se")) {
    appendRestore(se);
  } else if (const char* ss = capability("Ss")) {
    appendRestore(tiparm(ss, 0));
  }
  appendRestore(capability("rmkx"));
  appendRestore(capability("rmcup"));
  copyCapability(reverseOn, "rev");
  copyCapability(reverseOff, "sgr0");

  active = this;
  static bool atExitRegistered = false;
  if (!atExitRegistered) atExitRegistered = std::atexit(restoreAtExit) == 0;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = onResize;
  sigaction(SIGWINCH, &action, &previousResizeAction);
  tcgetattr(STDIN_FILENO, &programModes);
  continued = 0;
  action.sa_handler = onContinue;
  sigaction(SIGCONT, &action, &previousContinueAction);
  installTerminatingSignals(leaveOnSignal);

  resized = 1;  // draws everything, after waiting if the terminal is too small
  keepLargeEnough();
}

LinuxTerminal::~LinuxTerminal() { restore(); }

void LinuxTerminal::restore() {
  if (restored_) return;
  restored_ = true;
  restoreTerminatingSignals();
  sigaction(SIGWINCH, &previousResizeAction, nullptr);
  sigaction(SIGCONT, &previousContinueAction, nullptr);
  if (const char* se = capability("Se")) {
    putp(se);
    std::fflush(stdout);
  } else {
    sendCursorStyle(0);
  }
  curs_set(1);
  endwin();
  delscreen(screen_);
  close(resizePipe[0]);
  close(resizePipe[1]);
  active = nullptr;
  printLastScreen();
}

void LinuxTerminal::restoreAtExit() {
  if (active != nullptr) active->restore();
}

void LinuxTerminal::leaveOnSignal(int signal) {
  // Only what a signal handler may do: write the prepared sequences, set the saved modes.
  if (active != nullptr) {
    writeAll(STDOUT_FILENO, restoreSequence, restoreLength);
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    active->printLastScreen();
  }
  if (isFaultSignal(signal)) {
    raise(signal);  // the default action, reset on entry
    return;
  }
  _exit(128 + signal);
}

std::size_t LinuxTerminal::lastScreenText(char* out, std::size_t size) const {
  std::size_t length = 0;
  std::size_t keep = 0;  // the end of the last row with anything on it
  auto put = [&](const char* bytes, std::size_t n) {
    if (length + n + 1 > size) return false;  // room for the row's line end stays
    std::memcpy(out + length, bytes, n);
    length += n;
    return true;
  };
  for (const auto& row : cells_) {
    // A marked cell (any background but black) counts even when it holds a blank.
    auto marked = [](const Cell& cell) { return cell.background != 0; };
    int end = kColumns;
    while (end > 0 && unicodeFromCp437(row[end - 1].character) == U' ' && !marked(row[end - 1]))
      --end;
    bool reversed = false;
    for (int c = 0; c < end; ++c) {
      if (marked(row[c]) != reversed) {
        reversed = !reversed;
        const char* change = reversed ? reverseOn : reverseOff;
        if (!put(change, std::strlen(change))) return keep;
      }
      // Into a buffer of its own: this runs in signal handlers too.
      char bytes[4];
      const std::size_t n = utf8Bytes(unicodeFromCp437(row[c].character), bytes);
      if (!put(bytes, n)) return keep;
    }
    if (reversed && !put(reverseOff, std::strlen(reverseOff))) return keep;
    out[length++] = '\n';
    if (end > 0) keep = length;
  }
  return keep;
}

void LinuxTerminal::printLastScreen() const {
  // Every cell's character and a change of marks around it, at the longest.
  static char text[kRows * (kColumns * (3 + 2 * sizeof reverseOn) + 1)];
  writeAll(STDOUT_FILENO, text, lastScreenText(text, sizeof text));
}

short LinuxTerminal::colourPair(int foreground, int background) {
  // White on black is curses' pair 0 (the default colours are never asked for): the colours
  // ncurses goes back to after every update, so that a refresh drawn in them, as the clock's
  // once a second, sends no colour changes before or after.
  if ((foreground & 15) == 7 && (background & 15) == 0) return 0;
  int index = (foreground & 15) * 16 + (background & 15);
  if (pairs_[index] == 0 && nextPair_ < COLOR_PAIRS) {
    bool bright = COLORS >= 16;
    auto colour = [bright](int pc) {
      return static_cast<short>(kCursesColour[pc & 7] + (bright && pc >= 8 ? 8 : 0));
    };
    init_pair(nextPair_, colour(foreground & 15), colour(background & 15));
    pairs_[index] = nextPair_++;
  }
  return pairs_[index];
}

void LinuxTerminal::drawCell(int row, int column) {
  const Cell& cell = cells_[row - 1][column - 1];
  attr_t attributes = A_NORMAL;
  short pair = 0;
  if (has_colors()) {
    pair = colourPair(cell.foreground, cell.background);
    if ((cell.foreground & 15) >= 8 && COLORS < 16) attributes |= A_BOLD;
  } else {
    if (cell.background != 0) attributes |= A_REVERSE;
    if ((cell.foreground & 15) >= 8) attributes |= A_BOLD;
  }
  if (cell.foreground & 16) attributes |= A_BLINK;
  wchar_t text[2] = {static_cast<wchar_t>(unicodeFromCp437(cell.character)), L'\0'};
  cchar_t shown;
  setcchar(&shown, text, attributes, pair, nullptr);
  // The bottom right cell is written without scrolling, as scrollok is off.
  mvadd_wch(row - 1, column - 1, &shown);
}

void LinuxTerminal::drawAll() {
  erase();
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) drawCell(r, c);
  shownStyle_ = -1;
  showCursor();
  refresh();
}

void LinuxTerminal::flush() {
  keepLargeEnough();
  move(cursorRow_ - 1, cursorColumn_ - 1);
  refresh();
}

void LinuxTerminal::showCursor() {
  move(cursorRow_ - 1, cursorColumn_ - 1);
  setVisibility(shape_ == CursorShape::Hidden ? 0 : shape_ == CursorShape::HalfBlock ? 2 : 1);
  if (shape_ != CursorShape::Hidden && cursorStyle(shape_) != shownStyle_) {
    shownStyle_ = cursorStyle(shape_);
    sendCursorStyle(shownStyle_);
  }
}

void LinuxTerminal::setVisibility(int visibility) {
  if (visibility == visibility_) return;
  // The "very visible" sequence of some terminals only changes the blinking (cvvis of tmux
  // and screen) and does not show a hidden cursor: it is first shown the normal way.
  if (visibility == 2 && visibility_ != 1) curs_set(1);
  curs_set(visibility);
  visibility_ = visibility;
}

bool LinuxTerminal::handleResize() {
  if (!resized && !continued) return false;
  if (continued) {
    // Going on after a stop: as ncurses does after Ctrl+Z, the terminal is given the
    // program's screen again (its alternate screen, keypad and modes) and repainted whole.
    continued = 0;
    endwin();
    refresh();
    keypad(stdscr, TRUE);  // at once, not at the next read: the keypad's keys as before
    visibility_ = -1;
  }
  resized = 0;
  char drain[64];
  while (read(resizePipe[0], drain, sizeof drain) > 0) {
  }
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  return true;
}

void LinuxTerminal::keepLargeEnough() {
  if (!handleResize()) return;
  while (LINES < kRows || COLS < kColumns) {
    // Short enough for a narrow terminal, the essential first.
    std::string message = "Terminale " + std::to_string(COLS) + "x" + std::to_string(LINES) +
                          ": ingrandirlo a 80x25 o Ctrl+C per uscire";
    erase();
    attrset(A_NORMAL);
    mvaddnstr(0, 0, message.c_str(), COLS);
    setVisibility(0);
    refresh();
    sleepForInput(kNoDeadline);
    // Keys typed meanwhile stay queued, but Ctrl+C ends the program as an interrupt would:
    // with the keys raw, nothing else lets the user out of this wait.
    std::size_t before = queue_.size();
    readInput();
    for (std::size_t i = before; i < queue_.size(); ++i)
      if (queue_[i].charCode == key::kCtrlC) raise(SIGINT);
    handleResize();
  }
  drawAll();
}

void LinuxTerminal::putCell(int row, int column, std::uint8_t character, int foreground,
                            int background) {
  cells_[row - 1][column - 1] =
      Cell{character, static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
  keepLargeEnough();
  drawCell(row, column);
  showCursor();
}

void LinuxTerminal::scrollArea(int foreground, int background) {
  for (int r = 0; r + 1 < kRows - 1; ++r) cells_[r] = cells_[r + 1];
  for (auto& cell : cells_[kRows - 2])
    cell = Cell{' ', static_cast<std::uint8_t>(foreground), static_cast<std::uint8_t>(background)};
  keepLargeEnough();
  for (int r = 1; r < kRows; ++r)
    for (int c = 1; c <= kColumns; ++c) drawCell(r, c);
  showCursor();
}

void LinuxTerminal::placeCursor(int row, int column) {
  cursorRow_ = row;
  cursorColumn_ = column;
  keepLargeEnough();
  showCursor();
}

void LinuxTerminal::setCursorShape(CursorShape shape) {
  if (shape == shape_) return;
  shape_ = shape;
  keepLargeEnough();
  showCursor();
}

void LinuxTerminal::ringBell() { beep(); }

int LinuxTerminal::inputDescriptor() const { return STDIN_FILENO; }

bool LinuxTerminal::keyWaiting(const std::function<bool(const KeyPress&)>& which) {
  readInput();
  for (const KeyPress& key : queue_)
    if (which(key)) return true;
  return false;
}

void LinuxTerminal::readInput() {
  // Bytes, not get_wch's characters: get_wch loses the bytes after one that is no UTF-8.
  int value;
  while ((value = getch()) != ERR) {
    if (value == KEY_RESIZE) continue;  // the pipe tells us
    std::optional<KeyPress> key;
    if (value > 0xFF) {
      key = decodeKey(KeyReport{true, static_cast<std::uint32_t>(value)});
    } else if (auto character = utf8_.feed(static_cast<std::uint8_t>(value))) {
      key = decodeKey(KeyReport{false, static_cast<std::uint32_t>(*character)});
    }
    if (key) {
      queue_.push_back(*key);
      arrivals_.push_back(clock_.now());
    }
  }
}

bool LinuxTerminal::sleepForInput(Cycles deadline) {
  int timeout = -1;
  if (deadline != kNoDeadline) {
    Cycles left = deadline - clock_.now();
    if (left < 0) left = 0;                               // a look without sleeping
    constexpr Cycles kLongest = 3600 * kCyclesPerSecond;  // callers loop on their deadline
    if (left > kLongest) left = kLongest;
    timeout = static_cast<int>((left * 1000 + kCyclesPerSecond - 1) / kCyclesPerSecond);
  }
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {resizePipe[0], POLLIN, 0}};
  const int ready = poll(fds, 2, timeout);
  if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    // The terminal is gone: end as when it hangs up.
    raise(SIGHUP);
  }
  return ready != 0;
}

bool LinuxTerminal::waitUntilQueued(std::size_t count, Cycles deadline) {
  // ncurses holds nothing once a read came back empty, and every read goes on until it does:
  // what there is to read is in the terminal, where the poll sees it. So the wait reads only
  // after a poll that saw something, and the once-a-second wake-up of the clock reads
  // nothing; a deadline already past is one look without sleeping.
  for (;;) {
    keepLargeEnough();
    if (queue_.size() >= count) return true;
    if (sleepForInput(deadline)) {
      readInput();
    } else if (clock_.now() >= deadline) {
      return false;
    }
  }
}

std::optional<KeyPress> LinuxTerminal::takeKey() {
  if (queue_.empty()) readInput();
  if (queue_.empty()) return std::nullopt;
  KeyPress key = queue_.front();
  queue_.pop_front();
  lastTakenArrival_ = arrivals_.front();
  arrivals_.pop_front();
  return key;
}

bool LinuxTerminal::waitForKey(Cycles deadline) { return waitUntilQueued(1, deadline); }

bool LinuxTerminal::waitForNewKey(Cycles deadline) {
  readInput();  // what was typed before the call is already waiting
  return waitUntilQueued(queue_.size() + 1, deadline);
}

void LinuxTerminal::discardWaiting() {
  flushinp();
  readInput();
  queue_.clear();
  arrivals_.clear();
}
