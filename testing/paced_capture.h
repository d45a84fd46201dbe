#pragma once

// Test help: the real ALSA output captured on a machine with no sound card.

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "testing/scratch_folder.h"

// Makes ALSA's "default" a file device that writes into a named pipe, and drains the pipe at
// the pace of a sound card, so that the real output can be captured with no sound card.
class PacedCapture {
 public:
  explicit PacedCapture(unsigned rate) : rate_(rate) {
    const std::filesystem::path fifo = dir_ / "capture.fifo";
    mkfifo(fifo.c_str(), 0600);
    fd_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    // A small pipe, so that the writer is held to the reader's pace.
    fcntl(fd_, F_SETPIPE_SZ, 4096);
    std::ofstream(dir_ / "alsa.conf") << "pcm.!default { type file; slave.pcm { type null } file \""
                                      << fifo.string() << "\" format \"raw\" }\n";
    // The configuration is read at the first open; drop any read before.
    snd_config_update_free_global();
    setenv("ALSA_CONFIG_PATH", (dir_ / "alsa.conf").c_str(), 1);
    reader_ = std::thread([this] { drain(); });
  }
  ~PacedCapture() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    close(fd_);
    unsetenv("ALSA_CONFIG_PATH");
    snd_config_update_free_global();
  }

  // The samples written, once the device has been closed.
  std::vector<std::int16_t> samples() {
    reader_.join();
    std::vector<std::int16_t> out(bytes_.size() / 2);
    std::memcpy(out.data(), bytes_.data(), out.size() * 2);
    return out;
  }
  std::size_t bytesSoFar() const { return received_; }
  // Bytes written into the pipe and not yet drained.
  std::size_t bytesInPipe() const {
    int n = 0;
    ioctl(fd_, FIONREAD, &n);
    return static_cast<std::size_t>(n);
  }
  const std::filesystem::path& dir() const { return scratch_.folder(); }

 private:
  void drain() {
    using Clock = std::chrono::steady_clock;
    const double bytesPerSecond = rate_ * 2.0;
    // Paced against a deadline that restarts from now after a pause, as a sound card that
    // was stopped plays on from where it is, not at speed to make up for the pause. While
    // sound flows the deadline keeps its own pace: a reader woken late (every core busy)
    // drains what it owes at once, as a card's clock never falls behind the wall clock.
    Clock::time_point due = Clock::now();
    bool flowing = false;
    char buffer[4096];
    for (;;) {
      if (stop_) return;
      const Clock::time_point now = Clock::now();
      if (now < due) {
        std::this_thread::sleep_for(
            std::min<Clock::duration>(due - now, std::chrono::milliseconds(1)));
        continue;
      }
      // A tenth of a period at a time, so that the pace stays even.
      ssize_t got = read(fd_, buffer, std::min<std::size_t>(sizeof buffer, rate_ / 500 * 2));
      if (got > 0) {
        bytes_.insert(bytes_.end(), buffer, buffer + got);
        received_ = bytes_.size();
        due = (flowing ? due : now) +
              std::chrono::duration_cast<Clock::duration>(
                  std::chrono::duration<double>(static_cast<double>(got) / bytesPerSecond));
        flowing = true;
      } else if (got == 0 && !bytes_.empty()) {
        return;  // the writer closed the device
      } else {
        flowing = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  unsigned rate_;
  ScratchFolder scratch_{"capture"};
  const std::filesystem::path& dir_ = scratch_.folder();
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> received_{0};
  std::vector<char> bytes_;
  std::thread reader_;
};
