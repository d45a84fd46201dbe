#include "platform/linux/alsa_tone_device.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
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
#include "platform/linux/band.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/session_recorder.h"
#include "platform/linux/sound.h"
#include "platform/sim/sim_platform.h"
#include "testing/paced_capture.h"
#include "testing/sample_stretches.h"
#include "testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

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

struct MemoryRecording : RecordingSink {
  std::vector<std::int16_t> frames;
  double firstLabelStart = -1;
  void writeFrames(std::span<const std::int16_t> f) override {
    frames.insert(frames.end(), f.begin(), f.end());
  }
  void writeLabel(double start, double, std::string_view) override {
    if (firstLabelStart < 0) firstLabelStart = start;
  }
  void commit() override {}
};

// Through the band the card plays what the recording renders, sample for sample, from just
// after the first tone (where the pauses, begun at slightly different moments, stop
// mattering) to the end of the band half a second after the last tone; then the stream stops.
TEST(AlsaToneDevice, BandIsPlayedSampleForSampleAsTheRecordingRendersIt) {
  BandConditions conditions = bandLevel(5);
  conditions.seed = 77;
  const ToneShape sine{ToneShape::Waveform::kSine, 5};
  PacedCapture capture(48000);
  MemoryRecording recording;
  std::size_t bytesAtEnd = 0;
  {
    LinuxClock clock;
    Band cardBand(conditions, 48000);
    AlsaToneDevice device("default", clock, sine, cardBand);
    ASSERT_EQ(device.sampleRate(), 48000u);
    Band recordedBand(conditions, 48000);
    SessionRecorder recorder(device, clock, sine, recording, 2, 48000, recordedBand);
    SimScreen screen(clock);
    ToneOutput tones{recorder, screen};
    MorseTable table;
    table.load();
    device.sendingComes(1, 1, 750);
    recorder.sendingComes(1, 1, 750);
    clock.sleepUntil(clock.now() + kCyclesPerSecond / 2);  // the pause
    recorder.sendingStarts();
    Keyer{table, tones}.sendCallsign("DL9XYZ", 750, 1.092f);
    recorder.waitIdle();
    device.sendingAnswered();
    recorder.sendingAnswered("DL9XYZ", "DL9XYZ", 0);
    clock.sleepUntil(clock.now() + kCyclesPerSecond);  // the tail, and what follows it
    bytesAtEnd = capture.bytesSoFar();
    clock.sleepUntil(clock.now() + kCyclesPerSecond / 2);
    EXPECT_EQ(capture.bytesSoFar(), bytesAtEnd) << "the stream plays on after the band";
  }
  const std::vector<std::int16_t> heard = capture.samples();
  const std::vector<std::int16_t>& recorded = recording.frames;
  ASSERT_GE(recording.firstLabelStart, 0);
  // The recording from a tenth of a second after the first tone, found in what was heard.
  const auto from =
      static_cast<std::size_t>(std::llround(recording.firstLabelStart * 48000)) + 48000 / 10;
  ASSERT_LT(from + 1000, recorded.size());
  const std::vector<std::int16_t> window(
      recorded.begin() + static_cast<std::ptrdiff_t>(from),
      recorded.begin() + static_cast<std::ptrdiff_t>(from) + 1000);
  const auto at = std::search(heard.begin(), heard.end(), window.begin(), window.end());
  ASSERT_NE(at, heard.end()) << "the recording's band is not in what the card played";
  const auto offset = static_cast<std::size_t>(at - heard.begin());
  // To the end of the band in both; then silence.
  auto lastSound = [](const std::vector<std::int16_t>& v) {
    const auto last = std::find_if(v.rbegin(), v.rend(), [](std::int16_t x) { return x != 0; });
    return static_cast<std::size_t>(v.rend() - last);
  };
  const std::size_t recordedEnd = lastSound(recorded);
  ASSERT_EQ(lastSound(heard) - offset, recordedEnd - from);
  std::size_t differ = 0;
  for (std::size_t i = from; i < recordedEnd; ++i)
    differ += heard[offset + i - from] != recorded[i];
  EXPECT_EQ(differ, 0u) << "of " << recordedEnd - from;
  // The card sounded the pause: noise most of the half second before the first tone.
  const auto noisyBefore =
      std::count_if(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(offset - 48000 / 10),
                    [](std::int16_t x) { return x != 0; });
  EXPECT_GT(noisyBefore, 48000 / 4);
  // The band went on for half a second after the last tone (the callsign lasts some 3 s).
  EXPECT_GT(recordedEnd - from, 48000u * 2);
}

