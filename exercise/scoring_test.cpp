// The statistics and the score of an attempt, step by step, against worked figures: the
// cube of the speed, the errors lowered to the callsign's length, the first 50 attempts in
// the total, the evaluation in floating point and the best speed from error-free attempts
// only.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "exercise/exercise.h"
#include "exercise/score_rules.h"
#include "platform/sim/sim_platform.h"
#include "testing/exercise_builder.h"

namespace {

// Each case builds a fresh exercise from a given score and attempt, runs a single scoring step on
// it through ExerciseBuilder, then checks the figures and the screen row. The cases of one test
// share the simulated screen, so a later case writes over the row of the one before.
struct ScoringTest : ::testing::Test {
  SimPlatform sim;

  std::string row(int r) { return sim.screen.trimmedRow(r); }
  // An exercise whose attempt on QA1BCD ended with `errors` wrong at `speed`, the score so
  // far being `score`.
  std::unique_ptr<Exercise> after(const SessionScore& score, float speed, std::int16_t errors) {
    Attempt attempt;
    // The number follows the score's count, so a case chooses its side of the fifty-attempt limit
    // by setting attempts alone.
    attempt.number = score.attempts;
    attempt.callsign = "QA1BCD";
    attempt.cpm = speed;
    attempt.errors = errors;
    attempt.final = true;
    return ExerciseBuilder(sim.platform).attempt(attempt).score(score).build();
  }
};

TEST_F(ScoringTest, PointsGrowWithTheCubeOfTheSpeedAndShrinkWithTheErrors) {
  // The callsign has 6 characters, so the points are 6 times the cube of speed / 60: at 200 CPM
  // that is 37.037 times 6, or 222.2222, shown without decimals.
  const struct {
    const char* name;
    float speed;
    std::int16_t errors;
    float points;
    const char* shown;  // "Punti=" and the points
  } cases[] = {
      {"error-free at 60 CPM", 60, 0, 6, "Punti=       6"},
      {"error-free at 120 CPM", 120, 0, 48, "Punti=      48"},
      {"error-free at 200 CPM", 200, 0, 222.2222f, "Punti=     222"},
      {"two errors at 120 CPM", 120, 2, 32, "Punti=      32"},
      {"as many errors as characters", 120, 6, 0, "Punti=       0"},
      {"more errors than characters", 120, 7, 0, "Punti=       0"},
      {"an answer ten characters too long", 200, 16, 0, "Punti=       0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SessionScore score;
    score.attempts = 1;
    // Set by hand as if addErrors had already run, since scoreAttempt alone is called here and
    // must leave the total as it is.
    score.totalErrors = c.errors;
    auto exercise = after(score, c.speed, c.errors);
    ExerciseBuilder::scoreAttempt(*exercise);
    EXPECT_NEAR(exercise->score().points, c.points, 1e-4f);
    EXPECT_EQ(exercise->attempt().points, exercise->score().points);
    // The lowering is for the points only: the attempt and the total keep every error.
    EXPECT_EQ(exercise->attempt().errors, c.errors);
    EXPECT_EQ(exercise->score().totalErrors, c.errors);
    // The points start at column 40, hence 39 spaces, and their 14 characters leave one space
    // before column 55. The total started at 0, so it shows the same number as the points;
    // skipping the 6 characters of "Punti=" yields it.
    EXPECT_EQ(row(18),
              std::string(39, ' ') + c.shown + " Punteggio totale=" + std::string(c.shown + 6));
  }
}

TEST_F(ScoringTest, TotalCountsTheFirstFiftyAttemptsOnly) {
  const struct {
    std::int16_t attempt;
    // Each case starts from a total of 1000 and earns 48, so attempt 50 is the last to reach 1048
    // and attempt 51 the first to stay at 1000.
    float totalAfter;
  } cases[] = {{1, 1048}, {49, 1048}, {50, 1048}, {51, 1000}, {200, 1000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "attempt " << c.attempt);
    SessionScore score;
    score.attempts = c.attempt;
    score.totalScore = 1000;
    auto exercise = after(score, 120, 0);  // 48 points
    ExerciseBuilder::scoreAttempt(*exercise);
    EXPECT_FLOAT_EQ(exercise->score().points, 48);  // shown after attempt 50 too
    EXPECT_FLOAT_EQ(exercise->score().totalScore, c.totalAfter);
    // Column 55 is index 54 in the row text; the label takes 17 characters and the number 8, which
    // makes 25.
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
    SessionScore score;
    // Replays the attempts in order, carrying the score from one exercise into the next. With {0,
    // 7, 0} the last step divides 7 by 3, and 100 - 233.33 gives -133.33.
    for (std::int16_t errors : c.errorsPerAttempt) {
      // Must come before addErrors, which divides by this count; it would still be 0 for the first
      // attempt.
      score.beginAttempt();
      auto exercise = after(score, 60, errors);
      ExerciseBuilder::addErrors(*exercise);
      // The exercise works on its own score, so the result is copied back or the next attempt
      // would start without these errors.
      score = exercise->score();
    }
    // The speed and the 0 errors given here don't matter: showStatistics reads only the score.
    ExerciseBuilder::showStatistics(*after(score, 60, 0));
    EXPECT_EQ(score.totalErrors, c.totalErrors);
    EXPECT_FLOAT_EQ(score.evaluation, c.evaluation);
    // Column 57 is index 56; the label's 12 characters and a number 9 wide make 21.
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
    SessionScore score;
    // One attempt already begun keeps the evaluation that addErrors also computes from dividing by
    // zero.
    score.attempts = 1;
    score.maxSpeed = c.before;
    auto exercise = after(score, c.sent, c.errors);
    ExerciseBuilder::addErrors(*exercise);
    // Compared exactly, because the best speed is one of the two given speeds copied over, with no
    // arithmetic to round it.
    EXPECT_EQ(exercise->score().maxSpeed, c.after);
  }
}

}  // namespace
