#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/queued_sounds.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"

// A tone device that plays nothing aloud but keeps the exact timing of one: each sound is
// heard from the end of the one before it (or from the moment it was queued when the
// device was idle), and the waits sleep on the clock until the rule lets the program on.
// Over the virtual clock it is the simulated tone generator; over the real clock it is the
// silent device of --no-sound. It keeps a log of everything it played.
class SilentToneDevice : public ToneDevice {
 public:
  struct Sound {
    Cycles start = 0;
    std::int16_t frequency = 0;
    std::uint16_t steps = 0;       // as queued
    std::uint16_t heardSteps = 0;  // fewer when stopAll cut it short or dropped it
    friend bool operator==(const Sound&, const Sound&) = default;
  };

  explicit SilentToneDevice(SystemClock& clock) : clock_(clock) {}

  void waitForRoom() override;
  void enqueue(std::int16_t frequency, std::uint16_t steps) override;
  // Sleeps once for the run (see ToneDevice::enqueueRunAhead).
  void enqueueRun(std::span<const ToneRequest> sounds) override;
  void waitIdle() override;
  void stopAll() override;
  // Only with a key wait given (wakeOnKeysBy).
  bool callOnKeysDuringWaits(std::function<void()> hook) override;

  // Has the waits sleep through `keyWait`, which sleeps until a key goes down (true) or the
  // time it is given (false), so that they can call on keys: the scripted keys of the virtual
  // clock, or the terminal's with --no-sound (InputWait). Without one they sleep on the clock
  // and cannot.
  void wakeOnKeysBy(std::function<bool(Cycles)> keyWait) { keyWait_ = std::move(keyWait); }

  // Every sound queued so far, in order; the log keeps growing until cleared.
  const std::vector<Sound>& log() const { return log_; }
  void clearLog();
  // The moment the last queued sound ends.
  Cycles idleAt() const { return schedule_.lastEnd(); }

 private:
  // Sleeps until `t`, calling the key hook at each key on the way.
  void sleepUntil(Cycles t);

  SystemClock& clock_;
  std::function<bool(Cycles)> keyWait_;
  std::function<void()> keyHook_;
  std::vector<Sound> log_;
  std::size_t firstUnfinished_ = 0;  // index into log_ of the oldest sound that may still play
  QueuedSounds schedule_{0};
};
