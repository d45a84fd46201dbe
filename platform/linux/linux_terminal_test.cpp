#include "platform/linux/linux_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/linux/linux_clock.h"
#include "testing/scratch_folder.h"
#include "testing/tmux_session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kChildVariable = "DOVIVOD2_TERMINAL_CHILD";
constexpr const char* kEnded = "--- ended";

void show(LinuxTerminal& terminal, int row, std::string_view text, int foreground = 7,
          int background = 0) {
  for (std::size_t i = 0; i < text.size() && i < 80; ++i)
    terminal.putCell(row, static_cast<int>(i) + 1, static_cast<std::uint8_t>(text[i]), foreground,
                     background);
  for (std::size_t i = text.size(); i < 40; ++i)
    terminal.putCell(row, static_cast<int>(i) + 1, ' ', foreground, background);
  terminal.flush();
}

// The programs the tests below run in a terminal: this test binary with only one child test.
// This one shows every key press it takes until "q".
TEST(LinuxTerminalChild, DISABLED_ShowKeys) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by LinuxTerminalInTmux";
  LinuxClock clock;
  LinuxTerminal terminal(clock);
  // "à", "è", a control code's glyph and a block, in code page 437
  show(terminal, 1, "child " + std::to_string(getpid()) + " \x85\x8A\x01\xDB");
  show(terminal, 2, "reverse", 0, 7);
  bool early = terminal.waitForKey(clock.now() + kCyclesPerSecond / 20);
  show(terminal, 3, early ? "key before ready" : "ready");
  // The first key, and what comes with it, is typed ahead and dropped.
  terminal.waitForKey(kNoDeadline);
  clock.sleepUntil(clock.now() + kCyclesPerSecond / 5);
  terminal.discardWaiting();
  show(terminal, 3, terminal.takeKey() ? "not discarded" : "discarded");
  for (int n = 1;; ++n) {
    terminal.waitForKey(kNoDeadline);
    auto key = terminal.takeKey();
    if (!key) {
      show(terminal, 4, "woke with no key");
      continue;
    }
    show(terminal, 4,
         "key " + std::to_string(n) + ": " + std::to_string(key->charCode) + "/" +
             std::to_string(key->scanCode));
    if (key->charCode == 'q') break;
  }
}

// The program of the test of the waits: each key is typed while the program is busy
// elsewhere after a wait that ran to its deadline, as the clock's update between two waits.
TEST(LinuxTerminalChild, DISABLED_BusyBetweenWaits) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by LinuxTerminalInTmux";
  LinuxClock clock;
  LinuxTerminal terminal(clock);
  show(terminal, 1, "child " + std::to_string(getpid()));
  auto busyAfterAWait = [&](const char* prompt) {
    const bool early = terminal.waitForKey(clock.now() + kCyclesPerSecond / 10);
    show(terminal, 2, early ? "key before the prompt" : prompt);
    clock.sleepUntil(clock.now() + 2 * kCyclesPerSecond);
  };
  busyAfterAWait("type one");
  // A wait whose deadline has passed looks without sleeping.
  show(terminal, 3,
       terminal.waitForKey(clock.now()) ? "past deadline: a key" : "past deadline: none");
  const bool taken = terminal.takeKey().has_value();
  busyAfterAWait("type another");
  const Cycles start = clock.now();
  const bool woke = terminal.waitForKey(start + 30 * kCyclesPerSecond);
  const bool atOnce = woke && clock.now() - start < kCyclesPerSecond / 2;
  show(terminal, 4, taken && atOnce && terminal.takeKey() ? "the next wait: at once" : "late");
  terminal.waitForKey(kNoDeadline);
}

