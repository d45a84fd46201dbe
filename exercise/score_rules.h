#pragma once

#include <cstddef>
#include <cstdint>

// The scoring of the exercise, free of the screen, so that a reader of the answer history
// reaches the very figures the trainer showed by the very same counting.

// The attempts whose points make the total score: the first 50 of a cycle.
inline constexpr int kScoredAttempts = 50;

// Adds two signed 16-bit values, raising RunError(6) when the sum leaves the range.
std::int16_t add16(int a, int b);

// 100 - totalErrors / attempts x 100, the quotient in double precision, kept in single.
float evaluationAfter(std::int16_t totalErrors, std::int16_t attempts);

// The points of an attempt at `sentSpeed` characters per minute on a callsign of `length`
// characters with `errors` wrong: (speed / 60)^3 x (length - errors), the errors counted up
// to the length, so never below 0. Raises RunError(6) beyond single precision.
float attemptPoints(float sentSpeed, std::size_t length, std::int16_t errors);

// The best error-free speed after an attempt: raised only by a faster error-free one.
inline float maxSpeedAfter(float maxSpeed, float sentSpeed, std::int16_t errors) {
  return sentSpeed > maxSpeed && errors == 0 ? sentSpeed : maxSpeed;
}

// The figures of one attempt cycle, as rows 12, 17 and 18 show them, counted an attempt at a
// time: the counts in 16 bits (RunError(6) beyond), the evaluation and the best speed from
// every attempt's final answer, the total from the points of the first kScoredAttempts.
struct SessionScore {
  std::int16_t attempts = 0;
  std::int16_t totalErrors = 0;
  float evaluation = 0;
  float maxSpeed = 0;
  float points = 0;  // of the last attempt scored
  float totalScore = 0;

  // A new attempt begins; returns its number.
  std::int16_t beginAttempt() { return attempts = add16(attempts, 1); }
  // The final answer of the attempt, `errors` wrong at `sentSpeed`: the error total, the
  // evaluation and the best speed.
  void addFinalAnswer(float sentSpeed, std::int16_t errors);
  // The points of attempt number `attempt` on a callsign of `length` characters, added to
  // the total for the first kScoredAttempts; returns them.
  float score(int attempt, float sentSpeed, std::size_t length, std::int16_t errors);
};
