#pragma once

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/system_clock.h"

// Head copy: the keys typed while a callsign sounds are thrown away, so that the answer is
// typed only once the whole callsign has been heard. The first key thrown away during a
// sending rings the console's bell, once; Ctrl+C (or Ctrl+Break) still stops the program.
// Main thread only.
class KeyHold {
 public:
  KeyHold(Keyboard& keyboard, SystemClock& clock, Screen& screen)
      : keyboard_(keyboard), clock_(clock), screen_(screen) {}

  // A sending begins: its first key thrown away rings the bell again.
  void begin() { rang_ = false; }
  // Throws away every key waiting. Raises LineInterrupted for Ctrl+C, keys after it left.
  void throwAwayWaiting();
  // Throws away every key that goes down before `end` on the clock, waiting until then.
  // Keys that are only typed when asked for (untimed ones in the simulation) are left.
  void holdUntil(Cycles end);

 private:
  Keyboard& keyboard_;
  SystemClock& clock_;
  Screen& screen_;
  bool rang_ = false;
};
