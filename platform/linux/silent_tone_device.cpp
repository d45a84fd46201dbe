/*
 * Plays nothing but keeps a tone device's timing: enqueue enters each sound in both a log and a
 * schedule, and the waits sleep until times read from that schedule. stopAll cuts the log down to
 * what was heard and clears the schedule.
 */
#include "platform/linux/silent_tone_device.h"

#include <algorithm>

namespace {
Cycles endOf(const SilentToneDevice::Sound& s) {
  return s.start + static_cast<Cycles>(s.heardSteps) * kCyclesPerStep;
}
}  // namespace

void SilentToneDevice::waitForRoom() {
  const Cycles now = clock_.now();
  if (schedule_.lastEnd() <= now) return;
  sleepUntil(std::max(now, schedule_.gate(now) - kCyclesPerStep));
}

bool SilentToneDevice::callOnKeysDuringWaits(std::function<void()> hook) {
  // Without keyWait_, sleepUntil would call an empty function, so the hook is refused; an empty
  // hook is accepted and restores plain sleeping.
  if (hook && !keyWait_) return false;
  keyHook_ = std::move(hook);
  return true;
}

void SilentToneDevice::sleepUntil(Cycles t) {
  if (!keyHook_) {
    clock_.sleepUntil(t);
    return;
  }
  // A key ends keyWait_ early, so the loop waits again for the rest.
  while (clock_.now() < t)
    if (keyWait_(t)) keyHook_();
}

void SilentToneDevice::enqueue(std::int16_t frequency, std::uint16_t steps) {
  const Cycles now = clock_.now();
  const Cycles start = std::max(now, schedule_.lastEnd());
  log_.push_back(Sound{start, frequency, steps, steps});
  schedule_.queue(now, Cycles{steps} * kCyclesPerStep);
}

void SilentToneDevice::enqueueRun(std::span<const ToneRequest> sounds) {
  enqueueRunAhead(sounds, [this](std::span<const ToneRequest> run) {
    for (const ToneRequest& sound : run) enqueue(sound.frequency, sound.steps);
  });
}

void SilentToneDevice::waitIdle() { sleepUntil(schedule_.lastEnd()); }

void SilentToneDevice::stopAll() {
  const Cycles now = clock_.now();
  while (firstUnfinished_ < log_.size() && endOf(log_[firstUnfinished_]) <= now) ++firstUnfinished_;
  for (std::size_t i = firstUnfinished_; i < log_.size(); ++i) {
    Sound& s = log_[i];
    if (s.start >= now) {
      s.heardSteps = 0;
    } else if (endOf(s) > now) {
      // Whole steps only: stopped 2.5 steps in, a sound counts as 2.
      s.heardSteps = static_cast<std::uint16_t>((now - s.start) / kCyclesPerStep);
    }
  }
  firstUnfinished_ = log_.size();
  schedule_.clear(now);
}

void SilentToneDevice::clearLog() {
  log_.clear();
  // A stale index would make stopAll skip sounds logged from now on.
  firstUnfinished_ = 0;
}
