#include "console/clock_display.h"

#include <cstdio>

#include "platform/run_error.h"

// The countdown is not kept by a timer of its own: it is worked out from the steady clock's
// tick number whenever the main thread looks, which gives the same updates as counting each
// tick down would, with nothing running beside the main thread.

void ClockDisplay::arm(int seconds) {
  if (seconds < 1 || seconds > 86400) throw RunError(5);
  periodTicks_ = static_cast<int>(ticksOfSeconds(seconds));
}

void ClockDisplay::enable() {
  if (enabled_) return;
  enabled_ = true;
  // A full period from the tick in which the clock starts: the first update falls due at
  // the period-th tick boundary after this moment.
  nextDueTick_ = tickAt(clock_.now()) + periodTicks_;
}

void ClockDisplay::disable() {
  enabled_ = false;
  due_ = false;
}

void ClockDisplay::countTicks() {
  if (!enabled_ || periodTicks_ == 0) return;
  const std::int64_t tick = tickAt(clock_.now());
  if (tick < nextDueTick_) return;
  // However many periods went by, one update is due; the countdown keeps its cadence.
  due_ = true;
  nextDueTick_ += ((tick - nextDueTick_) / periodTicks_ + 1) * periodTicks_;
}

void ClockDisplay::deliverDue() {
  countTicks();
  if (!due_ || !enabled_ || drawing_) return;
  due_ = false;
  drawing_ = true;
  struct DrawingEnds {
    bool& drawing;
    ~DrawingEnds() { drawing = false; }
  } ends{drawing_};
  Console::Batch oneWrite(console_);
  const std::string text = timeText();
  const bool stillShown = !shownText_.empty() && console_.drawings() == shownAfter_ &&
                          console_.foreground() == shownForeground_ &&
                          console_.background() == shownBackground_;
  if (stillShown) {
    std::size_t same = 0;
    while (same < text.size() && text[same] == shownText_[same]) ++same;
    if (same < text.size()) {
      console_.moveCursor(23, 60 + static_cast<int>(same));
      console_.writeCharacters(std::string_view(text).substr(same));
    }
    console_.moveCursor(24, 1);  // where the line end after the whole text leaves it
  } else {
    console_.moveCursor(23, 60);
    console_.writeLine(text);
  }
  shownText_ = text;
  shownForeground_ = console_.foreground();
  shownBackground_ = console_.background();
  shownAfter_ = console_.drawings();
}

std::string ClockDisplay::timeText() {
  TimeOfDay t = clock_.timeOfDay();
  int seconds = (t.hours * 60 + t.minutes) * 60 + t.seconds + (t.hundredths >= 50 ? 1 : 0);
  seconds %= 24 * 60 * 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

Cycles ClockDisplay::nextDueAt() {
  if (!enabled_ || periodTicks_ == 0) return kNoDeadline;
  countTicks();
  if (due_) return clock_.now();
  return nextDueTick_ * kCyclesPerTick;
}
