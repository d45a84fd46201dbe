#include "exercise/answer_timing.h"

#include "platform/queued_sounds.h"

void ToneEndWatch::enqueue(std::int16_t frequency, std::uint16_t steps) {
  device_.enqueue(frequency, steps);
  const Cycles end = schedule_.queue(clock_.now(), Cycles{steps} * kCyclesPerStep);
  if (soundsAloud(frequency)) lastToneEnd_ = end;
}

void ToneEndWatch::waitForRoom() {
  device_.waitForRoom();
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
