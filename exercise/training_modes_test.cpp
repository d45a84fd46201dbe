// The opt-in ways of training on the simulated platform: head copy, "-" for "/" and the
// hint rows.

#include <gtest/gtest.h>

#include "exercise/answer_hint.h"
#include "platform/key_codes.h"
#include "testing/callsign_records.h"
#include "testing/simulated_run.h"

namespace {

struct TrainingModes : ::testing::Test, SimulatedRun {
  TrainingModes() : SimulatedRun(4242, "head-copy") {}
  void SetUp() override { sim.files.writeBytes("Calls.ped", recordOf("QA1BCD")); }

  // Runs the program on Calls.ped with `maxErrors` and `options`, the history recorded.
  int run(const std::string& maxErrors, ExerciseOptions options) {
    return SimulatedRun::run("Calls.ped," + maxErrors, true, options);
  }
  // The first and the end of the last Morse tone of the log.
  std::pair<Cycles, Cycles> firstSending() {
    Cycles first = 0, last = 0;
    for (const auto& sound : sim.tones.log()) {
      if (sound.frequency == kSilence) continue;
      if (first == 0) first = sound.start;
      last = sound.start + sound.steps * kCyclesPerStep;
      if (last > first + 30 * kCyclesPerSecond) break;
    }
    return {first, last};
  }
  std::string row(int r) { return sim.screen.trimmedRow(r); }
};

// The first tone of the first attempt comes a second after the header's Enter, at virtual
// time about 1 s: keys timed between 2 s and 4 s fall inside QA1BCD at 60 CPM.
constexpr Cycles kSecond = kCyclesPerSecond;

TEST_F(TrainingModes, HeadCopyThrowsAwayKeysWhileTheCallsignSoundsWithOneBell) {
  sim.keys.type("\r60\r\r");
  sim.keys.pressAt(2 * kSecond, SimKeyboard::character('Q'));
  sim.keys.pressAt(3 * kSecond, SimKeyboard::character('A'));
  sim.keys.pressAt(4 * kSecond, SimKeyboard::character('1'));
  sim.keys.type("qa1bcd\r");
  sim.keys.type("n");
  ASSERT_EQ(run("3", ExerciseOptions{.headCopy = true}), kExitNormal);

  const auto [first, last] = firstSending();
  ASSERT_LT(first, 2 * kSecond);
  ASSERT_GT(last, 4 * kSecond);
  // One bell for the three keys, at the first of them (taken at the next element's wait);
  // none after, the answer being right.
  ASSERT_EQ(sim.screen.bells().size(), 1u);
  EXPECT_GE(sim.screen.bells()[0], 2 * kSecond);
  EXPECT_LT(sim.screen.bells()[0], 2 * kSecond + kSecond / 5);
  // The keys thrown away are not in the answer, which opened after the last tone.
  EXPECT_EQ(sim.screen.trimmedRow(11),
            std::string(14, ' ') + "QA1BCD" + std::string(21, ' ') + "Errori= 0");
  std::vector<HistoryRow> all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].typed, "QA1BCD");
  ASSERT_TRUE(all[0].firstMs.has_value());
  EXPECT_GE(*all[0].firstMs, 0);
  EXPECT_EQ(all[0].opts, "head-copy");
}

TEST_F(TrainingModes, WithoutHeadCopyTheKeysTypedDuringTheCallsignBeginTheAnswer) {
  sim.keys.type("\r60\r\r");
  sim.keys.pressAt(2 * kSecond, SimKeyboard::character('Q'));
  sim.keys.type("a1bcd\r");
  sim.keys.type("n");
  ASSERT_EQ(run("3", ExerciseOptions{}), kExitNormal);
  EXPECT_TRUE(sim.screen.bells().empty());
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].typed, "QA1BCD");
  EXPECT_LT(*rows()[0].firstMs, 0);
}

TEST_F(TrainingModes, CtrlCDuringAHeadCopySendingInterruptsAtOnce) {
  sim.keys.type("\r60\r\r");
  sim.keys.pressAt(2 * kSecond, SimKeyboard::character('Q'));
  sim.keys.pressAt(3 * kSecond, SimKeyboard::character(key::kCtrlC));
  sim.keys.type("x");  // the key of the final wait
  ASSERT_EQ(run("3", ExerciseOptions{.headCopy = true}), kExitInterrupted);
  // The sound stops at the Ctrl+C (taken within an element), long before the callsign's
  // end; the report stands in the answer field.
  Cycles heardUntil = 0;
  for (const auto& sound : sim.tones.log())
    heardUntil = std::max(heardUntil, sound.start + sound.heardSteps * kCyclesPerStep);
  EXPECT_LE(heardUntil, 3 * kSecond + kSecond / 2);
  EXPECT_EQ(row(11), std::string(14, ' ') + "*Interruzione*");
  EXPECT_TRUE(history.text.empty());
}

TEST_F(TrainingModes, DashCountsAsSlashOnlyWithTheOption) {
  sim.files.writeBytes("Calls.ped", recordOf("QA1/P"));
  struct Case {
    bool dashIsSlash;
    const char* row11;
    int errors;
  };
  for (const Case& c : {Case{true, "QA1/P", 0}, Case{false, "QA1-P", 1}}) {
    SCOPED_TRACE(c.dashIsSlash);
    sim.keys.type("\r");
    if (!c.dashIsSlash) sim.keys.type("\r");  // the saved speed of the first run refused
    sim.keys.type("60\r\r");
    sim.keys.type("qa1-p\r");
    if (c.errors != 0) sim.keys.type("QA1/P\r");  // within 3: sent again
    sim.keys.type("n");
    history.text.clear();
    ASSERT_EQ(run("3", ExerciseOptions{.dashIsSlash = c.dashIsSlash}), kExitNormal);
    std::vector<HistoryRow> all = rows();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all[0].typed, c.row11);
    EXPECT_EQ(all[0].errors, c.errors);
    EXPECT_EQ(sim.screen.rowText(11).substr(14, 5), "QA1/P");  // the last answer
  }
}

