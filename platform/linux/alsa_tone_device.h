#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/alsa_stream.h"
#include "platform/linux/render_stage.h"
#include "platform/linux/sound_pacer.h"
#include "platform/linux/sound_trace.h"
#include "platform/linux/thread_annotations.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"

// The tone device on an ALSA playback stream: 16-bit mono at about 48 kHz, synthesised by a
// ToneSynthesiser on an audio thread of the device's own, each block passed through a render
// stage before it is written. Works on sound cards and through the desktop sound servers'
// ALSA plug-ins (PulseAudio's "pulse", PipeWire's "pipewire").
//
// Three parts: the stream (AlsaStream: open, write, measure, recover, reopen), the pacer
// (SoundPacer: what is heard, when the program may go on, when to pad and when to stop), and
// this loop that joins them. The public operations are for one thread (the main thread);
// the audio thread renders and writes; the two share the synthesiser and the pacer under one
// mutex. The main thread is woken only when the wait it is in is over, its stall watch is
// due, or (with the key hook on) a key comes. With a callsign handed over as one run, the
// audio thread renders it in whole periods and, while the stream plays, sleeps between
// refills of half its buffer, each refill one write.
//
// While nothing is queued the stream is stopped, not kept playing silence; every run of
// sounds after a stop begins with a buffer of silence, and the stream starts only once its
// buffer is full, so the first element is whole on servers that wait for a full buffer as on
// those that do not.
//
// A stream that breaks (an error snd_pcm_recover cannot mend, as when a sound server drops
// its client) is closed and opened again, and what it held unheard is written again, so the
// queued sounds keep their timing. When the device cannot be opened again within about a
// second (two at most, an open that blocks included), the device gives up: the waiting
// operations raise ToneDeviceLost.
//
// A stream that holds sound but has not moved for two seconds (a sound server that stopped
// consuming: frozen, or hung) is taken for lost and opened again the same way. The main
// thread never waits on the audio thread without a bound, which may be held up inside the
// sound library (the plug-ins wait for their server's answers, ALSA's file device blocks in
// open() on a pipe without a reader): once the sound has not moved for eight seconds its
// waits give up the device on their own, and stopAll and close wait a fraction of a second.
//
// A stage that makes sound of its own (the band) keeps the stream playing until its sound has
// been heard: from the pause before a callsign, as the device is told of it, to the stage's end
// after the last tone. Those frames keep the stream as full as any sound (see
// SoundPacer::padStage), never more than a buffer ahead of the clock.
class AlsaToneDevice : public ToneDevice, public SendingCues {
 public:
  // Opens and sets up the stream and starts the audio thread. Silences ALSA's messages
  // first. Raises SoundUnavailable when the device cannot be opened or set up. Tones sound
  // in `shape`, through `stage` (told the stream's rate once it is open).
  AlsaToneDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape = {},
                 RenderStage& stage = plainRender());
  // Drops whatever is queued or buffered, stops the audio thread and closes the device,
  // waiting for the thread however long it takes (see close).
  ~AlsaToneDevice() override;
  AlsaToneDevice(const AlsaToneDevice&) = delete;
  AlsaToneDevice& operator=(const AlsaToneDevice&) = delete;

  void waitForRoom() override;
  void enqueue(std::int16_t frequency, std::uint16_t steps) override;
  // The sounds before the last reach the audio thread together, which then renders them in
  // whole periods; the program waits once, for the last (see ToneDevice::enqueueRunAhead).
  void enqueueRun(std::span<const ToneRequest> sounds) override;
  void waitIdle() override;
  void stopAll() override;
  // With a key descriptor set (keysArriveOn), the waits sleep in poll() on it beside the
  // audio thread's wake-up, and call `hook` as soon as it has input; false without one.
  bool callOnKeysDuringWaits(std::function<void()> hook) override;

  // The pause before a sending of a callsign begins, and the sending was answered: the render
  // stage is told (see RenderStage), and a stage that sounds in the pause starts the stream.
  void sendingComes(int attempt, int rep, double pitchHz = 0) override;
  void sendingAnswered() override;

  // Stops the audio thread, which drops what is buffered and closes the stream, waiting at
  // most `within` for it (no bound when negative). False when the thread did not end in
  // time, held up in the sound library: it is then left to run on its own, and the device
  // must be left alive to the end of the program (it still uses it).
  bool close(Cycles within);
  // Sets what the main thread's waits call while the sound they wait for has not moved for
  // half a second: every tenth of a second or so, until it moves or the device gives up.
  // It may raise, to end the wait (the keyboard's check for Ctrl+C). Empty: nothing.
  void whileStalled(std::function<void()> watch) { stallWatch_ = std::move(watch); }
  // The descriptor the keys are read from (the terminal's input), for the key hook of the
  // waits; -1 for none. Once it hangs up the waits leave it alone until it is set again.
  void keysArriveOn(int descriptor);

  unsigned sampleRate() const { return rate_; }
  // The stream's period and buffer, in frames, as the device granted them when opened.
  std::int64_t periodFrames() const { return periodFrames_; }
  std::int64_t bufferFrames() const { return bufferFrames_; }

 private:
  // The audio thread's blocks: the synthesiser's frames and what the stage makes of them.
  struct Block {
    std::vector<double> wanted;
    std::vector<std::int16_t> out;
  };

  // What the main thread is waiting for, so that the audio thread wakes it only then.
  enum class Wait { kNothing, kRoom, kIdle, kDrop };

  // Queues `sounds` and wakes the audio thread once.
  void queue(std::span<const ToneRequest> sounds) LOCKS_EXCLUDED(mutex_);
  // Whether the wait the main thread is in is over.
  bool waitIsOver() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void wakeMainIfDone() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Raises ToneDeviceLost once the device has given up.
  void raiseIfLost() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // In a wait of the main thread: gives the device up once its sound has not moved for too
  // long, and calls the stall watch while it has not moved for a while.
  void watchStall() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // A main thread's wait of `wait` cycles, shortened to when the stall watch is next due.
  Cycles watchedWait(Cycles wait) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Sleeps on `wake` for `wait` cycles at most.
  void sleepFor(std::condition_variable& wake, Cycles wait) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // A main thread's wait for room or for the end: sleeps `wait` cycles at most, woken by the
  // audio thread once the wait may be over, and with keys watched calls the key hook as soon
  // as a key comes.
  void sleepInWait(Cycles wait) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Sleeps in poll() on the key descriptor and the wake-up event; true when a key came.
  bool pollForKeys(Cycles wait) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Wakes the main thread's wait, whichever way it sleeps.
  void wakeMain() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Calls `call` from a main thread's wait, the mutex released; what it raises ends the wait.
  void callFromWait(const std::function<void()>& call) EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  // The audio thread. Its steps hold the mutex except while they call the stream.
  void run() LOCKS_EXCLUDED(mutex_);
  // Asks the stream what it can take, opening it again when it broke or stopped moving;
  // nothing once the device has given up.
  std::optional<std::int64_t> measure(std::int64_t heardBefore) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Renders `frames`, passes them through the stage and writes them into `room`.
  void writeBlock(Block& block, std::int64_t frames, std::int64_t room, std::int64_t heardBefore)
      EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Whether the stage's own sound is still to be heard.
  bool stageSounds() const EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void stopStream() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void awaitRoom() EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  // Opens a broken stream again and writes again the frames from `from` to `to`.
  bool reopen(std::int64_t from, std::int64_t to) LOCKS_EXCLUDED(mutex_);
  // The same for a stream that failed, telling the main thread's waits how long it takes.
  bool reopenBroken(std::int64_t from, std::int64_t to) LOCKS_EXCLUDED(mutex_);
  // Gives up the device for good and wakes the main thread.
  void giveUp() EXCLUSIVE_LOCKS_REQUIRED(mutex_);

  const std::string deviceName_;
  SystemClock& clock_;
  // Told what is queued under the mutex; processes the blocks on the audio thread.
  RenderStage& stage_;
  SoundTrace trace_;
  AlsaStream stream_{deviceName_, trace_};  // audio thread only, once it runs
  unsigned rate_ = 48000;
  std::int64_t periodFrames_ = 1024;
  std::int64_t bufferFrames_ = 4096;

  Mutex mutex_;
  std::condition_variable mainWake_;                   // the main thread's wait may be over
  std::condition_variable audioWake_;                  // a sound, a drop or the end was asked for
  ToneSynthesiser synth_ GUARDED_BY(mutex_){48000};    // rebuilt at the device's rate
  SoundPacer pacer_ GUARDED_BY(mutex_){PaceFrames{}};  // likewise
  bool streamActive_ GUARDED_BY(mutex_) = false;       // the stream is started or being filled
  bool lost_ GUARDED_BY(mutex_) = false;               // the device is given up
  std::string lostReason_ GUARDED_BY(mutex_);
  bool dropRequested_ GUARDED_BY(mutex_) = false;
  bool finished_ GUARDED_BY(mutex_) = false;  // the audio thread has closed the stream and ends
  Cycles reopeningSince_ GUARDED_BY(mutex_) = -1;  // a failed stream is being opened again
  Wait waiting_ GUARDED_BY(mutex_) = Wait::kNothing;
  // The main thread's wait for room is over and its sound not yet queued.
  bool roomGiven_ GUARDED_BY(mutex_) = false;
  // The end of the sound that the wait for room is about.
  std::int64_t roomGate_ GUARDED_BY(mutex_) = -1;
  std::function<void()> stallWatch_;  // main thread only
  std::function<void()> keyHook_;     // main thread only
  int keyDescriptor_ = -1;            // main thread only
  bool keysHungUp_ = false;           // main thread only
  // The audio thread's wake-up of a wait sleeping in poll(): an eventfd, -1 if none was had.
  int wakeEvent_ = -1;
  bool waitPolls_ GUARDED_BY(mutex_) = false;           // the main thread's wait sleeps in poll()
  bool wakeEventSignalled_ GUARDED_BY(mutex_) = false;  // written, not yet read back
  std::atomic<bool> quit_{false};
  // The audio thread is to stop trying: quit, or the device given up by the main thread.
  std::atomic<bool> halt_{false};
  std::thread thread_;
};
