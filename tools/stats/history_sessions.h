#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exercise/score_rules.h"
#include "files/history_format.h"

// What the trainer's screen showed at the end of a session, reached from its rows with the
// trainer's own arithmetic.
struct SessionFigures {
  std::string start;  // "YYYY-MM-DDThh:mm:ssZ", from the session column
  std::string list;
  std::string maxErrors;
  std::string opts;      // the opt-in options of its first row, as the trainer named them
  bool scored = false;   // the count text reads as 0
  int attempts = 0;      // "Tentativi"
  int totalErrors = 0;   // "Errori"
  float evaluation = 0;  // "Valutazione"
  float maxSpeed = 0;    // "Massima velocità"
  float totalScore = 0;  // "Punteggio totale", attempts 1 to 50
  float startSpeed = 0;  // the speed of the first attempt and of the last
  float endSpeed = 0;
  std::optional<double> medianResponseMs;
  bool complete = false;  // all kScoredAttempts scored attempts were answered
};

// The figures of one attempt cycle of one trainer, reached a row at a time in the order the
// rows were written (the answers in the order they were typed). Holds the few texts of the
// first row, the running totals and the response times, whose median needs them all.
class SessionTally {
 public:
  void add(const HistoryRow& row);
  // The figures for the session of `key` (the rows' session column).
  SessionFigures figures(const std::string& key) const;
  std::size_t rows() const { return rows_; }

  bool kept = false;  // for a reader that chooses among the sessions

 private:
  std::size_t rows_ = 0;
  std::string list_, maxErrors_, opts_;
  bool scored_ = false;
  SessionScore score_;
  bool ended_ = false;  // a row the trainer could not count: nothing after it is
  float startSpeed_ = 0, endSpeed_ = 0;
  std::vector<std::int64_t> responses_;
};

// The options of a session as `--opts` compares them: its opts text without the band's
// «seed=N», which differs from session to session under the same conditions.
std::string optionsWithoutSeed(std::string_view opts);

// The sessions of a history by their key, which begins with the UTC start: in the order
// they began.
class SessionTallies {
 public:
  using Map = std::map<std::string, SessionTally, std::less<>>;
  // The session of `key`, new and empty when first met.
  SessionTally& of(std::string_view key);
  // The session of `key` if it was met.
  SessionTally* find(std::string_view key);
  const Map& all() const { return byKey_; }
  Map& all() { return byKey_; }

 private:
  Map byKey_;
  Map::iterator last_ = byKey_.end();  // rows of one session come together
};
