#include <cfloat>
#include <cmath>

#include "exercise/exercise.h"
#include "exercise/number_from_text.h"
#include "text/upper_ascii.h"

void Exercise::prepare() {
  random_.seedFromClock(platform_.clock.timeOfDay());
  // From here on every run-time error reaches handleRunError through run(). Before, only a
  // count text too large for a number can fail, and it ends the same way.
  clockDisplay_.arm(1);
  tone = kDefaultTone;
  morseTable_.load();
  callsignFile_.open(callsignPath);

  Settings settings = loadSettings();
  tone = settings.tone;
  dotTicks = settings.dotTicks;
  bestEvaluation = settings.bestEvaluation;
  bestSpeed = settings.bestSpeed;
  bestScore = settings.bestScore;

  if (dotTicks != 0.0f) {
    console_.clearScreen();
    console_.writeFormattedLine(texts().savedSpeed, shownSpeed());
    std::string confirmation = toUpperAscii(console_.readLine(texts().confirmPrompt, true));
    if (confirmation.empty() || confirmation[0] != texts().confirmYes) dotTicks = 0;
  }
  console_.clearScreen();
  // A confirmed saved speed is taken as it is, without the range check.
  if (dotTicks == 0.0f) askStartingSpeed();
  showHeader();
  waitForEnter();
}

Settings Exercise::loadSettings() {
  SettingsFile settingsFile(platform_.files, maxErrorsText);
  for (;;) {
    try {
      return settingsFile.load();
    } catch (const RunError& error) {
      if (error.number() != 53) throw;
      // The handler's one repair: a missing settings file is made from the current values
      // and read again. A failure while making it ends the run fatally.
      handlerBusy_ = true;
      try {
        settingsFile.createInitial(tone, dotTicks, bestSpeed, bestScore);
      } catch (const RunError& inner) {
        handleRunError(inner);
      }
      handlerBusy_ = false;
    }
  }
}

void Exercise::askStartingSpeed() {
  for (;;) {
    console_.writeLine(texts().speedQuestion);
    double typed = numberFromText(console_.readLine("  ", false));
    if (typed == 0.0) throw RunError(11);
    double quotient = 109.2 / typed;
    if (std::fabs(quotient) > FLT_MAX) throw RunError(6);
    dotTicks = static_cast<float>(quotient);
    if (dotTicks != 0.0f && dotTicks <= kSlowestDotTicks) return;
    console_.clearScreen();
  }
}

void Exercise::showHeader() {
  console_.moveCursor(5, 3);
  console_.writeFormattedLine(texts().speedHeader, shownSpeed());
  console_.moveCursor(6, 3);
  console_.writeFormattedLine(texts().toneHeader, tone);
  console_.moveCursor(6, 14);
  console_.writeFormattedLine(texts().bestEvaluationHeader, bestEvaluation);
  console_.moveCursor(6, 38);
  console_.writeFormattedLine(texts().bestSpeedHeader, bestSpeed);
  if (maxErrors == 0) {
    // Starts on the "CPM" of the best speed and hides it.
    console_.moveCursor(6, 57);
    console_.writeFormattedLine(texts().bestScoreHeader, bestScore);
  }
  console_.writeLine(texts().pressEnterToStart);
}
