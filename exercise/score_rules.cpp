/*
 * Computes the points, the evaluation and the best speed as plain functions, which SessionScore
 * applies to its running figures. Each attempt needs beginAttempt first, because the evaluation
 * divides by the attempt count.
 */
#include "exercise/score_rules.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/run_error.h"

std::int16_t add16(int a, int b) {
  int sum = a + b;
  if (sum < -32768 || sum > 32767) throw RunError(6);
  return static_cast<std::int16_t>(sum);
}

float evaluationAfter(std::int16_t totalErrors, std::int16_t attempts) {
  // Not integer division: the quotient in double precision.
  return static_cast<float>(100.0 - static_cast<double>(totalErrors) / attempts * 100.0);
}

float attemptPoints(float sentSpeed, std::size_t length, std::int16_t errors) {
  auto size = static_cast<std::int16_t>(length);
  std::int16_t counted = std::min(errors, size);
  // At 120 CPM with 2 errors in 6 characters this is 2 cubed times 4, or 32; 7 errors count as 6
  // and give 0.
  double value = std::pow(static_cast<double>(sentSpeed) / 60.0, 3.0) * (size - counted);
  if (std::fabs(value) > FLT_MAX) throw RunError(6);
  return static_cast<float>(value);
}

void SessionScore::addFinalAnswer(float sentSpeed, std::int16_t errors) {
  // An overflow throws here, before any of the three figures has changed.
  totalErrors = add16(totalErrors, errors);
  evaluation = evaluationAfter(totalErrors, attempts);
  maxSpeed = maxSpeedAfter(maxSpeed, sentSpeed, errors);
}

float SessionScore::score(int attempt, float sentSpeed, std::size_t length, std::int16_t errors) {
  points = attemptPoints(sentSpeed, length, errors);
  if (attempt <= kScoredAttempts) totalScore = totalScore + points;
  return points;
}
