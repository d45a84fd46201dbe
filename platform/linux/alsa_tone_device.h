#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/callsign_observer.h"
#include "platform/linux/band.h"
#include "platform/linux/sound_trace.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"

struct _snd_pcm;  // ALSA's PCM handle (snd_pcm_t)

// The tone device on an ALSA playback stream: 16-bit mono at about 48 kHz, synthesised by a
// ToneSynthesiser on an audio thread of the device's own. Works on sound cards and through
// the desktop sound servers' ALSA plug-ins (PulseAudio's "pulse", PipeWire's "pipewire").
//
// Threads: the public operations are for one thread (the main thread). The audio thread
// renders and writes; the two share the synthesiser's queue and the playback position under
// one mutex. The main thread is woken only when the wait it is in is over.
//
// Timing is measured against what is heard: the frames written minus those the stream still
// holds (its reported delay, and never less than what fills its buffer: the plug-ins of the
// sound servers report too little while a stream starts). waitForRoom lets the program run
// two sounds ahead of that position, and further while less than a tenth of a second of
// sound is queued ahead of what the stream may have taken (at the start of a stream that
// tells no delay, what the clock since its start allows): gapless output comes first. While
// nothing is queued the stream is stopped, not kept playing silence; every run of sounds
// after a stop begins with a buffer of silence, and the stream starts only once its buffer
// is full, so the first element is whole on servers that wait for a full buffer as on those
// that do not.
//
// A stream that breaks (an error snd_pcm_recover cannot mend, as when a sound server drops
// its client) is closed and opened again, and what it held unheard is written again, so the
// queued sounds keep their timing. When the device cannot be opened again within about a
// second, the device gives up: the waiting operations raise ToneDeviceLost.
//
// With band conditions the band is mixed into every block as it leaves the synthesiser; as
// the observer of the callsigns the device learns where each sending begins, and the stream
// plays on through the band's tail after the last tone (for ever with --band-always).
class AlsaToneDevice : public ToneDevice, public CallsignObserver {
 public:
  // Opens and sets up the stream and starts the audio thread. Silences ALSA's messages
  // first. Raises SoundUnavailable when the device cannot be opened or set up. Tones sound
  // in `shape`.
  AlsaToneDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape = {},
                 const BandConditions& band = {});
  // Drops whatever is queued or buffered, stops the audio thread and closes the device.
  ~AlsaToneDevice() override;
  AlsaToneDevice(const AlsaToneDevice&) = delete;
  AlsaToneDevice& operator=(const AlsaToneDevice&) = delete;

  void waitForRoom() override;
  void enqueue(std::int16_t frequency, std::uint16_t steps) override;
  void waitIdle() override;
  void stopAll() override;

  void sendingStarts(int attempt, int rep) override;
  void sendingAnswered(std::string_view callsign, std::string_view answer, int errors) override;
  std::string sendingMet() const override;

  unsigned sampleRate() const { return rate_; }
  // The stream's period and buffer, in frames, as the device granted them.
  std::int64_t periodFrames() const { return periodFrames_; }
  std::int64_t bufferFrames() const { return bufferFrames_; }

 private:
  // What the main thread is waiting for, so that the audio thread wakes it only then.
  enum class Wait { kNothing, kRoom, kIdle, kDrop };

  // Opens the device and sets the stream up; on failure a message, otherwise empty.
  std::string openStream();
  std::string configure();
  void run();
  // The frame being heard now (estimated between the audio thread's reports). Lock held.
  std::int64_t heardFrame();
  // The most the stream may have taken of what it was given: the frame heard now, or more
  // while the stream's own report lags behind what its server takes. Lock held.
  std::int64_t mostTaken();
  // Records what the stream still holds as the audio thread last measured it, and whether
  // the stream told its delay. Lock held.
  void report(std::int64_t pending, bool running, bool delayKnown = false);
  // Whether the program may queue its next sound, waiting on the sound that ends at `gate`.
  // Lock held.
  bool mayQueue(std::int64_t gate);
  // Whether the wait the main thread is in is over. Lock held.
  bool waitIsOver();
  void wakeMainIfDone();
  // Raises ToneDeviceLost once the device has given up. Lock held.
  void raiseIfLost();
  // Whether the band's tail has been heard (never while the band sounds for ever). Lock held.
  bool bandHeard() const;
  // Cycles that `frames` frames last.
  Cycles framesToCycles(std::int64_t frames) const;

  // The audio thread's ALSA work, with the lock released.
  // How much the stream can take and how much it holds unheard, and whether it told its
  // delay; false when it is broken.
  bool measure(std::int64_t& avail, std::int64_t& pending, bool& running, bool& delayKnown);
  void stopStream();
  // Writes the frames in full, recovering from underruns; false when the stream is broken.
  bool writeFrames(const std::int16_t* data, std::int64_t frames);
  // Closes a broken stream, opens it again and writes again the frames from `from` to `to`
  // that it held unheard; false when the device cannot be had back.
  bool reopen(std::int64_t from, std::int64_t to);
  void keepHistory(const std::int16_t* data, std::int64_t frames, std::int64_t firstFrame);
  // Gives up the device for good and wakes the main thread. Lock held.
  void giveUp(const std::string& why);

  const std::string deviceName_;
  SystemClock& clock_;
  _snd_pcm* pcm_ = nullptr;
  unsigned rate_ = 48000;
  std::int64_t periodFrames_ = 1024;
  std::int64_t bufferFrames_ = 4096;
  std::int64_t stepFrames_ = 82;
  std::int64_t padAheadFrames_ = 960;  // the margins, in frames at the device's rate
  std::int64_t fedAheadFrames_ = 4800;
  // The frames last written, by frame number modulo its size: what a broken stream may
  // have held unheard (audio thread only).
  std::vector<std::int16_t> history_;

  BandConditions bandConditions_;

  mutable std::mutex mutex_;
  std::condition_variable mainWake_;   // the main thread's wait may be over
  std::condition_variable audioWake_;  // a sound, a drop or the end was asked for
  ToneSynthesiser synth_{48000};       // rebuilt at the device's rate when it is opened
  std::optional<Band> band_;           // with band conditions, at the device's rate
  std::int64_t lastEnd_ = -1;          // end frames of the last two queued sounds
  std::int64_t previousEnd_ = -1;
  std::int64_t written_ = 0;  // frames written to the device (the synthesiser's frames)
  std::int64_t pending_ = 0;  // frames written but not yet heard, at reportedAt_
  Cycles reportedAt_ = 0;
  bool running_ = false;       // the device is consuming frames
  bool delayKnown_ = false;    // the running stream told its delay at the last report
  Cycles startedAt_ = -1;      // when the stream started playing; -1 while it is stopped
  std::int64_t startFrame_ = 0;  // the first frame it held then
  bool streamActive_ = false;  // the stream is started or being filled
  bool lost_ = false;          // the device is given up
  std::string lostReason_;
  bool dropRequested_ = false;
  Wait waiting_ = Wait::kNothing;
  std::int64_t roomGate_ = -1;  // the end of the sound that the wait for room is about
  std::atomic<bool> quit_{false};
  SoundTrace trace_;
  std::thread thread_;
};