// Another station told to the card's band (from the main thread, while the audio thread
// renders), 1.5 s long from 0.2 s into the pause, around a callsign of a tenth of a second:
// it ends with the band half a second after the callsign, and the stream stops; where the
// band sounds always it sends to its end. The noise at +30 dB and the station 15 dB under the
// callsign, so that the callsign's peaks alone pass 3,000.
TEST(AlsaToneDevice, BandCutsAnOtherStationAtItsTailOrPlaysItToItsEndWhereAlways) {
  OtherStation station;
  station.callsign = "K1ABC";
  station.frequency = 850;
  station.offsetHz = 100;
  station.levelDb = -15;
  station.startSeconds = 0.2;
  station.keying = {874};  // 1.5 s
  for (const bool always : {false, true}) {
    SCOPED_TRACE(always ? "always" : "once");
    BandConditions conditions = bandLevel(1);
    conditions.snrDb = 30;
    conditions.seed = 5;
    conditions.always = always;
    PacedCapture capture(48000);
    {
      LinuxClock clock;
      Band band(conditions, 48000);
      AlsaToneDevice device("default", clock, ToneShape{ToneShape::Waveform::kSine, 5}, band);
      band.stationsComing({station});
      device.sendingComes(1, 1, 750);
      device.enqueue(750, 58);  // a tenth of a second
      device.waitIdle();
      device.sendingAnswered();
      if (always) {
        clock.sleepUntil(clock.now() + 22 * kCyclesPerSecond / 10);
        device.stopAll();
      } else {
        clock.sleepUntil(clock.now() + kCyclesPerSecond);
        const std::size_t bytes = capture.bytesSoFar();
        clock.sleepUntil(clock.now() + kCyclesPerSecond / 2);
        EXPECT_EQ(capture.bytesSoFar(), bytes) << "the stream plays on after the band";
      }
    }
    const std::vector<std::int16_t> heard = capture.samples();
    const auto first = std::find_if(heard.begin(), heard.end(), [](std::int16_t x) { return x; });
    ASSERT_NE(first, heard.end());
    const auto pause = static_cast<std::size_t>(first - heard.begin());
    if (!always) {
      // Half a second after the callsign's last tone (its pause starts when the stream does).
      const auto last =
          std::find_if(heard.rbegin(), heard.rend(), [](std::int16_t x) { return x; });
      const auto lastTone = std::find_if(heard.rbegin(), heard.rend(),
                                         [](std::int16_t x) { return std::abs(x) > 3000; });
      EXPECT_NEAR(static_cast<double>(lastTone - last) / 48000, 0.5, 0.02);
      continue;
    }
    // The station over the noise until its end 1.7 s after the pause began, then the noise
    // alone.
    ASSERT_GE(heard.size(), pause + 2 * 48000);
    const auto rms = [&](double fromSeconds, double toSeconds) {
      double sum = 0;
      const auto a = pause + static_cast<std::size_t>(fromSeconds * 48000);
      const auto b = pause + static_cast<std::size_t>(toSeconds * 48000);
      for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(heard[i]) * heard[i];
      return std::sqrt(sum / static_cast<double>(b - a));
    };
    const double noise = rms(1.8, 2.0);
    EXPECT_GT(noise, 50);
    EXPECT_GT(rms(1.2, 1.6), 3 * noise);
  }
}

