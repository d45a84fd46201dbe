#include "exercise/exercise.h"
#include "exercise/score_rules.h"

void Exercise::addErrors() {
  totalErrors = add16(totalErrors, attemptErrors);
  evaluation = evaluationAfter(totalErrors, attempts);
}

float Exercise::updateMaxSpeed() {
  maxSpeed = maxSpeedAfter(maxSpeed, sentSpeed, attemptErrors);
  return maxSpeed;
}

void Exercise::scoreAttempt() {
  auto length = static_cast<std::int16_t>(callsign.size());
  // Lowered for the points only: totalErrors already holds the full count.
  if (attemptErrors > length) attemptErrors = length;
  points = attemptPoints(sentSpeed, callsign.size(), attemptErrors);
  if (attempts <= kScoredAttempts) totalScore = totalScore + points;
  console_.moveCursor(18, 40);
  console_.writeFormattedLine(texts().points, points);
  console_.moveCursor(18, 55);
  console_.writeFormattedLine(texts().totalScore, totalScore);
}

void Exercise::showStatistics() {
  console_.moveCursor(17, 20);
  console_.writeFormattedLine(texts().attempts, attempts);
  console_.moveCursor(17, 40);
  console_.writeFormattedLine(texts().totalErrors, totalErrors);
  console_.moveCursor(17, 57);
  console_.writeFormattedLine(texts().evaluation, evaluation);
}
