#pragma once

#include <cstddef>
#include <cstdint>

// The scoring arithmetic of the exercise, free of the screen, so that a reader of the answer
// history reaches the very figures the trainer showed.

// 100 - totalErrors / attempts x 100, the quotient in double precision, kept in single.
float evaluationAfter(std::int16_t totalErrors, std::int16_t attempts);

// The points of an attempt at `sentSpeed` characters per minute on a callsign of `length`
// characters with `errors` wrong: (speed / 60)^3 x (length - errors), never below 0.
// Raises RunError(6) beyond single precision.
float attemptPoints(float sentSpeed, std::size_t length, std::int16_t errors);

// The best error-free speed after an attempt: raised only by a faster error-free one.
inline float maxSpeedAfter(float maxSpeed, float sentSpeed, std::int16_t errors) {
  return sentSpeed > maxSpeed && errors == 0 ? sentSpeed : maxSpeed;
}
