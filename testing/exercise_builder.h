#pragma once

#include <memory>

#include "exercise/exercise.h"

// Test help: an exercise in a chosen state (its options, the attempt under way, the score so
// far), for the tests of one step of the cycle without the whole run before it, and the
// steps of the scoring it takes after an attempt. The one way into Exercise's private state.
class ExerciseBuilder {
 public:
  explicit ExerciseBuilder(Platform& platform) : platform_(platform) {}
  ExerciseBuilder& options(const ExerciseOptions& options) {
    options_ = options;
    return *this;
  }
  ExerciseBuilder& attempt(const Attempt& attempt) {
    attempt_ = attempt;
    return *this;
  }
  ExerciseBuilder& score(const SessionScore& score) {
    score_ = score;
    return *this;
  }
  std::unique_ptr<Exercise> build() const {
    auto exercise = std::make_unique<Exercise>(platform_, options_);
    exercise->attempt_ = attempt_;
    exercise->score_ = score_;
    return exercise;
  }

  static void addErrors(Exercise& exercise) { exercise.addErrors(); }
  static void scoreAttempt(Exercise& exercise) { exercise.scoreAttempt(); }
  static void showStatistics(Exercise& exercise) { exercise.showStatistics(); }

 private:
  Platform& platform_;
  ExerciseOptions options_;
  Attempt attempt_;
  SessionScore score_;
};
