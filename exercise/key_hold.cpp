/*
 * Empties the key queue before and after each wait until the clock reaches the end; an interrupt
 * key leaves by exception, without the bell.
 */
#include "exercise/key_hold.h"

#include "console/console.h"
#include "console/line_editor.h"

void KeyHold::throwAwayWaiting() {
  while (std::optional<KeyPress> key = keyboard_.takeKey()) {
    if (editKeyOf(*key) == EditKey::Interrupt) throw LineInterrupted{};
    if (!rang_) {
      screen_.ringBell();
      screen_.flush();
      rang_ = true;
    }
  }
}

void KeyHold::holdUntil(Cycles end) {
  throwAwayWaiting();
  while (clock_.now() < end) {
    keyboard_.waitForNewKey(end);
    throwAwayWaiting();
  }
}
