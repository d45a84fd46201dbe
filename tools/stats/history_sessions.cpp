/*
 * Rebuilds what a session showed by replaying its history rows through the scoring rules. A caller
 * picks the tally by session key and feeds it rows in written order; the figures can then be read
 * at any point without changing the tally. Both lookups share one remembered position in the map,
 * so a run of rows with the same key costs one search.
 */
#include "tools/stats/history_sessions.h"

#include <algorithm>

#include "exercise/score_rules.h"
#include "platform/run_error.h"
#include "text/number_from_text.h"

void SessionTally::add(const HistoryRow& row) {
  if (rows_++ == 0) {
    list_ = row.list;
    maxErrors_ = row.maxErrors;
    opts_ = row.opts;
    scored_ = numberFromText(maxErrors_) == 0;
    startSpeed_ = row.cpm;
  }
  // Taken before the final check, so rows that are not final still count towards the median.
  if (row.rtMs) responses_.push_back(*row.rtMs);
  if (!row.final || ended_) return;
  // As the trainer counts, with its own rules. What would have raised an error there ended
  // that exercise: no row follows it, and nothing more is counted.
  try {
    const auto errors = static_cast<std::int16_t>(row.errors);
    score_.beginAttempt();
    score_.addFinalAnswer(row.cpm, errors);
    if (scored_) score_.score(row.attempt, row.cpm, row.sent.size(), errors);
  } catch (const RunError&) {
    ended_ = true;
  }
  // Also reached by the row that raised the error, so that row's speed stands as the last one.
  endSpeed_ = row.cpm;
}

SessionFigures SessionTally::figures(const std::string& key) const {
  SessionFigures f;
  // A key without 'Z' gives an empty start, because npos + 1 wraps to 0.
  f.start = key.substr(0, key.find('Z') + 1);
  if (rows_ == 0) return f;
  f.list = list_;
  f.maxErrors = maxErrors_;
  f.opts = opts_;
  f.scored = scored_;
  f.startSpeed = startSpeed_;
  f.attempts = score_.attempts;
  f.totalErrors = score_.totalErrors;
  f.evaluation = score_.evaluation;
  f.maxSpeed = score_.maxSpeed;
  f.totalScore = score_.totalScore;
  f.endSpeed = endSpeed_;
  f.complete = score_.attempts >= kScoredAttempts;
  if (!responses_.empty()) {
    std::vector<std::int64_t> sorted = responses_;
    std::sort(sorted.begin(), sorted.end());
    // Four times 100, 200, 300, 500 give mid 2 and a median of (200 + 300) / 2 = 250; three give
    // mid 1, the middle one.
    const std::size_t mid = sorted.size() / 2;
    f.medianResponseMs =
        sorted.size() % 2
            ? static_cast<double>(sorted[mid])
            : (static_cast<double>(sorted[mid - 1]) + static_cast<double>(sorted[mid])) / 2;
  }
  return f;
}

// "a,seed=5,b" becomes "a,b"; an empty text or a lone seed becomes "-", so both compare equal to a
// session without options.
std::string optionsWithoutSeed(std::string_view opts) {
  std::string kept;
  while (!opts.empty()) {
    const std::size_t comma = opts.find(',');
    const std::string_view item = opts.substr(0, comma);
    opts.remove_prefix(comma == std::string_view::npos ? opts.size() : comma + 1);
    if (item.rfind("seed=", 0) == 0) continue;
    if (!kept.empty()) kept += ',';
    kept += item;
  }
  return kept.empty() ? "-" : kept;
}

SessionTally& SessionTallies::of(std::string_view key) {
  if (last_ == byKey_.end() || last_->first != key) {
    last_ = byKey_.find(key);
    // Inserting into a std::map moves no other entry, so references handed out earlier stay valid.
    if (last_ == byKey_.end()) last_ = byKey_.emplace(std::string(key), SessionTally()).first;
  }
  return last_->second;
}

SessionTally* SessionTallies::find(std::string_view key) {
  if (last_ == byKey_.end() || last_->first != key) last_ = byKey_.find(key);
  return last_ == byKey_.end() ? nullptr : &last_->second;
}
