#include "platform/sim/sim_keyboard.h"

void SimKeyboard::press(KeyPress key) { script_.push_back({std::nullopt, key}); }

void SimKeyboard::pressAt(Cycles t, KeyPress key) { script_.push_back({t, key}); }

void SimKeyboard::type(std::string_view text) {
  for (char c : text) press(character(static_cast<std::uint8_t>(c)));
}

void SimKeyboard::arriveDue() {
  while (!script_.empty() && script_.front().at && *script_.front().at <= clock_.now()) {
    queue_.push_back({script_.front().key, *script_.front().at});
    script_.pop_front();
  }
}

bool SimKeyboard::arriveNext(Cycles deadline, bool untimedToo) {
  arriveDue();
  bool none = script_.empty() || (!untimedToo && !script_.front().at);
  if (none) {
    if (deadline == kNoDeadline) throw SimStalled{"waiting for a key that was never scripted"};
    clock_.sleepUntil(deadline);
    return false;
  }
  const Scripted& next = script_.front();
  if (next.at && *next.at > deadline) {
    clock_.sleepUntil(deadline);
    return false;
  }
  if (next.at) clock_.sleepUntil(*next.at);
  queue_.push_back({next.key, clock_.now()});
  script_.pop_front();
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
  arriveDue();
  queue_.clear();
}
