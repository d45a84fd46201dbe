#pragma once

// Test help: a program run in a real terminal, the pane of a private tmux server.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The text quoted for sh.
inline std::string shellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command and returns what it printed.
inline std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    pclose(pipe);
  }
  return output;
}

// A detached tmux session of its own server (no configuration file) running one shell
// command in a pane of the given size, with TERM=tmux-256color. The pane closes when the
// command ends: to look at the screen afterwards, end the command with a marker line and a
// long sleep. The server (and with it the command) is killed on destruction.
class TmuxSession {
 public:
  TmuxSession(const std::string& command, int columns = 80, int rows = 25)
      : server_("dovivod2-test-" + std::to_string(getpid()) + "-" + std::to_string(++count())) {
    // window-size manual (for resize) only once the session is there: before, it brings the
    // server down.
    tmux(
        "set -g default-terminal tmux-256color \\; "
        "new-session -d -s t -x " +
        std::to_string(columns) + " -y " + std::to_string(rows) + " " + shellQuoted(command) +
        " \\; set -g window-size manual");
  }
  ~TmuxSession() {
    std::string socket = paneFormat("#{socket_path}");
    tmux("kill-server");
    // tmux leaves the socket behind.
    if (socket.find(server_) != std::string::npos) unlink(socket.c_str());
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Runs a tmux command on this server and returns its output.
  std::string tmux(const std::string& arguments) {
    return commandOutput("env -u TMUX tmux -L " + server_ + " -f /dev/null " + arguments + " 2>&1");
  }

  // The pane's lines as shown, trailing blanks removed.
  std::vector<std::string> lines() {
    std::istringstream text(tmux("capture-pane -p -t =t:"));
    std::vector<std::string> result;
    for (std::string line; std::getline(text, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      result.push_back(line);
    }
    return result;
  }
  std::string screen() {
    std::string all;
    for (const auto& line : lines()) all += line + "\n";
    return all;
  }
  bool showsLine(std::string_view wanted) {
    for (const auto& line : lines())
      if (line == wanted) return true;
    return false;
  }

  // Waits up to `seconds` until the screen has a line equal to `wanted`.
  bool waitForLine(std::string_view wanted, double seconds = 10) {
    return waitUntil([&] { return showsLine(wanted); }, seconds);
  }
  // Waits up to `seconds` until the screen contains `wanted` anywhere.
  bool waitForText(std::string_view wanted, double seconds = 10) {
    return waitUntil([&] { return screen().find(wanted) != std::string::npos; }, seconds);
  }

  // Keys by tmux's names (Enter, Escape, C-c, Up, F1, à ...), one send-keys each.
  void sendKey(const std::string& key) { tmux("send-keys -t =t: " + shellQuoted(key)); }
  void resize(int columns, int rows) {
    tmux("resize-window -t =t: -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // A format of the pane, such as #{alternate_on} or #{cursor_flag}.
  std::string paneFormat(const std::string& format) {
    std::string value = tmux("display -p -t =t: " + shellQuoted(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  template <class Condition>
  static bool waitUntil(Condition condition, double seconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

 private:
  static int& count() {
    static int n = 0;
    return n;
  }
  std::string server_;
};
