#include "tools/stats/history_sessions.h"

#include <algorithm>

#include "exercise/number_from_text.h"
#include "exercise/score_rules.h"
#include "platform/run_error.h"

void SessionTally::add(const HistoryRow& row) {
  if (rows_++ == 0) {
    list_ = row.list;
    maxErrors_ = row.maxErrors;
    scored_ = numberFromText(maxErrors_) == 0;
    startSpeed_ = row.cpm;
  }
  if (row.rtMs) responses_.push_back(*row.rtMs);
  if (!row.final) return;
  // As the trainer counts: in 16 bits, the final answers only, the points of the first 50.
  attempts_ = static_cast<std::int16_t>(attempts_ + 1);
  totalErrors_ = static_cast<std::int16_t>(totalErrors_ + row.errors);
  evaluation_ = evaluationAfter(totalErrors_, attempts_);
  maxSpeed_ = maxSpeedAfter(maxSpeed_, row.cpm, static_cast<std::int16_t>(row.errors));
  if (scored_ && row.attempt <= kSessionAttempts) {
    try {
      totalScore_ = totalScore_ +
                    attemptPoints(row.cpm, row.sent.size(), static_cast<std::int16_t>(row.errors));
    } catch (const RunError&) {
      // Points beyond single precision ended that exercise: it scored nothing more.
    }
  }
  endSpeed_ = row.cpm;
}

SessionFigures SessionTally::figures(const std::string& key) const {
  SessionFigures f;
  f.start = key.substr(0, key.find('Z') + 1);
  if (rows_ == 0) return f;
  f.list = list_;
  f.maxErrors = maxErrors_;
  f.scored = scored_;
  f.startSpeed = startSpeed_;
  f.attempts = attempts_;
  f.totalErrors = totalErrors_;
  f.evaluation = evaluation_;
  f.maxSpeed = maxSpeed_;
  f.totalScore = totalScore_;
  f.endSpeed = endSpeed_;
  f.complete = attempts_ >= kSessionAttempts;
  if (!responses_.empty()) {
    std::vector<std::int64_t> sorted = responses_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t mid = sorted.size() / 2;
    f.medianResponseMs =
        sorted.size() % 2
            ? static_cast<double>(sorted[mid])
            : (static_cast<double>(sorted[mid - 1]) + static_cast<double>(sorted[mid])) / 2;
  }
  return f;
}

SessionTally& SessionTallies::of(std::string_view key) {
  if (last_ == byKey_.end() || last_->first != key) {
    last_ = byKey_.find(key);
    if (last_ == byKey_.end()) last_ = byKey_.emplace(std::string(key), SessionTally()).first;
  }
  return last_->second;
}

SessionTally* SessionTallies::find(std::string_view key) {
  if (last_ == byKey_.end() || last_->first != key) last_ = byKey_.find(key);
  return last_ == byKey_.end() ? nullptr : &last_->second;
}
