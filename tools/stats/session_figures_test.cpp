// The figures of a session read back from its history rows equal, to the last bit, what the
// trainer computed and showed on rows 12, 17 and 18.

#include <gtest/gtest.h>

#include <sstream>

#include "console/number_template.h"
#include "testing/simulated_run.h"
#include "tools/stats/history_sessions.h"
#include "tools/stats/stats_run.h"

namespace {

struct Exercised : SimulatedRun {
  // Runs `attempts` attempts on QA1BCD with `maxErrors`; every third answer is `slip` and
  // every seventh is empty, so the speed goes up and down.
  Exercised(int attempts, const char* maxErrors, const char* slip = "QA1BXD") : SimulatedRun(77) {
    std::string slot = "QA1BCD      " + std::string(4, ' ');
    std::string record;
    for (int k = 0; k < 5; ++k) record += slot;
    sim.files.writeBytes("Calls.ped", record);
    sim.keys.type("\r60\r\r");
    for (int i = 1; i <= attempts; ++i) {
      sim.keys.type(i % 7 == 0 ? "" : i % 3 == 0 ? slip : "QA1BCD");
      sim.keys.type(i == attempts ? "\rn" : "\r\r");
    }
    EXPECT_EQ(run(std::string("Calls.ped,") + maxErrors), kExitNormal);
  }
  SessionFigures figures() {
    SessionTallies tallies;
    for (const HistoryRow& row : rows()) tallies.of(row.session).add(row);
    EXPECT_EQ(tallies.all().size(), 1u);
    return tallies.all().empty()
               ? SessionFigures{}
               : tallies.all().begin()->second.figures(tallies.all().begin()->first);
  }
};

TEST(SessionFigures, EqualTheScreenAfterAttempts50And51) {
  for (int attempts : {50, 51}) {
    SCOPED_TRACE(attempts);
    Exercised run(attempts, "0");
    const SessionFigures f = run.figures();
    const SessionScore& e = run.exercise->score();
    EXPECT_EQ(f.attempts, e.attempts);
    EXPECT_EQ(f.totalErrors, e.totalErrors);
    EXPECT_EQ(f.evaluation, e.evaluation);
    EXPECT_EQ(f.maxSpeed, e.maxSpeed);
    EXPECT_EQ(f.totalScore, e.totalScore);
    EXPECT_TRUE(f.complete);
    EXPECT_TRUE(f.scored);
    EXPECT_EQ(run.at(17, 20, 13), NumberTemplate::render("Tentativi=###", f.attempts));
    EXPECT_EQ(run.at(17, 40, 10), NumberTemplate::render("Errori=###", f.totalErrors));
    EXPECT_EQ(run.at(17, 57, 21), NumberTemplate::render("Valutazione=######.##", f.evaluation));
    EXPECT_EQ(run.at(18, 55, 25),
              NumberTemplate::render("Punteggio totale=#######,", f.totalScore));
    EXPECT_EQ(run.at(12, 69, 8), NumberTemplate::render("#### CPM", f.maxSpeed));

    // The CSV line holds the same total, read back to the bit.
    std::string csv = sessionsCsv({f});
    std::string line = csv.substr(csv.find('\n') + 1);
    std::vector<std::string> fields;
    std::stringstream parts(line);
    for (std::string field; std::getline(parts, field, ',');) fields.push_back(field);
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(std::stof(fields[7]), e.totalScore);
    EXPECT_EQ(fields[3], std::to_string(attempts));
    EXPECT_EQ(fields[11], "1\n");
  }
}

// An answer with more errors than the callsign has characters scores nothing: the trainer
// lowers the count for the points, the row keeps it whole, and the reader reaches the same
// total from it.
TEST(SessionFigures, AnswersWithMoreErrorsThanCharactersScoreNothingAsOnTheScreen) {
  Exercised run(6, "0", "XXXXXXXXX");  // attempts 3 and 6: 9 errors on 6 characters
  const SessionFigures f = run.figures();
  EXPECT_EQ(f.totalErrors, run.exercise->score().totalErrors);
  EXPECT_EQ(f.totalErrors, 2 * 9);
  EXPECT_EQ(f.totalScore, run.exercise->score().totalScore);
  EXPECT_EQ(run.at(18, 55, 25), NumberTemplate::render("Punteggio totale=#######,", f.totalScore));
}

TEST(SessionFigures, UnscoredAndUnfinishedSessions) {
  Exercised run(4, "3", "Q1BCD");  // four errors: over the limit, no repetition
  const SessionFigures f = run.figures();
  EXPECT_FALSE(f.scored);
  EXPECT_FALSE(f.complete);
  EXPECT_EQ(f.attempts, 4);
  EXPECT_EQ(f.totalScore, 0.0f);
  EXPECT_EQ(f.evaluation, run.exercise->score().evaluation);
  EXPECT_EQ(f.maxErrors, "3");
  EXPECT_EQ(f.totalErrors, run.exercise->score().totalErrors);
  EXPECT_GT(f.totalErrors, 0);
  EXPECT_EQ(f.list, "Calls.ped");
  EXPECT_EQ(f.start, "2026-03-01T09:30:00Z");
}

// Rows whose sums leave the trainer's 16 bits could only come after the error that ended that
// exercise: the count stops there instead of wrapping round.
TEST(SessionFigures, CountsStopWhereTheTrainerWouldHaveRaisedError6) {
  SessionTally tally;
  HistoryRow row;
  row.session = "2026-03-01T09:30:00Z-1";
  row.maxErrors = "3";
  row.sent = "QA1BCD";
  row.final = true;
  row.cpm = 60;
  for (int errors : {20000, 20000, 0}) {
    ++row.attempt;
    row.errors = errors;
    tally.add(row);
  }
  const SessionFigures f = tally.figures(row.session);
  EXPECT_EQ(f.totalErrors, 20000);
  EXPECT_EQ(f.maxSpeed, 0.0f);  // the error-free third attempt was never made
}

}  // namespace
