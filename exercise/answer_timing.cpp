#include "exercise/answer_timing.h"

#include <algorithm>

#include "morse/tone_output.h"

void ToneEndWatch::enqueue(std::int16_t frequency, std::uint16_t steps) {
  device_.enqueue(frequency, steps);
  idleAt_ = std::max(idleAt_, clock_.now()) + Cycles{steps} * kCyclesPerStep;
  if (frequency != 0 && frequency != kSilence) lastToneEnd_ = idleAt_;
}

void ToneEndWatch::waitForRoom() {
  device_.waitForRoom();
  if (keyboard_) keyboard_->noteArrivals();
  if (afterWait_) afterWait_();
}

void ToneEndWatch::stopAll() {
  device_.stopAll();
  idleAt_ = clock_.now();
}

std::optional<KeyPress> KeyTimes::takeKey() {
  std::optional<KeyPress> key = keyboard_.takeKey();
  if (!key) return key;
  last_ = keyboard_.lastTakenArrival().value_or(clock_.now());
  if (!first_) first_ = last_;
  return key;
}
