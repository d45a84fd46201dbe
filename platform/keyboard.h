#pragma once

#include <cstdint>
#include <optional>

#include "platform/system_clock.h"

// One key press: its character code (0 for keys without a character) and its scan code
// (the number of the physical key, as on a PC keyboard: Up 72, Left 75, Right 77, Down 80).
struct KeyPress {
  std::uint8_t charCode = 0;
  std::uint8_t scanCode = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

// The keyboard with its queue of key presses not yet taken. Nothing here spins: the waits
// sleep until a key comes or the deadline (a SystemClock time) passes. Main thread only.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Takes the next waiting key press; never waits.
  virtual std::optional<KeyPress> takeKey() = 0;
  // Waits until a key press is waiting (true) or the deadline has passed (false); takes
  // nothing.
  virtual bool waitForKey(Cycles deadline) = 0;
  // Waits until a key goes down that was not already waiting when the call began (true), or
  // the deadline has passed (false); takes nothing, the new key stays queued.
  virtual bool waitForNewKey(Cycles deadline) = 0;
  // Drops every key press typed ahead.
  virtual void discardWaiting() = 0;
  // Reads what has been typed so far, so that it gets its arrival time; takes nothing and
  // never waits. For keyboards that learn of a key only when asked.
  virtual void noteArrivals() {}
  // When the key last taken went down, where the keyboard knows it; otherwise nothing, and
  // the moment it was taken stands for it.
  virtual std::optional<Cycles> lastTakenArrival() const { return std::nullopt; }
};
