#include <cfloat>
#include <cmath>

#include "exercise/exercise.h"

void Exercise::addErrors() {
  totalErrors = add16(totalErrors, attemptErrors);
  // The quotient in double precision, not integer division; the result kept in single.
  evaluation = static_cast<float>(100.0 - static_cast<double>(totalErrors) / attempts * 100.0);
}

float Exercise::updateMaxSpeed() {
  if (sentSpeed > maxSpeed && attemptErrors == 0) maxSpeed = sentSpeed;
  return maxSpeed;
}

void Exercise::scoreAttempt() {
  auto length = static_cast<std::int16_t>(callsign.size());
  // Lowered for the points only: totalErrors already holds the full count.
  if (attemptErrors > length) attemptErrors = length;
  double value = std::pow(static_cast<double>(sentSpeed) / 60.0, 3.0) * (length - attemptErrors);
  if (std::fabs(value) > FLT_MAX) throw RunError(6);
  points = static_cast<float>(value);
  if (attempts <= kScoredAttempts) totalScore = totalScore + points;
  console_.moveCursor(18, 40);
  console_.writeFormattedLine("Punti=#######,", points);
  console_.moveCursor(18, 55);
  console_.writeFormattedLine("Punteggio totale=#######,", totalScore);
}

void Exercise::showStatistics() {
  console_.moveCursor(17, 20);
  console_.writeFormattedLine("Tentativi=###", attempts);
  console_.moveCursor(17, 40);
  console_.writeFormattedLine("Errori=###", totalErrors);
  console_.moveCursor(17, 57);
  console_.writeFormattedLine("Valutazione=######.##", evaluation);
}