// A band that sounds for ever, on a stream that takes everything at once (a file): its frames
// are made at the clock's pace, not as fast as they can be made, and a drop silences them.
TEST(AlsaToneDevice, BandThatSoundsAlwaysIsMadeAtTheClocksPace) {
  ScratchFolder scratch("band-file");
  const std::string file = scratch.path("out.raw");
  scratch.write("alsa.conf", "pcm.!default { type file; slave.pcm { type null } file \"" + file +
                                 "\" format \"raw\" }\n");
  snd_config_update_free_global();
  setenv("ALSA_CONFIG_PATH", scratch.path("alsa.conf").c_str(), 1);
  BandConditions conditions = bandLevel(1);
  conditions.always = true;
  std::uintmax_t afterASecond = 0, afterTheDrop = 0;
  {
    LinuxClock clock;
    Band band(conditions, 48000);
    AlsaToneDevice device("default", clock, ToneShape{ToneShape::Waveform::kSine, 5}, band);
    device.sendingComes(1, 1, 700);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    afterASecond = fs::file_size(file);
    device.stopAll();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    afterTheDrop = fs::file_size(file);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(fs::file_size(file), afterTheDrop) << "the band went on after the drop";
  }
  unsetenv("ALSA_CONFIG_PATH");
  snd_config_update_free_global();
  // A second of sound, less the pacer's wait before it pads, and the buffer ahead at most.
  EXPECT_GT(afterASecond, 48000u * 2 / 2);
  EXPECT_LT(afterASecond, 48000u * 2 * 13 / 10);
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

// The moments the keyer returns and the bell rings, measured in what the capture has heard,
// against the timing rule of the tone output (as the simulation keeps it).
TEST(AlsaToneDevice, KeyerReturnsAndTheBellRingsInStepWithWhatIsHeard) {
  // So slow that every sound (a dot is about 280 ms) is longer than the allowance below, so
  // a device that ran one sound further ahead of the ear would show.
  const char* callsign = "TE";
  const float dotTicks = 5.0f;
  Cycles expectedReturn = 0;
  Cycles expectedBell = 0;
  {
    SimPlatform sim;
    MorseTable table;
    table.load();
    ToneOutput tones{sim.tones, sim.screen};
    Keyer{table, tones}.sendCallsign(callsign, 750, dotTicks);
    expectedReturn = sim.clock.now();
    tones.beep();
    expectedBell = sim.screen.bells().at(0);
  }

  PacedCapture capture(48000);
  std::int64_t heardAtReturn = 0;
  std::int64_t pipedAtReturn = 0;
  std::int64_t heardAtBell = 0;
  std::int64_t pipedAtBell = 0;
  unsigned rate = 0;
  std::int64_t period = 0;
  std::int64_t buffer = 0;
  {
    LinuxClock clock;
    AlsaToneDevice device("default", clock);
    rate = device.sampleRate();
    period = device.periodFrames();
    buffer = device.bufferFrames();
    SimScreen screen(clock);
    ToneOutput tones{device, screen};
    MorseTable table;
    table.load();
    Keyer{table, tones}.sendCallsign(callsign, 750, dotTicks);
    heardAtReturn = static_cast<std::int64_t>(capture.bytesSoFar() / 2);
    pipedAtReturn = static_cast<std::int64_t>(capture.bytesInPipe() / 2);
    tones.beep();
    heardAtBell = static_cast<std::int64_t>(capture.bytesSoFar() / 2);
    pipedAtBell = static_cast<std::int64_t>(capture.bytesInPipe() / 2);
  }
  ASSERT_EQ(rate, 48000u);
  const std::vector<std::int16_t> samples = capture.samples();
  // Time on the device is counted from its first tone (a short silence may go before it).
  const auto firstTone =
      std::find_if(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; }) -
      samples.begin();
  const auto frameOf = [&](Cycles t) {
    return firstTone + static_cast<std::int64_t>(
                           std::llround(static_cast<double>(t) * rate / kCyclesPerSecond));
  };
  // The capture hears later than the device can tell: the file device passes on only what
  // lies a whole device buffer behind the newest frame written, and the pipe holds what the
  // pacer has not drained yet. Both are allowed on the early side; on the late side only
  // the periods.
  const std::int64_t heldByTheFileDevice = buffer + period;
  const auto expectInStep = [&](const char* moment, std::int64_t heard, std::int64_t piped,
                                Cycles expected) {
    const std::int64_t lead = frameOf(expected) - heard;
    EXPECT_LE(lead, piped + heldByTheFileDevice + 2 * period)
        << moment << " came " << lead << " frames before the ear got there";
    EXPECT_GE(lead, -2 * period) << moment << " came " << -lead << " frames late";
  };
  expectInStep("the keyer's return", heardAtReturn, pipedAtReturn, expectedReturn);
  expectInStep("the bell", heardAtBell, pipedAtBell, expectedBell);
}

