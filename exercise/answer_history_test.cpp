// The answer history of whole simulated exercises: one row per typed answer, agreeing with
// what the screen showed, with the times of the virtual clock.

#include <gtest/gtest.h>

#include <filesystem>

#include "console/number_template.h"
#include "testing/callsign_records.h"
#include "testing/simulated_run.h"

namespace {

// One simulated run of the program with its history, on a list of one callsign.
struct Trial : SimulatedRun {
  Trial() {
    std::filesystem::create_directory(sim.files.directory() + "/lists");
    sim.files.writeBytes("lists/Calls.ped", recordOf("QA1BCD"));
  }
};

struct HistoryScenario : ::testing::Test, Trial {};

TEST_F(HistoryScenario, RowsFollowTheRepetitionsAndAgreeWithTheScreen) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("qa1bc\r");     // attempt 1: one error, within 3: repeated
  sim.keys.type("QA1XCD\r");    // one error again
  sim.keys.type("QA1BCD\r\r");  // right; then attempt 2
  sim.keys.type("Q1BCD\\\r");   // five errors: over the limit, ends the attempt
  sim.keys.type("n");
  ASSERT_EQ(run("lists/Calls.ped,3"), kExitNormal);

  EXPECT_EQ(history.text.substr(0, historyPreamble().size()), historyPreamble());
  EXPECT_NE(history.text.find("\tQ1BCD\\\\\t"), std::string::npos);  // the backslash escaped
  std::vector<HistoryRow> all = rows();
  ASSERT_EQ(all.size(), 4u);
  struct Expected {
    int attempt, rep;
    const char* typed;
    int errors;
    bool final;
  };
  const Expected expected[] = {{1, 1, "QA1BC", 1, false},
                               {1, 2, "QA1XCD", 1, false},
                               {1, 3, "QA1BCD", 0, true},
                               {2, 1, "Q1BCD\\", 5, true}};
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i].attempt, expected[i].attempt);
    EXPECT_EQ(all[i].rep, expected[i].rep);
    EXPECT_EQ(all[i].typed, expected[i].typed);
    EXPECT_EQ(all[i].errors, expected[i].errors);
    EXPECT_EQ(all[i].final, expected[i].final);
    EXPECT_EQ(all[i].sent, "QA1BCD");
    EXPECT_EQ(all[i].list, "Calls.ped");
    EXPECT_EQ(all[i].maxErrors, "3");
    EXPECT_EQ(all[i].session, "2026-03-01T09:30:00Z-4242");  // the wall clock as set up
    EXPECT_EQ(all[i].time.substr(0, 14), "2026-03-01T09:");
    EXPECT_FALSE(all[i].points);  // no scoring with 3 errors allowed
    EXPECT_EQ(all[i].opts, "-");
  }
  // The last answer's errors, speed and pitch as the screen shows them.
  const HistoryRow& last = all.back();
  const int afterAnswer = 15 + static_cast<int>(last.typed.size());
  const int afterCallsign = 15 + static_cast<int>(last.sent.size());
  EXPECT_EQ(at(11, afterAnswer + 21, 9), "Errori= " + std::to_string(last.errors));
  EXPECT_EQ(at(12, afterCallsign + 20, 8), NumberTemplate::render("#### CPM", last.cpm));
  EXPECT_EQ(at(6, 3, 10), NumberTemplate::render("Suono=####", last.tone));
  // The second attempt was sent at the speed the first one's copy made: a little faster.
  EXPECT_FLOAT_EQ(all[3].dotTicks, all[0].dotTicks - 0.01f);
  EXPECT_LT(all[0].time, all[3].time);
}

TEST_F(HistoryScenario, ScoredRowsCarryThePointsShownOnRow18) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("QA1BXD\r\r");  // two attempts of which the first has an error
  sim.keys.type("QA1BCD\rn");
  ASSERT_EQ(run("lists/Calls.ped,0"), kExitNormal);
  std::vector<HistoryRow> all = rows();
  ASSERT_EQ(all.size(), 2u);
  ASSERT_TRUE(all[0].points && all[1].points);
  EXPECT_EQ(all[0].errors, 1);
  EXPECT_TRUE(all[0].final);
  EXPECT_EQ(at(18, 40, 14), NumberTemplate::render("Punti=#######,", *all[1].points));
  EXPECT_EQ(at(18, 55, 25),
            NumberTemplate::render("Punteggio totale=#######,", *all[0].points + *all[1].points));
}

