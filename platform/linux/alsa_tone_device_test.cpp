#include "platform/linux/alsa_tone_device.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "morse/keyer.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/sound.h"
#include "platform/sim/sim_platform.h"
#include "testing/sample_stretches.h"
#include "testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Makes ALSA's "default" a file device that writes into a named pipe, and drains the pipe at
// the pace of a sound card, so that the real output can be captured with no sound card.
class PacedCapture {
 public:
  explicit PacedCapture(unsigned rate) : rate_(rate) {
    const fs::path fifo = dir_ / "capture.fifo";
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
  const fs::path& dir() const { return scratch_.folder(); }

 private:
  void drain() {
    using Clock = std::chrono::steady_clock;
    const double bytesPerSecond = rate_ * 2.0;
    Clock::time_point start{};
    char buffer[4096];
    for (;;) {
      if (stop_) return;
      std::size_t allowed = sizeof buffer;
      if (!bytes_.empty()) {
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        double due = elapsed * bytesPerSecond - static_cast<double>(bytes_.size());
        allowed = static_cast<std::size_t>(std::clamp(due, 0.0, double(sizeof buffer)));
      }
      if (allowed < 2) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      ssize_t got = read(fd_, buffer, allowed & ~std::size_t{1});
      if (got > 0) {
        if (bytes_.empty()) start = Clock::now();
        bytes_.insert(bytes_.end(), buffer, buffer + got);
        received_ = bytes_.size();
      } else if (got == 0 && !bytes_.empty()) {
        return;  // the writer closed the device
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
  }

  unsigned rate_;
  ScratchFolder scratch_{"capture"};
  const fs::path& dir_ = scratch_.folder();
  int fd_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> received_{0};
  std::vector<char> bytes_;
  std::thread reader_;
};

// What the keyer queues for a callsign, in (frequency, steps), taken from the simulation.
std::vector<SilentToneDevice::Sound> sendingOf(std::string_view callsign, float dotTicks) {
  SimPlatform sim;
  MorseTable table;
  table.load();
  ToneOutput tones{sim.tones, sim.screen};
  Keyer{table, tones}.sendCallsign(callsign, 750, dotTicks);
  return sim.tones.log();
}

// The stretches that sounds played back to back make at `rate`, each boundary on the sample
// nearest its exact place; the closing silence is left out.
std::vector<Stretch> expectedStretches(const std::vector<SilentToneDevice::Sound>& sounds,
                                       unsigned rate) {
  std::vector<Stretch> out;
  std::int64_t steps = 0;
  std::int64_t frame = 0;
  for (const auto& s : sounds) {
    steps += s.steps;
    auto end = static_cast<std::int64_t>(
        std::llround(static_cast<double>(steps) * kCyclesPerStep * rate / kCyclesPerSecond));
    bool sound = s.frequency != 0 && s.frequency != kSilence;
    if (out.empty() || out.back().sound != sound) out.push_back({sound, 0});
    out.back().length += end - frame;
    frame = end;
  }
  if (!out.empty() && !out.back().sound) out.pop_back();
  return out;
}

// The captured stretches from the first sound on, without the closing silence.
std::vector<Stretch> heardStretches(const std::vector<std::int16_t>& samples) {
  std::vector<Stretch> out = stretchesOf(samples);
  if (!out.empty() && !out.front().sound) out.erase(out.begin());
  if (!out.empty() && !out.back().sound) out.pop_back();
  return out;
}

struct Sent {
  std::vector<std::int16_t> samples;
  unsigned rate = 0;
};

Sent captureCallsign(std::string_view callsign, float dotTicks) {
  PacedCapture capture(48000);
  Sent sent;
  {
    LinuxClock clock;
    AlsaToneDevice device("default", clock);
    sent.rate = device.sampleRate();
    SimScreen screen(clock);
    ToneOutput tones{device, screen};
    MorseTable table;
    table.load();
    Keyer{table, tones}.sendCallsign(callsign, 750, dotTicks);
    tones.beep();
  }
  sent.samples = capture.samples();
  return sent;
}

std::string decode(const Sent& sent, const fs::path& dir) {
  // The decoder measures its timing from the start of the file and misreads a short silence
  // before the first element (the stream's cushion): it is given the Morse from its first
  // sample on.
  auto first =
      std::find_if(sent.samples.begin(), sent.samples.end(), [](std::int16_t s) { return s != 0; });
  const fs::path raw = dir / "sent.raw";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(sent.samples.data() + (first - sent.samples.begin())),
             static_cast<std::streamsize>((sent.samples.end() - first) * 2));
  const std::string command =
      "morse2ascii -r " + std::to_string(sent.rate) + " 1 16 '" + raw.string() + "' 2>/dev/null";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    int c;
    while ((c = fgetc(pipe)) != EOF) {
      if (c > ' ') text += static_cast<char>(std::toupper(c));
    }
    pclose(pipe);
  }
  // The decoder doubles the slash.
  for (std::size_t at; (at = text.find("//")) != std::string::npos;) text.replace(at, 2, "/");
  return text;
}

bool haveDecoder() { return std::system("command -v morse2ascii >/dev/null 2>&1") == 0; }

TEST(AlsaToneDevice, SentCallsignIsCapturedSampleExactAndDecodes) {
  if (!haveDecoder()) GTEST_SKIP() << "morse2ascii is not installed";
  for (auto [callsign, dotTicks] : {std::pair{"OK1RR/P", 0.546f}, {"DL9XYZ", 1.092f}}) {
    Sent sent = captureCallsign(callsign, dotTicks);
    ASSERT_EQ(sent.rate, 48000u);
    EXPECT_EQ(heardStretches(sent.samples), expectedStretches(sendingOf(callsign, dotTicks), 48000))
        << callsign;
    ScratchFolder scratch("decode");
    EXPECT_EQ(decode(sent, scratch.folder()), callsign);
  }
}

TEST(AlsaToneDevice, FastSpeedsStayGapless) {
  for (float dotTicks : {0.3f, 0.182f, 0.1f}) {
    Sent sent = captureCallsign("5B4AGN", dotTicks);
    EXPECT_EQ(heardStretches(sent.samples), expectedStretches(sendingOf("5B4AGN", dotTicks), 48000))
        << dotTicks;
  }
}

TEST(AlsaToneDevice, IdleStreamIsStoppedAndTheNextRunStartsWhole) {
  PacedCapture capture(48000);
  std::size_t idleStart = 0;
  std::size_t idleEnd = 0;
  {
    LinuxClock clock;
    AlsaToneDevice device("default", clock);
    device.enqueue(1000, 30);
    device.waitIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    idleStart = capture.bytesSoFar();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    idleEnd = capture.bytesSoFar();
    device.enqueue(2000, 20);
    device.waitIdle();
  }
  EXPECT_EQ(idleEnd, idleStart) << "silence streamed while idle";
  std::vector<Stretch> stretches = heardStretches(capture.samples());
  ASSERT_EQ(stretches.size(), 3u);
  const auto frames = [](std::int64_t steps) {
    return std::llround(static_cast<double>(steps) * kCyclesPerStep * 48000 / kCyclesPerSecond);
  };
  EXPECT_EQ(stretches[0], (Stretch{true, frames(30)}));
  EXPECT_EQ(stretches[2], (Stretch{true, frames(20)}));
  // The device was stopped in between: far less silence went out than the 0.8 s of idling.
  EXPECT_LT(stretches[1].length, 48000 * 6 / 10);
}

TEST(AlsaToneDevice, StopAllAndClosingDropWhatIsQueued) {
  PacedCapture capture(48000);
  {
    LinuxClock clock;
    AlsaToneDevice device("default", clock);
    device.enqueue(1000, 1200);  // about 2 s
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    device.stopAll();
    device.enqueue(2000, 1200);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }  // closed with the second tone still queued
  std::vector<Stretch> stretches = heardStretches(capture.samples());
  ASSERT_EQ(stretches.size(), 3u);
  // Each tone was cut after about 0.2 s and what the device still held.
  EXPECT_LT(stretches[0].length, 48000 / 2);
  EXPECT_LT(stretches[2].length, 48000 / 2);
}

TEST(AlsaToneDevice, NoSuchDeviceRaisesSoundUnavailableAndPrintsNothing) {
  LinuxClock clock;
  testing::internal::CaptureStderr();
  try {
    openSoundDevice("dovivod2_no_such_device", clock);
    ADD_FAILURE() << "opened";
  } catch (const SoundUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("dovivod2_no_such_device"), std::string::npos);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
