/*
 * Passes the current attempt's figures to the session score and shows the results on rows 17 and
 * 18. showStatistics only reads the score, so addErrors must run first for the attempt to be
 * included.
 */
#include "exercise/exercise.h"
#include "exercise/score_rules.h"

void Exercise::addErrors() { score_.addFinalAnswer(attempt_.cpm, attempt_.errors); }

void Exercise::scoreAttempt() {
  // The attempt keeps its own copy of the points, which HistoryRecorder puts in the row.
  attempt_.points =
      score_.score(attempt_.number, attempt_.cpm, attempt_.callsign.size(), attempt_.errors);
  console_.moveCursor(18, 40);
  console_.writeFormattedLine(texts().points, score_.points);
  console_.moveCursor(18, 55);
  console_.writeFormattedLine(texts().totalScore, score_.totalScore);
}

void Exercise::showStatistics() {
  console_.moveCursor(17, 20);
  console_.writeFormattedLine(texts().attempts, score_.attempts);
  console_.moveCursor(17, 40);
  console_.writeFormattedLine(texts().totalErrors, score_.totalErrors);
  console_.moveCursor(17, 57);
  console_.writeFormattedLine(texts().evaluation, score_.evaluation);
}
