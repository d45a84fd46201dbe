#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "platform/system_clock.h"

// The time of day at row 23, column 60, redrawn once a period while the key loop between
// attempts runs. The steady clock only marks an update due; the update is drawn by the main
// thread in deliverDue(), at the start of a pass of the key loop.
class ClockDisplay {
 public:
  ClockDisplay(Console& console, SystemClock& clock) : console_(console), clock_(clock) {}

  // Sets the period (seconds x 18 + round(seconds / 5) ticks); the clock stays stopped.
  // Seconds outside 1 to 86400 raise RunError(5).
  void arm(int seconds);
  // Starts the countdown afresh from a full period, unless already running.
  void enable();
  // Stops the countdown and drops an update that fell due and was not drawn.
  void disable();
  // Draws the update that fell due, if any: the time text at row 23, column 60 and a line
  // end, which leaves the cursor at row 24, column 1. When nothing was drawn on the screen
  // since the last update, in the same colours, only the characters that changed are drawn
  // (the seconds, mostly), and the cursor is put where the whole text would leave it.
  void deliverDue();
  // The time of day as "hh:mm:ss", the hundredths rounded into the seconds.
  std::string timeText();
  // When the next update falls due while enabled (at once if one is due); kNoDeadline
  // while stopped. The key loop sleeps until then.
  Cycles nextDueAt();

 private:
  // Brings the countdown up to the steady clock's present tick, marking an update due when
  // it ran out.
  void countTicks();

  Console& console_;
  SystemClock& clock_;
  int periodTicks_ = 0;
  bool enabled_ = false;
  bool due_ = false;
  bool drawing_ = false;
  std::int64_t nextDueTick_ = 0;  // the tick at which the countdown next reaches 0
  // What the last update drew, in which colours, and the console's drawings() after it.
  std::string shownText_;
  int shownForeground_ = 0, shownBackground_ = 0;
  std::uint64_t shownAfter_ = 0;
};
