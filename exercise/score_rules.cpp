#include "exercise/score_rules.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "platform/run_error.h"

float evaluationAfter(std::int16_t totalErrors, std::int16_t attempts) {
  // Not integer division: the quotient in double precision.
  return static_cast<float>(100.0 - static_cast<double>(totalErrors) / attempts * 100.0);
}

float attemptPoints(float sentSpeed, std::size_t length, std::int16_t errors) {
  auto size = static_cast<std::int16_t>(length);
  std::int16_t counted = std::min(errors, size);
  double value = std::pow(static_cast<double>(sentSpeed) / 60.0, 3.0) * (size - counted);
  if (std::fabs(value) > FLT_MAX) throw RunError(6);
  return static_cast<float>(value);
}
