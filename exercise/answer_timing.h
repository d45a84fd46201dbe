#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "platform/keyboard.h"
#include "platform/queued_sounds.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"

// Watches the tone device, passing every call on, for the moment the last audible sound
// queued so far stops being heard. It follows the device's own rule: a sound starts when the
// one before it ends, or when it is queued on an idle device.
class ToneEndWatch : public ToneDevice {
 public:
  ToneEndWatch(ToneDevice& device, SystemClock& clock) : device_(device), clock_(clock) {}
  // After every wait for room, and as keys come during a run's waits on a device that can
  // call on them, has `keyboard` note the keys typed meanwhile, so that a key typed while the
  // callsign sounds gets the time it was typed (to about an element where only the waits'
  // ends see it).
  void watchKeysDuringWaits(Keyboard& keyboard) { keyboard_ = &keyboard; }
  // Calls `hook` too whenever the keys are noted (an empty one for none); what it raises
  // comes out of the wait.
  void afterEachWait(std::function<void()> hook) { afterWait_ = std::move(hook); }
  void waitForRoom() override;
  void enqueue(std::int16_t frequency, std::uint16_t steps) override;
  // Hands the run to the device whole. With keys watched the device is given them to note
  // (and the hook to call) as they come; a device that cannot gives each sound its wait, as
  // the keys' times and the hook need.
  void enqueueRun(std::span<const ToneRequest> sounds) override;
  void waitIdle() override { device_.waitIdle(); }
  void stopAll() override;
  // The end of the last tone queued (not a silence); nothing before the first.
  std::optional<Cycles> lastToneEndsAt() const { return lastToneEnd_; }

 private:
  bool watchesKeys() const { return keyboard_ || afterWait_; }
  // What follows a wait while keys are watched: they are noted and the hook is called.
  void keysMayHaveCome();

  ToneDevice& device_;
  SystemClock& clock_;
  Keyboard* keyboard_ = nullptr;
  std::function<void()> afterWait_;
  QueuedSounds schedule_{0};
  std::optional<Cycles> lastToneEnd_;
};

// Watches the keyboard, passing every call on, for when the keys of one answer went down.
class KeyTimes : public Keyboard {
 public:
  KeyTimes(Keyboard& keyboard, SystemClock& clock) : keyboard_(keyboard), clock_(clock) {}
  std::optional<KeyPress> takeKey() override;
  bool waitForKey(Cycles deadline) override { return keyboard_.waitForKey(deadline); }
  bool waitForNewKey(Cycles deadline) override { return keyboard_.waitForNewKey(deadline); }
  void discardWaiting() override { keyboard_.discardWaiting(); }
  std::optional<Cycles> lastTakenArrival() const override { return last_; }
  // Starts a new answer: forgets its first key.
  void startAnswer() { first_.reset(); }
  // When the first key taken since startAnswer went down.
  std::optional<Cycles> firstKeyAt() const { return first_; }

 private:
  Keyboard& keyboard_;
  SystemClock& clock_;
  std::optional<Cycles> first_;
  std::optional<Cycles> last_;
};