TEST_F(TrainingModes, HintShowsTheWrongCharactersUntilTheNextCallsign) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("qa1bcx\r");  // one error, within 3: sent again with the hint shown
  sim.keys.type("qa1bcd\r");
  sim.keys.type("\r");
  sim.keys.type("qa1bc\r");  // attempt 2, one missing
  sim.keys.type("qa1bcd\r");
  sim.keys.type("n");
  ASSERT_EQ(run("3", ExerciseOptions{.hint = true, .language = Language::kEnglish}), kExitNormal);
  ASSERT_EQ(rows().size(), 4u);
  // Keys 12 and 19: the answer to the repetition, the Enter before attempt 2; key 20 the
  // first of attempt 2's answer.
  const auto hintRowsWhenKey = [&](std::size_t key) {
    const ScreenPicture seen = sim.seenWhenKeyArrived(key);
    return std::vector<std::string>(seen.rows.begin() + 13, seen.rows.begin() + 16);
  };
  const std::vector<std::string> none = {"", "", ""};
  const std::vector<std::string> typedX = {"  D -..  typed X -..-", "", ""};
  EXPECT_EQ(hintRowsWhenKey(5), none);
  EXPECT_EQ(hintRowsWhenKey(12), typedX);
  EXPECT_EQ(hintRowsWhenKey(19), typedX);
  EXPECT_EQ(hintRowsWhenKey(20), none);
  EXPECT_EQ(row(14), "  D -..  missing");
  EXPECT_EQ(row(15), "");
}

TEST(AnswerHint, EntriesFollowTheMarkingByPosition) {
  MorseTable table;
  table.load();
  const HintWords words{"typed", "missing", "extra"};
  struct Case {
    const char* callsign;
    const char* answer;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"QA1BCD", "QA1BCD", {}},
      {"QA1BCD", "QA1BCB", {"D -..  typed B -..."}},
      {"QA1BCD", "QA1BC", {"D -..  missing"}},
      {"QA1BCD", "QA1BCDE", {"extra E ."}},
      {"QA1BCD",
       "Q1BCD",
       {"A .-  typed 1 .----", "1 .----  typed B -...", "B -...  typed C -.-.",
        "C -.-.  typed D -..", "D -..  missing"}},
      // A character without a pattern is shown alone.
      {"K1/P", "K1-P", {"/ -..-.  typed -"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.callsign) + " / " + c.answer);
    EXPECT_EQ(hintEntries(c.callsign, c.answer, table, words), c.entries);
  }
}

TEST(AnswerHint, RowsTakeWholeEntriesAndDropWhatDoesNotFit) {
  const std::vector<std::string> entries = {"aaaa", "bbb", "cc", "dddddd", "e"};
  const std::vector<std::string> rows = hintRows(entries, 2, 10);
  EXPECT_EQ(rows, (std::vector<std::string>{"aaaa   bbb", "cc        "}));
  EXPECT_EQ(hintRows({}, 3, 4), (std::vector<std::string>{"    ", "    ", "    "}));
}

// A fist keys the callsigns the machine would have drawn, in the machine's time: its numbers
// are its own, never the callsign draw's.
TEST(FistSession, DrawsTheSameCallsignsAndKeepsTheirLength) {
  std::string five;
  for (const char* call : {"QA1BCD", "DL9XYZ", "OK1RR", "5B4AGN", "W1AW"})
    five += call + std::string(16 - std::string(call).size(), ' ');
  struct Sent {
    std::vector<std::string> callsigns;
    std::vector<SilentToneDevice::Sound> sounds;
  };
  const auto session = [&](ExerciseOptions options) {
    SimulatedRun trial;
    trial.sim.files.writeBytes("Calls.ped", five + five);
    trial.sim.keys.type("\r60\r\r");
    for (int i = 0; i < 6; ++i) trial.sim.keys.type("X\r\r");
    trial.sim.keys.type("X\rn");
    EXPECT_EQ(trial.run("Calls.ped,3", true, options), kExitNormal);
    Sent sent;
    for (const HistoryRow& row : trial.rows()) sent.callsigns.push_back(row.sent);
    sent.sounds = trial.sim.tones.log();
    return sent;
  };
  const Sent machine = session({});
  const Sent fist = session({.fist = {.level = 3, .bug = false}, .fistSeed = 11});
  ASSERT_EQ(machine.callsigns.size(), 7u);
  EXPECT_EQ(fist.callsigns, machine.callsigns);
  EXPECT_NE(fist.sounds, machine.sounds);
  // Every sending ends where the machine's ends, to within 2 % (here to the step): the same
  // silences between them, the same cycle.
  const auto ends = [](const std::vector<SilentToneDevice::Sound>& sounds) {
    std::vector<Cycles> out;
    for (std::size_t i = 0; i + 1 < sounds.size(); ++i) {
      const Cycles end = sounds[i].start + sounds[i].steps * kCyclesPerStep;
      if (sounds[i + 1].start > end) out.push_back(end);
    }
    return out;
  };
  EXPECT_EQ(ends(machine.sounds).size(), 6u);
  EXPECT_EQ(ends(fist.sounds), ends(machine.sounds));
}

}  // namespace
