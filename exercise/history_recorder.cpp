#include "exercise/history_recorder.h"

#include <cmath>

#include "files/history_format.h"

namespace {

std::optional<std::int64_t> millisBetween(std::optional<Cycles> from, std::optional<Cycles> to) {
  if (!from || !to) return std::nullopt;
  return std::llround(static_cast<double>(*to - *from) * 1000.0 / kCyclesPerSecond);
}

}  // namespace

void HistoryRecorder::startSession(std::string_view callsignPath, std::string_view maxErrorsText) {
  session_ = utcTimeText(history_.utcMillisNow(), false) + "-" + std::to_string(processId_);
  std::size_t slash = callsignPath.find_last_of('/');
  list_ =
      std::string(slash == std::string_view::npos ? callsignPath : callsignPath.substr(slash + 1));
  maxErrors_ = std::string(maxErrorsText);
}

void HistoryRecorder::record(const AnswerRecord& answer) {
  if (failed_) return;
  HistoryRow row;
  row.session = session_;
  row.time = utcTimeText(answer.enterMillis, true);
  row.list = list_;
  row.maxErrors = maxErrors_;
  row.attempt = answer.attempt;
  row.rep = answer.rep;
  row.sent = answer.sent;
  row.typed = answer.typed;
  row.errors = answer.errors;
  row.final = answer.final;
  row.dotTicks = answer.dotTicks;
  row.cpm = answer.cpm;
  row.tone = answer.tone;
  row.points = answer.points;
  row.rtMs = millisBetween(answer.lastToneEndAt, answer.enterAt);
  row.firstMs = millisBetween(answer.lastToneEndAt, answer.firstKeyAt);
  row.opts = options_;
  if (withBand_) row.band = answer.band;
  failed_ = !history_.append(historyPreamble(withBand_), historyLine(row));
}