// Scoring counts at most the callsign's length of errors for the points; the row keeps the
// errors as marked.
TEST_F(HistoryScenario, ScoredRowsRecordErrorsBeyondTheCallsignsLengthWhole) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("XXXXXXXXX\rn");  // 9 errors on 6 characters: no points
  ASSERT_EQ(run("lists/Calls.ped,0"), kExitNormal);
  std::vector<HistoryRow> all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].errors, 9);
  ASSERT_TRUE(all[0].points);
  EXPECT_EQ(*all[0].points, 0.0f);
  EXPECT_EQ(at(11, 15 + 9 + 21, 9), "Errori= 9");
}

TEST_F(HistoryScenario, ResponseTimesRunFromTheEndOfTheLastTone) {
  // A first run learns when the callsign's last tone ends; the second, with the same
  // timing, types its first key 100 ms before that and Enter a second after.
  sim.keys.type("\r60\r\rQA1BCD\rn");
  ASSERT_EQ(run("lists/Calls.ped,3", false), kExitNormal);
  const Cycles end = lastToneEnd();
  ASSERT_GT(end, 0);

  Trial timed;
  timed.sim.keys.type("\r60\r\r");
  timed.sim.keys.pressAt(end - kCyclesPerSecond / 10, SimKeyboard::character('Q'));
  timed.sim.keys.type("A1BCD");
  timed.sim.keys.pressAt(end + kCyclesPerSecond, SimKeyboard::character('\r'));
  timed.sim.keys.type("n");
  ASSERT_EQ(timed.run("lists/Calls.ped,3"), kExitNormal);
  EXPECT_EQ(timed.lastToneEnd(), end);

  std::vector<HistoryRow> all = timed.rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].typed, "QA1BCD");
  EXPECT_EQ(all[0].firstMs, -100);
  EXPECT_EQ(all[0].rtMs, 1000);
}

TEST_F(HistoryScenario, AFailedWriteStopsRecordingAndLeavesTheExerciseAsWithout) {
  const char* script = "\r60\r\rQA1BC\rQA1BCD\r\rQ1BCD\rn";
  sim.keys.type(script);
  ASSERT_EQ(run("lists/Calls.ped,3", false), kExitNormal);
  EXPECT_TRUE(history.text.empty());

  Trial full;
  full.history.writesLeft = 1;  // the disk fills after the first row
  full.sim.keys.type(script);
  ASSERT_EQ(full.run("lists/Calls.ped,3"), kExitNormal);
  EXPECT_TRUE(full.recorder.failed());
  EXPECT_EQ(full.history.writes, 1);
  EXPECT_EQ(full.screenRows(), screenRows());
  EXPECT_EQ(full.sim.tones.log(), sim.tones.log());
  EXPECT_EQ(full.sim.files.readBytes("zovuvad3.cfg"), sim.files.readBytes("zovuvad3.cfg"));
}

// A history held by another program takes no row for a while: the exercise goes on as
// without, the rows are kept and written, in order, with the first that gets through; at
// the end the rows still kept are given more chances, and a lasting hold leaves them counted.
TEST_F(HistoryScenario, RowsTheHistoryCannotTakeYetAreKeptAndWrittenWithTheNext) {
  const char* script = "\r60\r\rQA1BC\rQA1BCD\r\rQ1BCD\rn";  // three answers
  sim.keys.type(script);
  ASSERT_EQ(run("lists/Calls.ped,3"), kExitNormal);
  ASSERT_EQ(history.writes, 3);

  Trial held;
  held.history.busyTries = 2;  // the first two rows find it held
  held.sim.keys.type(script);
  ASSERT_EQ(held.run("lists/Calls.ped,3"), kExitNormal);
  EXPECT_EQ(held.history.tries, 3);
  EXPECT_EQ(held.history.writes, 1);
  EXPECT_EQ(held.history.text, history.text);
  EXPECT_EQ(held.recorder.keptRows(), 0);
  EXPECT_EQ(held.screenRows(), screenRows());

  Trial lasting;
  lasting.history.busyTries = 3 + 40;
  lasting.sim.keys.type(script);
  ASSERT_EQ(lasting.run("lists/Calls.ped,3"), kExitNormal);
  EXPECT_EQ(lasting.recorder.keptRows(), 3);
  EXPECT_FALSE(lasting.recorder.writeKept(40));
  EXPECT_EQ(lasting.recorder.keptRows(), 3);
  EXPECT_FALSE(lasting.recorder.failed());
  EXPECT_TRUE(lasting.history.text.empty());
  EXPECT_TRUE(lasting.recorder.writeKept(1));  // let go at last
  EXPECT_EQ(lasting.history.text, history.text);
}

}  // namespace
