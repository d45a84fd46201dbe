#include <algorithm>

#include "exercise/exercise.h"
#include "morse/speed.h"
#include "text/upper_ascii.h"

void Exercise::runCycle() {
  score_ = SessionScore();
  for (AttemptObserver* observer : observers_)
    observer->cycleStarts(commandLine_.callsignPath, commandLine_.maxErrorsText);
  while (runAttempt() != "n") {
  }
  finish();
}

std::string Exercise::runAttempt() {
  attempt_ = Attempt();
  attempt_.number = score_.beginAttempt();
  attempt_.callsign = callsignFile_.drawCallsign();
  if (hintShown_) clearHint();

  for (;;) {
    ++attempt_.rep;
    // Every third callsign lower, every fifth higher; the fifth wins on multiples of 15.
    attempt_.tone = settings_.tone;
    if (attempt_.number % 3 == 0) attempt_.tone = add16(settings_.tone, -40);
    if (attempt_.number % 5 == 0) attempt_.tone = add16(settings_.tone, 40);
    attempt_.dotTicks = settings_.dotTicks;
    for (AttemptObserver* observer : observers_) observer->pauseStarts(attempt_);
    console_.pauseOrKey(kPauseBeforeSendingSeconds);
    writeTone(attempt_.tone);
    for (AttemptObserver* observer : observers_) observer->sendingStarts(attempt_);
    sendCallsign();

    clearAnswerField();
    keyTimes_.startAnswer();
    attempt_.answer = toUpperAscii(console_.readLine("", false));
    if (options_.dashIsSlash)
      std::replace(attempt_.answer.begin(), attempt_.answer.end(), '-', '/');
    attempt_.enterAt = platform_.clock.now();
    attempt_.firstKeyAt = keyTimes_.firstKeyAt();
    attempt_.lastToneEndAt = toneWatch_.lastToneEndsAt();
    for (AttemptObserver* observer : observers_) observer->answerEntered(attempt_);
    attempt_.errors = markAnswer();
    if (options_.hint && attempt_.errors != 0) showHint();

    if (attempt_.errors > commandLine_.maxErrors) break;
    if (attempt_.errors != 0) {
      attempt_.cpm = cpmFromDot(attempt_.dotTicks);
      answerMarked();
      tones_.beep();
      console_.pauseOrKey(1);
    }
    if (attempt_.errors == 0) break;
  }

  attempt_.final = true;
  attempt_.cpm = shownSpeed();
  if (attempt_.errors != 0) {
    tones_.beep();
    settings_.dotTicks = settings_.dotTicks + kAdaptStep;
  } else {
    settings_.dotTicks = settings_.dotTicks - kAdaptStep;
  }
  writeSpeed();
  addErrors();

  console_.moveCursor(12, 15);
  console_.writeText(attempt_.callsign);
  console_.writeText(std::string(20, ' '));
  console_.writeFormatted(texts().sentSpeed, attempt_.cpm);
  console_.writeFormattedLine("#### CPM         ", score_.maxSpeed);

  if (commandLine_.maxErrors == 0) scoreAttempt();
  showStatistics();
  answerMarked();

  console_.moveCursor(20, 2, false);
  console_.writeLine(texts().promptRow);
  if (attempt_.number % 50 == 0) keyer_.milestoneSignal();
  return waitBetweenAttempts();
}

void Exercise::answerMarked() {
  for (AttemptObserver* observer : observers_) observer->answerMarked(attempt_);
}

void Exercise::sendCallsign() {
  if (!options_.headCopy) {
    try {
      keyCallsign();
    } catch (const LineInterrupted&) {
      // A Ctrl+C the sound device took while its sound did not move: reported where the
      // answer would have taken it.
      clearAnswerField();
      throw;
    }
    return;
  }
  keyHold_.begin();
  toneWatch_.afterEachWait([this] { keyHold_.throwAwayWaiting(); });
  try {
    keyCallsign();
    if (std::optional<Cycles> end = toneWatch_.lastToneEndsAt()) keyHold_.holdUntil(*end);
  } catch (const LineInterrupted&) {
    toneWatch_.afterEachWait(nullptr);
    // The report stands where a Ctrl+C in an empty answer puts it.
    clearAnswerField();
    throw;
  }
  toneWatch_.afterEachWait(nullptr);
}

void Exercise::keyCallsign() {
  if (!options_.fist.on()) {
    keyer_.sendCallsign(attempt_.callsign, attempt_.tone, settings_.dotTicks,
                        options_.farnsworthCpm);
    return;
  }
  const FistKeying fist{
      .style = options_.fist,
      .stationSeed = fistStationSeed(options_.fistSeed, attempt_.number),
      .sendingSeed = fistSendingSeed(options_.fistSeed, attempt_.number, attempt_.rep)};
  attempt_.fistRatio = keyer_
                           .sendCallsign(attempt_.callsign, attempt_.tone, settings_.dotTicks,
                                         options_.farnsworthCpm, fist)
                           .ratio;
}

