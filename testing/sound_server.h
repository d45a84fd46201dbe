#pragma once

// Test help: a private, headless sound server (PulseAudio or PipeWire) with a null sink of
// 48 kHz mono whose monitor is recorded, run by testing/sound_server.sh in a scratch folder.
// The server is stopped by its process ids when the object goes.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/scratch_folder.h"

class PrivateSoundServer {
 public:
  enum class Kind { kPulse, kPipeWire };
  static constexpr unsigned kRate = 48000;

  explicit PrivateSoundServer(Kind kind) : kind_(kind), folder_("sound-server") {
    const std::string output = run("start " + std::string(name()) + " " + folder_.path("server"));
    if (status_ == 77) {
      skipReason_ = output;
    } else if (status_ != 0) {
      problem_ = "the " + std::string(name()) + " server did not start: " + output;
    } else {
      std::istringstream lines(folder_.read("server/env"));
      for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos)
          environment_.emplace_back(line.substr(0, equals), line.substr(equals + 1));
      }
    }
    while (!skipReason_.empty() && skipReason_.back() == '\n') skipReason_.pop_back();
  }
  ~PrivateSoundServer() {
    stopRecording();
    run("stop " + folder_.path("server"));
  }
  PrivateSoundServer(const PrivateSoundServer&) = delete;
  PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

  // Why the server cannot run here (not installed), or empty.
  const std::string& skipReason() const { return skipReason_; }
  // What went wrong starting an installed server, or empty.
  const std::string& problem() const { return problem_; }
  const char* name() const { return kind_ == Kind::kPulse ? "pulse" : "pipewire"; }
  // The ALSA device that plays to the server.
  std::string alsaDevice() const { return name(); }
  // "env VAR=value ..." for a shell command line that runs a client of the server.
  std::string shellEnvironment() const {
    std::string text = "env";
    for (const auto& [variable, value] : environment_) text += " " + variable + "='" + value + "'";
    return text;
  }
  // Makes this process a client of the server (for ALSA opened after this call).
  void becomeClient() const {
    for (const auto& [variable, value] : environment_) setenv(variable.c_str(), value.c_str(), 1);
  }
  const std::filesystem::path& folder() const { return folder_.folder(); }

  // How long a latency the recorder asks for. A short one makes PulseAudio's sink run at
  // it; at the server's default the sink keeps the long latency of a desktop's where no
  // client asks for less (PipeWire's recorder always takes the default).
  enum class Latency { kShort, kServerDefault };
  // Starts the recorder of the sink's monitor. Each chunk that arrives is timed, so that a
  // recorded frame can be set against the steady clock (timeOfFrame).
  void startRecording(Latency latency = Latency::kShort) {
    const std::string mode = latency == Latency::kShort ? "short" : "long";
    recorder_ = popen((script() + " record " + folder_.path("server") + " - " + mode).c_str(), "r");
    reader_ = std::thread([this] {
      char buffer[4096];
      std::size_t got;
      while ((got = std::fread(buffer, 1, sizeof buffer, recorder_)) > 0) {
        const double now = steadySeconds();
        std::lock_guard lock(mutex_);
        bytes_.insert(bytes_.end(), buffer, buffer + got);
        // A chunk arrives at the latest when its last frame was recorded: the earliest
        // arrival against its frame count gives the recording's start.
        const double start = now - static_cast<double>(bytes_.size() / 2) / kRate;
        if (start < startSeconds_) startSeconds_ = start;
      }
    });
  }
  // Stops the recorder and returns what it recorded (16-bit mono samples).
  std::vector<std::int16_t> stopRecording() {
    if (recorder_ == nullptr) return {};
    run("stop-recorder " + folder_.path("server"));
    reader_.join();
    pclose(recorder_);
    recorder_ = nullptr;
    std::vector<std::int16_t> samples(bytes_.size() / 2);
    std::memcpy(samples.data(), bytes_.data(), samples.size() * 2);
    return samples;
  }
  // The steady-clock time (steadySeconds) at which frame `frame` of the recording was
  // recorded, within the recorder's chunk latency.
  double timeOfFrame(std::int64_t frame) const {
    return startSeconds_ + static_cast<double>(frame) / kRate;
  }
  static double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  // Kills the server at once (SIGKILL), as a crash would.
  void kill() { run("kill " + folder_.path("server")); }
  // Stops the server's processes (SIGSTOP) as a hung server, and lets them go on; a server
  // still frozen at the end is let go on before it is stopped.
  void freeze() { run("freeze " + folder_.path("server")); }
  void thaw() { run("thaw " + folder_.path("server")); }
  // Kills the server and starts a new one in its place (same socket, same sink); false
  // when it did not come up.
  bool restart() {
    stopRecording();
    kill();
    run("start " + std::string(name()) + " " + folder_.path("server"));
    return status_ == 0;
  }

 private:
  static std::string script() { return std::string(DOVIVOD2_TESTING_DIR) + "/sound_server.sh"; }
  std::string run(const std::string& arguments) {
    std::string output;
    if (FILE* pipe = popen((script() + " " + arguments + " 2>&1").c_str(), "r")) {
      char buffer[512];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
      const int status = pclose(pipe);
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return output;
  }

  Kind kind_;
  ScratchFolder folder_;
  std::string skipReason_;
  std::string problem_;
  int status_ = -1;
  std::vector<std::pair<std::string, std::string>> environment_;
  FILE* recorder_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<char> bytes_;
  double startSeconds_ = 1e300;
};

// The server's name where GoogleTest prints a test's parameter, instead of its bytes.
inline void PrintTo(PrivateSoundServer::Kind kind, std::ostream* out) {
  *out << (kind == PrivateSoundServer::Kind::kPulse ? "pulse" : "pipewire");
}

// Every core of the machine kept busy by a spinning child process, while the object lives.
class BusyCores {
 public:
  explicit BusyCores(bool on) {
    if (!on) return;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cores; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        // Never outlives the test, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        alarm(600);
        volatile unsigned long spins = 0;
        while (true) spins = spins + 1;
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~BusyCores() {
    for (pid_t child : children_) ::kill(child, SIGKILL);
    for (pid_t child : children_) waitpid(child, nullptr, 0);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

 private:
  std::vector<pid_t> children_;
};