// A key typed during the long wait of a run, on a pipe as the terminal's input: the hook is
// called as it comes, and the run then returns when the same run does on a device that does
// not watch keys, with the same sound.
TEST(AlsaToneDevice, KeyDuringAWaitCallsTheHookAtOnceAndTheWaitEndsAsItWould) {
  using std::chrono::milliseconds;
  // A tone of about 1.7 s, so that the wait for the last sound is long.
  const std::vector<ToneRequest> run = {{1000, 1000}, {kSilence, 60}, {2000, 60}};
  const std::vector<SilentToneDevice::Sound> sounds = {
      {0, 1000, 1000, 1000}, {0, kSilence, 60, 60}, {0, 2000, 60, 60}};
  const auto toMs = [](Cycles t) { return static_cast<double>(t) * 1000 / kCyclesPerSecond; };
  struct Sending {
    Cycles returned = -1;  // after the run began
    std::vector<Cycles> hookCalls;
    std::vector<std::int16_t> samples;
  };
  const auto send = [&](bool watchKeys) {
    int keys[2];
    EXPECT_EQ(pipe(keys), 0);
    Sending sending;
    PacedCapture capture(48000);
    {
      LinuxClock clock;
      AlsaToneDevice device("default", clock);
      Cycles start = 0;
      if (watchKeys) {
        device.keysArriveOn(keys[0]);
        EXPECT_TRUE(device.callOnKeysDuringWaits([&] {
          char byte;
          EXPECT_EQ(read(keys[0], &byte, 1), 1);
          sending.hookCalls.push_back(clock.now() - start);
        }));
      } else {
        EXPECT_FALSE(device.callOnKeysDuringWaits([] {}));
      }
      std::thread typist;
      start = clock.now();
      if (watchKeys)
        typist = std::thread([&] {
          std::this_thread::sleep_for(milliseconds(500));
          EXPECT_EQ(write(keys[1], "q", 1), 1);
        });
      device.enqueueRun(run);
      sending.returned = clock.now() - start;
      if (typist.joinable()) typist.join();
      device.waitIdle();
    }
    sending.samples = capture.samples();
    close(keys[0]);
    close(keys[1]);
    return sending;
  };
  const Sending unwatched = send(false);
  const Sending typed = send(true);
  ASSERT_EQ(typed.hookCalls.size(), 1u);
  // Long before the wait's end, even on a busy machine.
  EXPECT_GE(toMs(typed.hookCalls[0]), 500.0);
  EXPECT_LT(toMs(typed.hookCalls[0]), 800.0) << "the key waited for the wait's end";
  // The run returns as the last sound may be queued, well after the key.
  EXPECT_GT(toMs(unwatched.returned), 1400.0);
  EXPECT_NEAR(toMs(typed.returned), toMs(unwatched.returned), 20.0);
  EXPECT_EQ(heardStretches(typed.samples), expectedStretches(sounds, 48000));
  EXPECT_EQ(heardStretches(unwatched.samples), expectedStretches(sounds, 48000));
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