void Exercise::clearAnswerField() {
  console_.moveCursor(11, 15);
  console_.writeLine(std::string(39, ' '));
  console_.moveCursor(11, 15);
}

namespace {
// The hint's rows: rows 13 to 16 are free of the exercise's own text, but row 13 takes what
// runs on from row 12. The rows are written whole, over what a line that had to be typed
// again left there, with the entries from column 3.
constexpr int kHintRow = 14, kHintRows = 3;
constexpr std::size_t kHintIndent = 2;
}  // namespace

void Exercise::showHint() {
  const std::vector<std::string> rows =
      hintRows(hintEntries(attempt_.callsign, attempt_.answer, morseTable_, texts().hint),
               kHintRows, 80 - kHintIndent);
  for (int i = 0; i < kHintRows; ++i) {
    console_.moveCursor(kHintRow + i, 1);
    console_.writeCharacters(std::string(kHintIndent, ' ') + rows[static_cast<std::size_t>(i)]);
  }
  hintShown_ = true;
}

void Exercise::clearHint() {
  for (int i = 0; i < kHintRows; ++i) {
    console_.moveCursor(kHintRow + i, 1);
    console_.writeCharacters(std::string(80, ' '));
  }
  hintShown_ = false;
}

std::int16_t Exercise::markAnswer() {
  const std::string& callsign = attempt_.callsign;
  const std::string& answer = attempt_.answer;
  const std::size_t length = callsign.size();
  std::int16_t errors = 0;
  console_.moveCursor(11, 15);
  for (std::size_t i = 0; i < length; ++i) {
    std::string typed = i < answer.size() ? answer.substr(i, 1) : "";
    if (i < answer.size() && answer[i] == callsign[i]) {
      console_.setColours(kNormalForeground, kNormalBackground);
    } else {
      // A missing character counts but leaves no mark.
      console_.setColours(kReverseForeground, kReverseBackground);
      errors = add16(errors, 1);
    }
    console_.writeText(typed);
  }
  if (answer.size() > length) {
    console_.setColours(kReverseForeground, kReverseBackground);
    console_.writeText(answer.substr(length));
    errors = add16(errors, static_cast<int>(answer.size() - length));
  }
  console_.setColours(kNormalForeground, kNormalBackground);
  console_.writeText(texts().answerErrors);
  console_.writeInteger(errors);
  console_.writeLine(std::string(20, ' '));
  return errors;
}

std::string Exercise::waitBetweenAttempts() {
  clockDisplay_.enable();
  std::string keyText;
  // After a wait that ran to the clock's update with no key, none is asked for: a key typed
  // meanwhile wakes the next wait at once.
  bool keyMayWait = true;
  for (;;) {
    clockDisplay_.deliverDue();
    keyText = keyMayWait ? console_.pollKey() : "";
    // An arrow's key text ends in its scan code, which is a letter's code: Right is 77 "M",
    // Left 75 "K", Up 72 "H", Down 80 "P"; so the letters typed alone do the same, for
    // keyboards and terminals without the arrows. The speed goes slower while a step more
    // stays within the 3 ticks the speed question allows (about 36 CPM), faster while a step
    // more keeps the dot clear of 0, where no speed can be shown (about 1200 CPM at most).
    switch (keyText.empty() ? '\0' : keyText.back()) {
      case 'M':
        if (settings_.dotTicks < 2.99f) {
          settings_.dotTicks = settings_.dotTicks + kAdaptStep;
          writeSpeed();
        }
        break;
      case 'K':
        if (settings_.dotTicks > 0.1f) {
          settings_.dotTicks = settings_.dotTicks - kAdaptStep;
          writeSpeed();
        }
        break;
      case 'H':
        if (settings_.tone < 1000) {
          settings_.tone = add16(settings_.tone, 10);
          writeTone(settings_.tone);
        }
        break;
      case 'P':
        if (settings_.tone > 600) {
          settings_.tone = add16(settings_.tone, -10);
          writeTone(settings_.tone);
        }
        break;
      default:
        break;
    }
    if (keyText == "\r" || keyText == "n") break;
    // Sleep until the next key or the next clock update; keys already waiting are taken at
    // once.
    if (keyText.empty()) keyMayWait = console_.waitForKeyUntil(clockDisplay_.nextDueAt());
  }
  clockDisplay_.disable();
  return keyText;
}

void Exercise::finish() {
  callsignFile_.close();
  SettingsFile(platform_.files, commandLine_.maxErrorsText).save(settings_, results());
  endNormally(kExitNormal);
}

SessionResults Exercise::results() const {
  // Results under other conditions do not mix with the records: the bests go back as read.
  if (keepsRecordsUntouched()) return SessionResults::keeping(settings_);
  return {score_.evaluation, score_.maxSpeed, score_.totalScore};
}
