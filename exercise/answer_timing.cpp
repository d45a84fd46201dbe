#include "exercise/answer_timing.h"

#include "platform/queued_sounds.h"

void ToneEndWatch::enqueue(std::int16_t frequency, std::uint16_t steps) {
  device_.enqueue(frequency, steps);
  const Cycles end = schedule_.queue(clock_.now(), Cycles{steps} * kCyclesPerStep);
  if (soundsAloud(frequency)) lastToneEnd_ = end;
}

void ToneEndWatch::enqueueRun(std::span<const ToneRequest> sounds) {
  if (watchesKeys() && !device_.callOnKeysDuringWaits([this] { keysMayHaveCome(); })) {
    ToneDevice::enqueueRun(sounds);
    return;
  }
  struct KeysLeft {
    ToneDevice& device;
    bool given;
    ~KeysLeft() {
      if (given) device.callOnKeysDuringWaits(nullptr);
    }
  } keysLeft{device_, watchesKeys()};
  // The keys already waiting are seen as the run begins, where the wait for its first sound
  // on an idle device ends at once.
  if (watchesKeys()) keysMayHaveCome();
  // The sounds are placed as they would have been one by one: the first waits only while
  // the device plays, so it starts when it is queued, or after what is queued.
  const Cycles now = clock_.now();
  device_.enqueueRun(sounds);
  for (const ToneRequest& sound : sounds) {
    const Cycles end = schedule_.queue(now, Cycles{sound.steps} * kCyclesPerStep);
    if (soundsAloud(sound.frequency)) lastToneEnd_ = end;
  }
}

void ToneEndWatch::waitForRoom() {
  device_.waitForRoom();
  keysMayHaveCome();
}

void ToneEndWatch::keysMayHaveCome() {
  if (keyboard_) keyboard_->noteArrivals();
  if (afterWait_) afterWait_();
}

void ToneEndWatch::stopAll() {
  device_.stopAll();
  schedule_.clear(clock_.now());
}

std::optional<KeyPress> KeyTimes::takeKey() {
  std::optional<KeyPress> key = keyboard_.takeKey();
  if (!key) return key;
  last_ = keyboard_.lastTakenArrival().value_or(clock_.now());
  if (!first_) first_ = last_;
  return key;
}
