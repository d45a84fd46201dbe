/*
 * Builds one history row from each marked answer and hands the rows to the answer history as text.
 * cycleStarts sets the session fields, answerEntered then notes the wall-clock time, and
 * answerMarked joins both with the attempt's figures, adds the line to kept_ and tries one write.
 * Unwritten lines stay in kept_, in order, until a later answer or writeKept gets them through.
 */
#include "exercise/history_recorder.h"

#include <cmath>
#include <cstdio>

#include "files/history_format.h"

namespace {

// Either moment missing gives no value rather than 0; a key pressed before the last tone ended
// gives a negative one.
std::optional<std::int64_t> millisBetween(std::optional<Cycles> from, std::optional<Cycles> to) {
  if (!from || !to) return std::nullopt;
  return std::llround(static_cast<double>(*to - *from) * 1000.0 / kCyclesPerSecond);
}

}  // namespace

void HistoryRecorder::cycleStarts(std::string_view callsignPath, std::string_view maxErrorsText) {
  session_ = utcTimeText(history_.utcMillisNow(), false) + "-" + std::to_string(processId_);
  std::size_t slash = callsignPath.find_last_of('/');
  list_ =
      std::string(slash == std::string_view::npos ? callsignPath : callsignPath.substr(slash + 1));
  maxErrors_ = std::string(maxErrorsText);
}

void HistoryRecorder::answerEntered(const Attempt&) { enterMillis_ = history_.utcMillisNow(); }

void HistoryRecorder::answerMarked(const Attempt& attempt) {
  if (failed_) return;
  HistoryRow row;
  row.session = session_;
  row.time = utcTimeText(enterMillis_, true);
  row.list = list_;
  row.maxErrors = maxErrors_;
  row.attempt = attempt.number;
  row.rep = attempt.rep;
  row.sent = attempt.callsign;
  row.typed = attempt.answer;
  row.errors = attempt.errors;
  row.final = attempt.final;
  row.dotTicks = attempt.dotTicks;
  row.cpm = attempt.cpm;
  row.tone = attempt.tone;
  row.points = attempt.points;
  row.rtMs = millisBetween(attempt.lastToneEndAt, attempt.enterAt);
  row.firstMs = millisBetween(attempt.lastToneEndAt, attempt.firstKeyAt);
  row.opts = options_;
  if (sendingMet_) row.band = sendingMet_();
  if (attempt.fistRatio) {
    char ratio[32];
    std::snprintf(ratio, sizeof ratio, "ratio=%.2f", *attempt.fistRatio);
    // An absent or "-" band is replaced by the ratio, while a band "x" becomes "x,ratio=3.21".
    row.band = row.band && *row.band != "-" ? *row.band + "," + ratio : ratio;
  }
  bandColumn_ = bandColumn_ || row.band;
  kept_ += historyLine(row);
  ++keptRows_;
  writeKept(1);
}

bool HistoryRecorder::writeKept(int tries) {
  for (int n = 0; n < tries && !failed_ && keptRows_ > 0; ++n) {
    const std::string lines =
        bandColumn_ ? historyHeader(true) + kept_ + historyHeader(false) : kept_;
    switch (history_.append(historyPreamble(), lines)) {
      case AnswerHistory::Outcome::kWritten:
        // Cleared only after a successful write, so a busy history loses no row and the next try
        // offers them all.
        kept_.clear();
        keptRows_ = 0;
        break;
      case AnswerHistory::Outcome::kBusy:
        break;
      case AnswerHistory::Outcome::kFailed:
        failed_ = true;
        break;
    }
  }
  return keptRows_ == 0;
}
