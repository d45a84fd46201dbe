#include <cfloat>
#include <cmath>

#include "exercise/exercise.h"
#include "morse/speed.h"
#include "text/number_from_text.h"
#include "text/upper_ascii.h"

namespace {

// Row 9, below the header (rows 5 and 6) and the line that asks for Enter (row 7): where a
// session whose options keep the stored bests says so.
constexpr int kRecordsNoticeRow = 9;

}  // namespace

void Exercise::prepare() {
  random_.seedFromClock(platform_.clock.timeOfDay());
  // From here on every run-time error reaches handleRunError through run(). Before, only a
  // count text too large for a number can fail, and it ends the same way.
  clockDisplay_.arm(1);
  settings_.tone = kDefaultTone;
  morseTable_.load();
  callsignFile_.open(commandLine_.callsignPath);

  settings_ = loadSettings();
  if (settings_.dotTicks != 0.0f) {
    console_.clearScreen();
    console_.writeFormattedLine(texts().savedSpeed, shownSpeed());
    std::string confirmation = toUpperAscii(console_.readLine(texts().confirmPrompt, true));
    if (confirmation.empty() || confirmation[0] != texts().confirmYes) settings_.dotTicks = 0;
  }
  console_.clearScreen();
  // A confirmed saved speed is taken as it is, without the range check.
  if (settings_.dotTicks == 0.0f) askStartingSpeed();
  showHeader();
  waitForEnter();
}

Settings Exercise::loadSettings() {
  SettingsFile settingsFile(platform_.files, commandLine_.maxErrorsText);
  for (;;) {
    try {
      return settingsFile.load();
    } catch (const RunError& error) {
      if (error.number() != 53) throw;
      // The handler's one repair: a missing settings file is made from the current values
      // and read again. A failure while making it ends the run fatally.
      handlerBusy_ = true;
      try {
        settingsFile.createInitial(settings_);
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
    double quotient = kCpmTicksDouble / typed;
    if (std::fabs(quotient) > FLT_MAX) throw RunError(6);
    settings_.dotTicks = static_cast<float>(quotient);
    if (settings_.dotTicks != 0.0f && settings_.dotTicks <= kSlowestDotTicks) return;
    console_.clearScreen();
  }
}

void Exercise::showHeader() {
  console_.moveCursor(5, 3);
  console_.writeFormattedLine(texts().speedHeader, shownSpeed());
  console_.moveCursor(6, 3);
  console_.writeFormattedLine(texts().toneHeader, settings_.tone);
  console_.moveCursor(6, 14);
  console_.writeFormattedLine(texts().bestEvaluationHeader, settings_.bestEvaluation);
  console_.moveCursor(6, 38);
  console_.writeFormattedLine(texts().bestSpeedHeader, settings_.bestSpeed);
  if (commandLine_.maxErrors == 0) {
    // Starts on the "CPM" of the best speed and hides it.
    console_.moveCursor(6, 57);
    console_.writeFormattedLine(texts().bestScoreHeader, settings_.bestScore);
  }
  console_.writeLine(texts().pressEnterToStart);
  if (keepsRecordsUntouched()) {
    // On a row that no later screen writes; the cursor goes back where it was.
    const int row = console_.row(), column = console_.column();
    console_.moveCursor(kRecordsNoticeRow, 1);
    console_.writeText(texts().recordsUntouched);
    console_.moveCursor(row, column);
  }
}
