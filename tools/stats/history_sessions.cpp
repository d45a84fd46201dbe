#include "tools/stats/history_sessions.h"

#include <algorithm>
#include <map>

#include "exercise/number_from_text.h"
#include "exercise/score_rules.h"
#include "platform/run_error.h"

std::vector<Session> groupSessions(const std::vector<HistoryRow>& rows) {
  std::map<std::string, Session> byKey;  // the key begins with the UTC start: sorts by time
  for (const HistoryRow& row : rows) {
    Session& session = byKey[row.session];
    session.key = row.session;
    session.rows.push_back(row);
  }
  std::vector<Session> sessions;
  for (auto& [key, session] : byKey) sessions.push_back(std::move(session));
  return sessions;
}

SessionFigures figuresOf(const Session& session) {
  SessionFigures f;
  f.start = session.key.substr(0, session.key.find('Z') + 1);
  if (session.rows.empty()) return f;
  f.list = session.rows.front().list;
  f.maxErrors = session.rows.front().maxErrors;
  f.scored = numberFromText(f.maxErrors) == 0;
  f.startSpeed = session.rows.front().cpm;

  // As the trainer counts: in 16 bits, the final answers only, the points of the first 50.
  std::int16_t attempts = 0, totalErrors = 0;
  std::vector<double> responses;
  for (const HistoryRow& row : session.rows) {
    if (row.rtMs) responses.push_back(static_cast<double>(*row.rtMs));
    if (!row.final) continue;
    attempts = static_cast<std::int16_t>(attempts + 1);
    totalErrors = static_cast<std::int16_t>(totalErrors + row.errors);
    f.evaluation = evaluationAfter(totalErrors, attempts);
    f.maxSpeed = maxSpeedAfter(f.maxSpeed, row.cpm, static_cast<std::int16_t>(row.errors));
    if (f.scored && row.attempt <= kSessionAttempts) {
      try {
        f.totalScore = f.totalScore + attemptPoints(row.cpm, row.sent.size(),
                                                    static_cast<std::int16_t>(row.errors));
      } catch (const RunError&) {
        // Points beyond single precision ended that exercise: it scored nothing more.
      }
    }
    f.endSpeed = row.cpm;
  }
  f.attempts = attempts;
  f.totalErrors = totalErrors;
  f.complete = attempts >= kSessionAttempts;
  if (!responses.empty()) {
    std::sort(responses.begin(), responses.end());
    std::size_t mid = responses.size() / 2;
    f.medianResponseMs =
        responses.size() % 2 ? responses[mid] : (responses[mid - 1] + responses[mid]) / 2;
  }
  return f;
}
