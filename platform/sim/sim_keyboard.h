#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/sim/sim_clock.h"

// Scripted key presses, arriving in script order. A timed press arrives at its virtual time.
// An untimed press arrives when the program next waits for a key to read (waitForKey) with
// none waiting: a user who types when asked. A pause that only watches for a key going down
// (waitForNewKey) is ended by timed presses alone, so untimed answers never cut it short.
// A wait with no deadline and nothing left to arrive raises SimStalled, and so does a wait
// that would take virtual time more than kStallLimit past the last arrival with nothing left
// to arrive (a loop that keeps waking, such as the clock between attempts): a test that runs
// out of keys fails at once instead of hanging.
class SimKeyboard : public Keyboard {
 public:
  static constexpr Cycles kStallLimit = 24 * 60 * 60 * kCyclesPerSecond;  // a virtual day

  explicit SimKeyboard(SimClock& clock) : clock_(clock) {}

  // Arrives when the program next waits for a key (after the presses scripted before it).
  void press(KeyPress key);
  // Arrives at virtual time t (not before the presses scripted before it).
  void pressAt(Cycles t, KeyPress key);
  // Each character as a press that arrives on the next wait; "\r" is Enter.
  void type(std::string_view text);
  // The special keys, as the PC keyboard reports them.
  static KeyPress special(std::uint8_t scanCode) { return KeyPress{0, scanCode}; }
  static KeyPress character(std::uint8_t c) { return KeyPress{c, 0}; }

  std::optional<KeyPress> takeKey() override;
  bool waitForKey(Cycles deadline) override;
  bool waitForNewKey(Cycles deadline) override;
  void discardWaiting() override;
  // The virtual time a timed press was scripted for, or when an untimed one arrived.
  std::optional<Cycles> lastTakenArrival() const override { return lastTakenArrival_; }

  // Called as each scripted press arrives, before the program sees it.
  void onArrival(std::function<void()> observer) { onArrival_ = std::move(observer); }

  // Presses not yet arrived, and presses arrived but not taken.
  std::size_t scriptedLeft() const { return script_.size(); }
  std::size_t waiting() const { return queue_.size(); }

 private:
  struct Scripted {
    std::optional<Cycles> at;  // empty: on the next wait
    KeyPress key;
  };
  void arriveDue();
  // Lets the next scripted press arrive by the deadline, moving virtual time; false if none.
  // Untimed presses arrive only when `untimedToo`.
  bool arriveNext(Cycles deadline, bool untimedToo);

  // The next wait's deadline, raising SimStalled when nothing can arrive by it any more.
  void checkNotStalled(Cycles deadline) const;
  void arrive(KeyPress key, Cycles at);

  SimClock& clock_;
  Cycles lastArrival_ = 0;
  std::deque<Scripted> script_;
  struct Arrived {
    KeyPress key;
    Cycles at = 0;
  };
  std::deque<Arrived> queue_;
  std::optional<Cycles> lastTakenArrival_;
  std::function<void()> onArrival_;
};
