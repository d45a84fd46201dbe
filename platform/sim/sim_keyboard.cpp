/*
 * Plays a script of key presses against a virtual clock. A press moves from script_ to queue_
 * through arrive, and takeKey removes it from there. Takes, waits and discards first bring in the
 * presses already due; time moves only in arriveNext.
 */
#include "platform/sim/sim_keyboard.h"

void SimKeyboard::press(KeyPress key) { script_.push_back({std::nullopt, key}); }

void SimKeyboard::pressAt(Cycles t, KeyPress key) { script_.push_back({t, key}); }

void SimKeyboard::type(std::string_view text) {
  for (char c : text) press(character(static_cast<std::uint8_t>(c)));
}

// The observer runs before the press is queued. `at` can lie behind the clock when a timed press
// comes in late, while lastArrival_ takes the clock's time.
void SimKeyboard::arrive(KeyPress key, Cycles at) {
  if (onArrival_) onArrival_();
  queue_.push_back({key, at});
  lastArrival_ = clock_.now();
}

void SimKeyboard::arriveDue() {
  // An untimed press at the front holds back even overdue timed ones behind it, which keeps script
  // order.
  while (!script_.empty() && script_.front().at && *script_.front().at <= clock_.now()) {
    const Scripted due = script_.front();
    script_.pop_front();
    arrive(due.key, *due.at);
  }
}

void SimKeyboard::checkNotStalled(Cycles deadline) const {
  if (!script_.empty()) return;
  if (deadline == kNoDeadline)
    throw SimStalled("simulated program stalled: waiting for a key that was never scripted");
  if (deadline - lastArrival_ > kStallLimit)
    throw SimStalled(
        "simulated program stalled: a virtual day went by without a key, and no scripted key "
        "is left");
}

bool SimKeyboard::arriveNext(Cycles deadline, bool untimedToo) {
  arriveDue();
  bool none = script_.empty() || (!untimedToo && !script_.front().at);
  if (none) {
    checkNotStalled(deadline);
    clock_.sleepUntil(deadline);
    return false;
  }
  const Scripted& next = script_.front();
  if (next.at && *next.at > deadline) {
    clock_.sleepUntil(deadline);
    return false;
  }
  if (next.at) clock_.sleepUntil(*next.at);
  // Copied first, since pop_front destroys what `next` refers to.
  const KeyPress key = next.key;
  script_.pop_front();
  arrive(key, clock_.now());
  return true;
}

std::optional<KeyPress> SimKeyboard::takeKey() {
  arriveDue();
  if (queue_.empty()) return std::nullopt;
  Arrived arrived = queue_.front();
  queue_.pop_front();
  lastTakenArrival_ = arrived.at;
  return arrived.key;
}

bool SimKeyboard::waitForKey(Cycles deadline) {
  arriveDue();
  if (!queue_.empty()) return true;
  return arriveNext(deadline, true);
}

bool SimKeyboard::waitForNewKey(Cycles deadline) {
  arriveDue();
  return arriveNext(deadline, false);
}

void SimKeyboard::discardWaiting() {
  // Presses already due are brought in first, so they are dropped too instead of turning up later.
  arriveDue();
  queue_.clear();
}
