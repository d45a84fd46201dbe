#include <algorithm>

#include "exercise/exercise.h"
#include "morse/speed.h"
#include "text/upper_ascii.h"

namespace {
constexpr int kNormalFg = 7, kNormalBg = 0, kReverseFg = 0, kReverseBg = 7;
}  // namespace

void Exercise::runCycle() {
  attempts = 0;
  totalErrors = 0;
  totalScore = 0;
  if (history_) history_->startSession(callsignPath, maxErrorsText);
  while (runAttempt() != "n") {
  }
  finish();
}

std::string Exercise::runAttempt() {
  attempts = add16(attempts, 1);
  callsign = callsignFile_.drawCallsign();
  if (hintShown_) clearHint();

  int rep = 0;
  for (;;) {
    ++rep;
    console_.pauseOrKey(1);
    // Every third callsign lower, every fifth higher; the fifth wins on multiples of 15.
    attemptTone = tone;
    if (attempts % 3 == 0) attemptTone = add16(tone, -40);
    if (attempts % 5 == 0) attemptTone = add16(tone, 40);
    writeTone(attemptTone);
    if (callsignObserver) callsignObserver->sendingStarts();
    sendCallsign();

    clearAnswerField();
    keyTimes_.startAnswer();
    answer = toUpperAscii(console_.readLine("", false));
    if (dashIsSlash) std::replace(answer.begin(), answer.end(), '-', '/');
    if (history_) {
      enterAt_ = platform_.clock.now();
      enterMillis_ = history_->utcMillisNow();
    }
    attemptErrors = markAnswer();
    if (hint && attemptErrors != 0) showHint();
    sentDot_ = dotTicks;
    if (callsignObserver) callsignObserver->sendingAnswered(callsign, answer, attemptErrors);

    if (attemptErrors > maxErrors) break;
    if (attemptErrors != 0) {
      recordAnswer(rep, attemptErrors, false, std::nullopt);
      tones_.beep();
      console_.pauseOrKey(1);
    }
    if (attemptErrors == 0) break;
  }

  sentSpeed = shownSpeed();
  if (attemptErrors != 0) {
    tones_.beep();
    dotTicks = dotTicks + kAdaptStep;
  } else {
    dotTicks = dotTicks + -kAdaptStep;
  }
  writeSpeed();
  addErrors();

  console_.moveCursor(12, 15);
  console_.writeText(callsign);
  console_.writeText(std::string(20, ' '));
  console_.writeFormatted(texts().sentSpeed, sentSpeed);
  console_.writeFormattedLine("#### CPM         ", updateMaxSpeed());

  const std::int16_t markedErrors = attemptErrors;  // scoring may lower it
  if (maxErrors == 0) scoreAttempt();
  showStatistics();
  recordAnswer(rep, markedErrors, true,
               maxErrors == 0 ? std::optional<float>(points) : std::nullopt);

  console_.moveCursor(20, 2, false);
  console_.writeLine(texts().promptRow);
  if (attempts % 50 == 0) keyer_.milestoneSignal();
  return waitBetweenAttempts();
}

void Exercise::sendCallsign() {
  if (!headCopy) {
    try {
      keyer_.sendCallsign(callsign, attemptTone, dotTicks, farnsworthCpm);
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
    keyer_.sendCallsign(callsign, attemptTone, dotTicks, farnsworthCpm);
    if (std::optional<Cycles> end = toneWatch_.lastToneEndsAt()) keyHold_.holdUntil(*end);
  } catch (const LineInterrupted&) {
    toneWatch_.afterEachWait(nullptr);
    // The report stands where a Ctrl+C in an empty answer puts it.
    clearAnswerField();
    throw;
  }
  toneWatch_.afterEachWait(nullptr);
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
  const std::vector<std::string> rows = hintRows(
      hintEntries(callsign, answer, morseTable_, texts().hint), kHintRows, 80 - kHintIndent);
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
  const std::size_t length = callsign.size();
  std::int16_t errors = 0;
  console_.moveCursor(11, 15);
  for (std::size_t i = 0; i < length; ++i) {
    std::string typed = i < answer.size() ? answer.substr(i, 1) : "";
    if (i < answer.size() && answer[i] == callsign[i]) {
      console_.setColours(kNormalFg, kNormalBg);
    } else {
      // A missing character counts but leaves no mark.
      console_.setColours(kReverseFg, kReverseBg);
      errors = add16(errors, 1);
    }
    console_.writeText(typed);
  }
  if (answer.size() > length) {
    console_.setColours(kReverseFg, kReverseBg);
    console_.writeText(answer.substr(length));
    errors = add16(errors, static_cast<int>(answer.size() - length));
  }
  console_.setColours(kNormalFg, kNormalBg);
  console_.writeText(texts().answerErrors);
  console_.writeInteger(errors);
  console_.writeLine(std::string(20, ' '));
  return errors;
}

std::string Exercise::waitBetweenAttempts() {
  clockDisplay_.enable();
  std::string keyText;
  for (;;) {
    clockDisplay_.deliverDue();
    keyText = console_.pollKey();
    switch (keyText.empty() ? '\0' : keyText.back()) {
      case 'M':
        if (dotTicks < 2.99f) {
          dotTicks = dotTicks + kAdaptStep;
          writeSpeed();
        }
        break;
      case 'K':
        if (dotTicks > 0.1f) {
          dotTicks = dotTicks + -kAdaptStep;
          writeSpeed();
        }
        break;
      case 'H':
        if (tone < 1000) {
          tone = add16(tone, 10);
          writeTone(tone);
        }
        break;
      case 'P':
        if (tone > 600) {
          tone = add16(tone, -10);
          writeTone(tone);
        }
        break;
      default:
        break;
    }
    if (keyText == "\r" || keyText == "n") break;
    // Sleep until the next key or the next clock update; keys already waiting are taken at
    // once.
    if (keyText.empty()) console_.keyboard().waitForKey(clockDisplay_.nextDueAt());
  }
  clockDisplay_.disable();
  return keyText;
}

void Exercise::finish() {
  callsignFile_.close();
  SettingsFile settings(platform_.files, maxErrorsText);
  if (keepsRecordsUntouched()) {
    // Results under other conditions do not mix with the records: the bests go back as read.
    settings.save(tone, dotTicks, bestEvaluation, bestEvaluation, bestSpeed, bestSpeed, bestScore,
                  bestScore);
  } else {
    settings.save(tone, dotTicks, evaluation, bestEvaluation, maxSpeed, bestSpeed, totalScore,
                  bestScore);
  }
  endNormally(kExitNormal);
}

void Exercise::recordAnswer(int rep, std::int16_t errors, bool final, std::optional<float> scored) {
  if (!history_) return;
  AnswerRecord record;
  record.attempt = attempts;
  record.rep = rep;
  record.sent = callsign;
  record.typed = answer;
  record.errors = errors;
  record.final = final;
  record.dotTicks = sentDot_;
  record.cpm = final ? sentSpeed : cpmFromDot(sentDot_);
  record.tone = attemptTone;
  record.points = scored;
  record.enterMillis = enterMillis_;
  record.enterAt = enterAt_;
  record.firstKeyAt = keyTimes_.firstKeyAt();
  record.lastToneEndAt = toneWatch_.lastToneEndsAt();
  history_->record(record);
}
