#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/history_format.h"

// The answers of one attempt cycle of one trainer, in the order they were typed.
struct Session {
  std::string key;  // the rows' session column
  std::vector<HistoryRow> rows;
};

// What the trainer's screen showed at the end of a session, reached from its rows with the
// trainer's own arithmetic.
struct SessionFigures {
  std::string start;  // "YYYY-MM-DDThh:mm:ssZ", from the session column
  std::string list;
  std::string maxErrors;
  bool scored = false;   // the count text reads as 0
  int attempts = 0;      // "Tentativi"
  int totalErrors = 0;   // "Errori"
  float evaluation = 0;  // "Valutazione"
  float maxSpeed = 0;    // "Massima velocità"
  float totalScore = 0;  // "Punteggio totale", attempts 1 to 50
  float startSpeed = 0;  // the speed of the first attempt and of the last
  float endSpeed = 0;
  std::optional<double> medianResponseMs;
  bool complete = false;  // all 50 scored attempts were answered
};

inline constexpr int kSessionAttempts = 50;

// The rows grouped by session, sessions in the order they began.
std::vector<Session> groupSessions(const std::vector<HistoryRow>& rows);
SessionFigures figuresOf(const Session& session);
