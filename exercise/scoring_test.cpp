// The statistics and the score of an attempt, step by step, against worked figures: the
// cube of the speed, the errors lowered to the callsign's length, the first 50 attempts in
// the total, the evaluation in floating point and the best speed from error-free attempts
// only.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exercise/exercise.h"
#include "platform/sim/sim_platform.h"

namespace {

struct ScoringTest : ::testing::Test {
  SimPlatform sim;
  Exercise exercise{sim.platform};

  std::string row(int r) { return sim.screen.trimmedRow(r); }
};

TEST_F(ScoringTest, PointsGrowWithTheCubeOfTheSpeedAndShrinkWithTheErrors) {
  const struct {
    const char* name;
    float speed;
    std::int16_t errors;
    float points;
    std::int16_t errorsAfter;  // lowered to the callsign's length
    const char* shown;         // "Punti=" and the points
  } cases[] = {
      {"error-free at 60 CPM", 60, 0, 6, 0, "Punti=       6"},
      {"error-free at 120 CPM", 120, 0, 48, 0, "Punti=      48"},
      {"error-free at 200 CPM", 200, 0, 222.2222f, 0, "Punti=     222"},
      {"two errors at 120 CPM", 120, 2, 32, 2, "Punti=      32"},
      {"as many errors as characters", 120, 6, 0, 6, "Punti=       0"},
      {"more errors than characters", 120, 7, 0, 6, "Punti=       0"},
      {"an answer ten characters too long", 200, 16, 0, 6, "Punti=       0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exercise.callsign = "QA1BCD";
    exercise.attempts = 1;
    exercise.totalScore = 0;
    exercise.sentSpeed = c.speed;
    exercise.attemptErrors = c.errors;
    exercise.totalErrors = c.errors;
    exercise.scoreAttempt();
    EXPECT_NEAR(exercise.points, c.points, 1e-4f);
    EXPECT_EQ(exercise.attemptErrors, c.errorsAfter);
    EXPECT_EQ(exercise.totalErrors, c.errors);  // the lowering is for the points only
    EXPECT_EQ(row(18),
              std::string(39, ' ') + c.shown + " Punteggio totale=" + std::string(c.shown + 6));
  }
}

TEST_F(ScoringTest, TotalCountsTheFirstFiftyAttemptsOnly) {
  const struct {
    std::int16_t attempt;
    float totalAfter;
  } cases[] = {{1, 1048}, {49, 1048}, {50, 1048}, {51, 1000}, {200, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "attempt " << c.attempt);
    exercise.callsign = "QA1BCD";
    exercise.attempts = c.attempt;
    exercise.sentSpeed = 120;  // 48 points
    exercise.attemptErrors = 0;
    exercise.totalScore = 1000;
    exercise.scoreAttempt();
    EXPECT_FLOAT_EQ(exercise.points, 48);  // shown after attempt 50 too
    EXPECT_FLOAT_EQ(exercise.totalScore, c.totalAfter);
    EXPECT_EQ(sim.screen.rowText(18).substr(54, 25),
              c.totalAfter == 1048 ? "Punteggio totale=   1,048" : "Punteggio totale=   1,000");
  }
}

TEST_F(ScoringTest, EvaluationIsTheShareOfErrorsPerAttemptInFloatingPoint) {
  const struct {
    const char* name;
    std::vector<std::int16_t> errorsPerAttempt;  // the final count of each attempt
    std::int16_t totalErrors;
    float evaluation;
    const char* shown;
  } cases[] = {
      {"first attempt error-free", {0}, 0, 100, "Valutazione=   100.00"},
      {"one error in three attempts", {0, 1, 0}, 1, 66.666664f, "Valutazione=    66.67"},
      {"one error in four attempts", {0, 0, 1, 0}, 1, 75, "Valutazione=    75.00"},
      {"five errors in two attempts", {2, 3}, 5, -150, "Valutazione=  -150.00"},
      {"six errors in one attempt", {6}, 6, -500, "Valutazione=  -500.00"},
      {"seven errors in three attempts", {0, 7, 0}, 7, -133.33333f, "Valutazione=  -133.33"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exercise.attempts = 0;
    exercise.totalErrors = 0;
    for (std::int16_t errors : c.errorsPerAttempt) {
      ++exercise.attempts;
      exercise.attemptErrors = errors;
      exercise.addErrors();
    }
    exercise.showStatistics();
    EXPECT_EQ(exercise.totalErrors, c.totalErrors);
    EXPECT_FLOAT_EQ(exercise.evaluation, c.evaluation);
    EXPECT_EQ(sim.screen.rowText(17).substr(56, 21), c.shown);
  }
}

TEST_F(ScoringTest, BestSpeedComesFromErrorFreeAttemptsThatWereFaster) {
  const struct {
    const char* name;
    float before;
    float sent;
    std::int16_t errors;
    float after;
  } cases[] = {
      {"first error-free attempt", 0, 60, 0, 60},
      {"faster and error-free", 60, 70, 0, 70},
      {"faster with one error", 60, 70, 1, 60},
      {"far faster with every character wrong", 60, 1000, 6, 60},
      {"the same speed", 60, 60, 0, 60},
      {"slower", 60, 50, 0, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exercise.maxSpeed = c.before;
    exercise.sentSpeed = c.sent;
    exercise.attemptErrors = c.errors;
    EXPECT_EQ(exercise.updateMaxSpeed(), c.after);
    EXPECT_EQ(exercise.maxSpeed, c.after);
  }
}

}  // namespace
