#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"

struct _snd_pcm;  // ALSA's PCM handle (snd_pcm_t)

// The tone device on an ALSA playback stream: 16-bit mono at about 48 kHz, synthesised by a
// ToneSynthesiser on an audio thread of the device's own.
//
// Threads: the public operations are for one thread (the main thread). The audio thread
// renders and writes; the two share the synthesiser's queue and the playback position under
// one mutex.
//
// Timing is measured against what is heard: the frames written minus the stream's delay
// (snd_pcm_delay: the device buffer and the output latency). waitForRoom lets the program
// run two sounds ahead of that position, and further whenever the audio still to be
// rendered falls short of what keeps the device buffer fed: gapless output comes first.
// While nothing is queued the stream is stopped, not kept playing silence; every run of
// sounds after a stop starts with a short cushion of silence, so its first element is whole.
class AlsaToneDevice : public ToneDevice {
 public:
  // Opens and sets up the stream and starts the audio thread. Silences ALSA's messages
  // first. Raises SoundUnavailable when the device cannot be opened or set up.
  AlsaToneDevice(const std::string& deviceName, SystemClock& clock);
  // Drops whatever is queued or buffered, stops the audio thread and closes the device.
  ~AlsaToneDevice() override;
  AlsaToneDevice(const AlsaToneDevice&) = delete;
  AlsaToneDevice& operator=(const AlsaToneDevice&) = delete;

  void waitForRoom() override;
  void enqueue(std::int16_t frequency, std::uint16_t steps) override;
  void waitIdle() override;
  void stopAll() override;

  unsigned sampleRate() const { return rate_; }

 private:
  void run();
  // Sets the stream up; on failure a message for SoundUnavailable, otherwise empty.
  std::string configure();
  // The frame being heard now (estimated between the audio thread's reports). Lock held.
  std::int64_t heardFrame();
  // Records the stream's delay as the audio thread last measured it. Lock held.
  void report(std::int64_t delay, bool running);
  bool mayQueue();
  // Cycles that `frames` frames last.
  Cycles framesToCycles(std::int64_t frames) const;
  // The audio thread's ALSA work, with the lock released.
  void stopStream();
  // Writes the block in full, recovering from underruns; false when the device is lost.
  bool writeBlock(const std::int16_t* data, std::int64_t frames);

  SystemClock& clock_;
  _snd_pcm* pcm_ = nullptr;
  unsigned rate_ = 48000;
  std::int64_t periodFrames_ = 480;
  std::int64_t stepFrames_ = 82;

  std::mutex mutex_;
  std::condition_variable changed_;  // any change of the state below
  ToneSynthesiser synth_{48000};     // rebuilt at the device's rate when it is opened
  std::int64_t lastEnd_ = -1;        // end frames of the last two queued sounds
  std::int64_t previousEnd_ = -1;
  std::int64_t written_ = 0;  // frames written to the device (the synthesiser's frames)
  std::int64_t delay_ = 0;    // frames written but not yet heard, at reportedAt_
  Cycles reportedAt_ = 0;
  bool running_ = false;       // the device is consuming frames
  bool streamActive_ = false;  // the stream is started or being filled
  bool lost_ = false;          // the device failed: time is kept without it
  bool dropRequested_ = false;
  bool quit_ = false;
  std::thread thread_;
};