std::string selfPath() {
  char path[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

struct ChildRun {
  explicit ChildRun(int columns = 80, int rows = 25, const char* child = "DISABLED_ShowKeys")
      : tmux(std::string(kChildVariable) + "=1 " + shellQuoted(selfPath()) +
                 " --gtest_also_run_disabled_tests --gtest_filter=LinuxTerminalChild." + child +
                 "; echo $? > " + shellQuoted(directory + "/status") + "; stty -a > " +
                 shellQuoted(directory + "/stty") + "; echo " + kEnded + "; exec sleep 600",
             columns, rows) {}
  std::string file(const char* name) {
    std::ifstream in(directory + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The child's process id, from its first row.
  std::string pid() {
    for (const auto& line : tmux.lines())
      if (line.rfind("child ", 0) == 0) return line.substr(6, line.find(' ', 6) - 6);
    return "";
  }
  ScratchFolder scratch{"child"};
  std::string directory = scratch.folder().string();
  TmuxSession tmux;
};

TEST(LinuxTerminalInTmux, KeysArriveAsPcKeyPresses) {
  ChildRun run;
  ASSERT_TRUE(run.tmux.waitForLine("ready")) << run.tmux.screen();
  EXPECT_TRUE(run.tmux.showsLine("child " + run.pid() + " àè☺█")) << run.tmux.screen();
  run.tmux.tmux("send-keys -t =t: a b c Up");
  ASSERT_TRUE(run.tmux.waitForLine("discarded")) << run.tmux.screen();

  struct Case {
    const char* tmuxKey;
    const char* shown;
  };
  const Case cases[] = {
      {"Enter", "13/28"},  {"Escape", "27/1"},   {"à", "133/0"},     {"è", "138/0"},
      {"C-c", "3/46"},     {"C-s", "19/31"},     {"C-\\", "28/43"},  {"C-]", "29/27"},
      {"C-j", "10/36"},    {"Tab", "9/15"},      {"BTab", "0/15"},   {"BSpace", "8/14"},
      {"C-h", "8/14"},     {"Up", "0/72"},       {"Down", "0/80"},   {"Left", "0/75"},
      {"Right", "0/77"},   {"Home", "0/71"},     {"End", "0/79"},    {"PPage", "0/73"},
      {"NPage", "0/81"},   {"IC", "0/82"},       {"DC", "0/83"},     {"F1", "0/59"},
      {"F10", "0/68"},     {"F12", "0/134"},     {"S-F1", "0/84"},   {"C-F2", "0/95"},
      {"C-Left", "0/115"}, {"C-Right", "0/116"}, {"C-End", "0/117"}, {"C-NPage", "0/118"},
      {"C-Home", "0/119"}, {"M-x", "0/45"},      {"n", "110/49"},    {"M", "77/50"},
  };
  int n = 0;
  for (const auto& c : cases) {
    run.tmux.sendKey(c.tmuxKey);
    std::string expected = "key " + std::to_string(++n) + ": " + c.shown;
    EXPECT_TRUE(run.tmux.waitForLine(expected, 5)) << c.tmuxKey << "\n" << run.tmux.screen();
  }
  run.tmux.sendKey("q");
  EXPECT_TRUE(run.tmux.waitForLine(kEnded)) << run.tmux.screen();
  EXPECT_EQ(run.file("status"), "0\n");
}

// The cells show in their own colours, the normal white on black too, not in the terminal's
// own foreground and background.
TEST(LinuxTerminalInTmux, CellsShowInTheirColoursNotTheTerminals) {
  ChildRun run;
  ASSERT_TRUE(run.tmux.waitForLine("ready")) << run.tmux.screen();
  const std::string shown = run.tmux.tmux("capture-pane -p -e -t =t:");
  EXPECT_NE(shown.find("\x1b[37m\x1b[40mchild "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\x1b[30m\x1b[47mreverse"), std::string::npos) << shown;
  run.tmux.sendKey("q");
  ASSERT_TRUE(run.tmux.waitForLine("discarded")) << run.tmux.screen();
  run.tmux.sendKey("q");
  EXPECT_TRUE(run.tmux.waitForLine(kEnded)) << run.tmux.screen();
}

// After every way out the terminal is as before: the shell's screen, the cursor shown,
// the line discipline's modes; the last screen stays readable.
TEST(LinuxTerminalInTmux, GivesTheTerminalBackOnEveryWayOut) {
  struct Case {
    const char* how;  // "q" typed, or the name of the signal sent
    int signal;
    const char* status;
  };
  // Every signal that ends a program by default ends it with status 128 + N.
  const Case cases[] = {
      {"q", 0, "0\n"},
      {"TERM", SIGTERM, "143\n"},
      {"INT", SIGINT, "130\n"},
      {"HUP", SIGHUP, "129\n"},
      {"SEGV", SIGSEGV, "139\n"},
      {"ABRT", SIGABRT, "134\n"},
      {"BUS", SIGBUS, "135\n"},
      {"QUIT", SIGQUIT, "131\n"},
      {"USR1", SIGUSR1, "138\n"},
      {"USR2", SIGUSR2, "140\n"},
      {"ALRM", SIGALRM, "142\n"},
      {"STKFLT", SIGSTKFLT, "144\n"},
      {"XCPU", SIGXCPU, "152\n"},
      {"VTALRM", SIGVTALRM, "154\n"},
      {"PROF", SIGPROF, "155\n"},
      {"IO", SIGIO, "157\n"},
      {"PWR", SIGPWR, "158\n"},
      {"RTMIN", SIGRTMIN, nullptr},  // numbered by the C library
      {"RTMAX", SIGRTMAX, nullptr},
  };
  for (const auto& c : cases) {
    ChildRun run;
    ASSERT_TRUE(run.tmux.waitForLine("ready")) << c.how << "\n" << run.tmux.screen();
    run.tmux.sendKey("x");  // typed ahead, dropped
    ASSERT_TRUE(run.tmux.waitForLine("discarded")) << c.how;
    std::string pid = run.pid();
    ASSERT_FALSE(pid.empty()) << run.tmux.screen();
    EXPECT_EQ(run.tmux.paneFormat("#{alternate_on} #{cursor_flag}"), "1 1") << c.how;
    if (c.signal == 0) {
      run.tmux.sendKey("q");
    } else {
      ASSERT_EQ(::kill(std::stoi(pid), c.signal), 0) << c.how;
    }
    ASSERT_TRUE(run.tmux.waitForLine(kEnded)) << c.how << "\n" << run.tmux.screen();
    EXPECT_EQ(run.file("status"),
              c.status != nullptr ? c.status : std::to_string(128 + c.signal) + "\n")
        << c.how;
    EXPECT_EQ(run.tmux.paneFormat("#{alternate_on} #{cursor_flag}"), "0 1") << c.how;
    std::string modes = " " + run.file("stty");
    for (char& ch : modes) ch = ch == '\n' ? ' ' : ch;
    for (const char* mode : {" icanon", " echo ", " isig", " icrnl", " opost"})
      EXPECT_NE(modes.find(mode), std::string::npos) << c.how << ": " << mode << "\n" << modes;
    // The last screen, printed on the shell's screen.
    EXPECT_TRUE(run.tmux.showsLine("child " + pid + " àè☺█")) << c.how << run.tmux.screen();
    EXPECT_TRUE(run.tmux.showsLine("discarded")) << c.how << "\n" << run.tmux.screen();
    // with its reverse cells marked as they were
    std::string marked = run.tmux.tmux("capture-pane -p -e -t =t:");
    EXPECT_NE(marked.find("\x1b[7mreverse"), std::string::npos) << c.how << "\n" << marked;
  }
}

// SIGSTOP cannot be caught: the shell then gives the terminal its own modes (cooked,
// echoing) and writes on it. On SIGCONT the program's modes are back and its screen is
// drawn again, as after Ctrl+Z, and the keys go on arriving raw.
TEST(LinuxTerminalInTmux, GoingOnAfterAStopTakesTheTerminalBack) {
  ChildRun run;
  ASSERT_TRUE(run.tmux.waitForLine("ready")) << run.tmux.screen();
  run.tmux.sendKey("x");
  ASSERT_TRUE(run.tmux.waitForLine("discarded")) << run.tmux.screen();
  const std::string pid = run.pid();
  ASSERT_FALSE(pid.empty()) << run.tmux.screen();
  const std::string tty = run.tmux.paneFormat("#{pane_tty}");
  auto modes = [&] { return " " + commandOutput("stty -F " + shellQuoted(tty) + " -a") + " "; };
  const std::string raw = modes();
  ASSERT_NE(raw.find(" -icanon"), std::string::npos) << raw;
  ASSERT_EQ(::kill(std::stoi(pid), SIGSTOP), 0);
  commandOutput("stty -F " + shellQuoted(tty) +
                " sane; printf '\\033[2J\\033[H[1]+  Stopped\\n' > " + shellQuoted(tty));
  ASSERT_TRUE(run.tmux.waitForLine("[1]+  Stopped")) << run.tmux.screen();
  ASSERT_NE(modes().find(" icanon"), std::string::npos);
  ASSERT_EQ(::kill(std::stoi(pid), SIGCONT), 0);
  EXPECT_TRUE(run.tmux.waitForLine("discarded", 5)) << run.tmux.screen();
  EXPECT_FALSE(run.tmux.showsLine("[1]+  Stopped")) << run.tmux.screen();
  EXPECT_TRUE(run.tmux.showsLine("child " + pid + " àè☺█")) << run.tmux.screen();
  EXPECT_TRUE(TmuxSession::waitUntil([&] { return modes() == raw; }, 5)) << modes();
  // The keypad's keys too are the program's again, before any key comes.
  EXPECT_EQ(run.tmux.paneFormat("#{keypad_cursor_flag} #{keypad_flag}"), "1 1");
  run.tmux.sendKey("Up");
  EXPECT_TRUE(run.tmux.waitForLine("key 1: 0/72", 5)) << run.tmux.screen();
  run.tmux.sendKey("q");
  EXPECT_TRUE(run.tmux.waitForLine(kEnded)) << run.tmux.screen();
  EXPECT_EQ(run.file("status"), "0\n");
}

// A key typed while the program does something else between two waits (the clock drawn
// after a wait that ran out) wakes the next wait at once, and a wait already past its deadline
// still sees it.
TEST(LinuxTerminalInTmux, KeysTypedBetweenWaitsWakeTheNextWait) {
  ChildRun run(80, 25, "DISABLED_BusyBetweenWaits");
  ASSERT_TRUE(run.tmux.waitForLine("type one")) << run.tmux.screen();
  run.tmux.sendKey("a");
  EXPECT_TRUE(run.tmux.waitForLine("past deadline: a key", 5)) << run.tmux.screen();
  ASSERT_TRUE(run.tmux.waitForLine("type another", 5)) << run.tmux.screen();
  run.tmux.sendKey("b");
  EXPECT_TRUE(run.tmux.waitForLine("the next wait: at once", 5)) << run.tmux.screen();
  run.tmux.sendKey("q");
  EXPECT_TRUE(run.tmux.waitForLine(kEnded)) << run.tmux.screen();
  EXPECT_EQ(run.file("status"), "0\n");
}

// A byte that is no UTF-8 (a Latin-1 terminal's, a line noise's) is dropped alone: the keys
// typed with it in one burst arrive.
TEST(LinuxTerminalInTmux, ABadByteInABurstIsDroppedAlone) {
  ChildRun run;
  ASSERT_TRUE(run.tmux.waitForLine("ready")) << run.tmux.screen();
  run.tmux.sendKey("x");
  ASSERT_TRUE(run.tmux.waitForLine("discarded")) << run.tmux.screen();
  run.tmux.tmux("send-keys -t =t: -H 41 ff 42 43");  // A, a bad byte, B, C
  EXPECT_TRUE(run.tmux.waitForLine("key 3: 67/46", 5)) << run.tmux.screen();
  run.tmux.tmux("send-keys -t =t: -H c3 a0 e0 44");  // a valid "à", a cut-short lead, D
  EXPECT_TRUE(run.tmux.waitForLine("key 5: 68/32", 5)) << run.tmux.screen();
  run.tmux.sendKey("q");
  EXPECT_TRUE(run.tmux.waitForLine(kEnded)) << run.tmux.screen();
}

TEST(LinuxTerminalInTmux, WaitsWhileTheTerminalIsTooSmall) {
  ChildRun run(60, 20);
  ASSERT_TRUE(run.tmux.waitForLine("Terminale 60x20: ingrandirlo a 80x25 o Ctrl+C per uscire"))
      << run.tmux.screen();
  run.tmux.resize(100, 30);
  ASSERT_TRUE(run.tmux.waitForLine("ready")) << run.tmux.screen();
  run.tmux.sendKey("x");
  ASSERT_TRUE(run.tmux.waitForLine("discarded"));
  run.tmux.resize(80, 24);
  ASSERT_TRUE(run.tmux.waitForLine("Terminale 80x24: ingrandirlo a 80x25 o Ctrl+C per uscire"))
      << run.tmux.screen();
  run.tmux.sendKey("k");  // typed while too small: kept
  run.tmux.resize(80, 25);
  ASSERT_TRUE(run.tmux.waitForLine("key 1: 107/37")) << run.tmux.screen();
  EXPECT_TRUE(run.tmux.showsLine("reverse"));  // the whole screen drawn again

  // Ctrl+C is the way out while waiting.
  run.tmux.resize(70, 25);
  ASSERT_TRUE(run.tmux.waitForLine("Terminale 70x25: ingrandirlo a 80x25 o Ctrl+C per uscire"))
      << run.tmux.screen();
  run.tmux.sendKey("C-c");
  ASSERT_TRUE(run.tmux.waitForLine(kEnded)) << run.tmux.screen();
  EXPECT_EQ(run.file("status"), "130\n");
}

TEST(LinuxTerminal, RefusesWithoutATerminal) {
  int saved = dup(STDIN_FILENO);
  int null = open("/dev/null", O_RDONLY);
  ASSERT_GE(null, 0);
  dup2(null, STDIN_FILENO);
  close(null);
  LinuxClock clock;
  try {
    LinuxTerminal terminal(clock);
    ADD_FAILURE() << "set up a terminal on /dev/null";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("terminal"), std::string::npos) << e.what();
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
