#include <algorithm>
#include <cstdio>

#include "exercise/exercise.h"

std::string runErrorText(int number, Language language) {
  const ExerciseTexts& texts = exerciseTexts(language);
  auto text = texts.runErrors.find(number);
  return text == texts.runErrors.end() ? texts.unknownRunError : text->second;
}

std::string Exercise::detailOf(const RunError& error) const {
  auto reason = texts().reasons.find(error.reason());
  if (reason == texts().reasons.end()) return error.detail();
  return error.subject().empty() ? reason->second : error.subject() + ": " + reason->second;
}

void Exercise::handleRunError(const RunError& error) {
  if (handlerBusy_) {
    // An error while the handler repairs: the report line, straight to the console. The code
    // location is the handler's own, offset by the error number, so reports can be told apart.
    char location[16];
    std::snprintf(location, sizeof location, "%04X:%04X", 0x1F2Cu,
                  0x0100u + 16u * static_cast<unsigned>(error.number() & 0xFF));
    console_.writeStraight("\r\n" + runErrorText(error.number(), options_.language) +
                           texts().fatalWhere + location + "\r\n");
    endFatally(kExitError);
  }
  handlerBusy_ = true;
  console_.setColours(kNormalForeground, kNormalBackground);
  console_.writeText(texts().errorNumber);
  console_.writeIntegerLine(static_cast<std::int16_t>(error.number()));
  const std::string detail = detailOf(error);
  for (std::string_view rest = detail; !rest.empty();) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    console_.writeLine(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  endNormally(kExitError);
}

void Exercise::endInterrupted() {
  console_.discardWaitingKeys();
  console_.writeStraight(texts().interrupted);
  endFatally(kExitInterrupted);
}

void Exercise::endSoundLost() {
  console_.setColours(kNormalForeground, kNormalBackground);
  console_.moveCursor(22, 2);
  console_.writeLine(texts().soundLost);
  // Sound is only sent once the attempts have begun, when the settings hold the run's values.
  if (score_.attempts > 0) {
    try {
      callsignFile_.close();
      SettingsFile(platform_.files, commandLine_.maxErrorsText).save(settings_, results());
    } catch (const RunError& error) {
      handleRunError(error);
    }
  }
  endNormally(kExitError);
}

void Exercise::releaseAll() {
  clockDisplay_.disable();
  callsignFile_.close();
  tones_.stopAll();
}

void Exercise::endNormally(int status) {
  releaseAll();
  console_.setCursorVisible(true);
  exitProgram(status);
}

void Exercise::endFatally(int status) {
  releaseAll();
  if (platform_.process.consoleIsInteractive) {
    console_.writeStraight(std::string("\r\n") + texts().pressAKey);
    console_.setCursorVisible(true);
    // A short pause, so that a key still held down from before is not taken for the answer.
    platform_.clock.sleepUntil(platform_.clock.now() + kCyclesPerSecond / 2);
    console_.discardWaitingKeys();
    console_.waitKey();
    console_.writeStraight("\r\n");
  }
  console_.setCursorVisible(true);
  exitProgram(status);
}
