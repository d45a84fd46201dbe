/*
 * Wires the parts of the exercise together, runs its stages in order and turns an error, interrupt
 * or lost sound device that escapes them into the matching ending. The speed row is written
 * through shownSpeed(), so a dot length without a showable speed raises a RunError there.
 */
#include "exercise/exercise.h"

#include <cfloat>
#include <cmath>

#include "morse/speed.h"

// Members are built in the header's declaration order, so toneWatch_ and keyTimes_ must stay
// declared ahead of the parts that take them.
Exercise::Exercise(Platform& platform, ExerciseOptions options)
    : platform_(platform),
      options_(options),
      toneWatch_(platform.tones, platform.clock),
      keyTimes_(platform.keyboard, platform.clock),
      tones_(toneWatch_, platform.screen),
      console_(platform.screen, keyTimes_, platform.clock, tones_),
      keyer_(morseTable_, tones_),
      callsignFile_(platform.files, random_),
      clockDisplay_(console_, platform.clock),
      keyHold_(keyTimes_, platform.clock, platform.screen) {
  if (options_.timesKeysWhileSending) toneWatch_.watchKeysDuringWaits(platform.keyboard);
}

void Exercise::run() {
  console_.setRedoText(texts().redo);
  try {
    start();
    prepare();
    runCycle();
  } catch (const RunError& error) {
    handleRunError(error);
  } catch (const LineInterrupted&) {
    endInterrupted();
  } catch (const ToneDeviceLost&) {
    endSoundLost();
  }
}

float Exercise::shownSpeed() const {
  // Tested before converting, so a zero dot raises 11 rather than 6; 1.82 ticks give 60 CPM.
  if (settings_.dotTicks == 0.0f) throw RunError(11);
  float speed = cpmFromDot(settings_.dotTicks);
  if (std::isinf(speed)) throw RunError(6);
  return speed;
}

void Exercise::writeSpeed() {
  console_.moveCursor(5, 12);
  console_.writeFormattedLine("#### CPM", shownSpeed());
}

void Exercise::writeTone(std::int16_t value) {
  console_.moveCursor(6, 9);
  console_.writeFormattedLine("####", value);
}

void Exercise::waitForEnter() {
  // Everything but Enter is swallowed. The wait sleeps on the keyboard instead of polling.
  for (;;) {
    if (console_.pollKey() == "\r") return;
    console_.waitForKeyUntil(kNoDeadline);
  }
}
