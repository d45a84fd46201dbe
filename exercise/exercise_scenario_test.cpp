// Whole exercises on the simulated platform: scripted keys in, captured screen rows, tones
// and settings-file bytes out.

#include <gtest/gtest.h>

#include <optional>

#include "console/number_template.h"
#include "exercise/exercise.h"
#include "platform/key_codes.h"
#include "platform/sim/sim_platform.h"
#include "testing/callsign_records.h"
#include "testing/exercise_end.h"
#include "testing/settings_zones.h"

namespace {

struct Scenario : ::testing::Test {
  SimPlatform sim;
  std::optional<Exercise> exercise;
  float farnsworthCpm = 0;  // the options, for the run
  bool bandConditions = false;

  void SetUp() override { sim.files.writeBytes("Calls.ped", recordOf("QA1BCD")); }

  // Runs the whole program with the given argument text; returns its exit status.
  int run(const std::string& arguments) {
    sim.process.arguments = {arguments};
    exercise.emplace(sim.platform, ExerciseOptions{.farnsworthCpm = farnsworthCpm,
                                                   .bandConditions = bandConditions});
    return statusAtTheEnd(*exercise);
  }

  std::string row(int r) { return sim.screen.trimmedRow(r); }
  // Whether text has the shape of pattern, where '9' stands for a decimal digit and 'F' for
  // an upper-case hexadecimal one.
  static bool shaped(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char c = text[i];
      bool digit = c >= '0' && c <= '9';
      if (pattern[i] == '9'   ? !digit
          : pattern[i] == 'F' ? !(digit || (c >= 'A' && c <= 'F'))
                              : c != pattern[i])
        return false;
    }
    return true;
  }
  std::string at(int r, int column, std::size_t length) {
    return sim.screen.rowText(r).substr(column - 1, length);
  }
  // The log of sounds without the three-tone signals: a 2000 Hz tone is the middle of one
  // (no callsign is sent above 1040 Hz), the tones next to it its first and last.
  std::vector<SilentToneDevice::Sound> morseSounds() {
    std::vector<SilentToneDevice::Sound> sounds = sim.tones.log();
    for (std::size_t i = 1; i + 1 < sounds.size(); ++i) {
      if (sounds[i].frequency == 2000 && sounds[i - 1].frequency == 1000 &&
          sounds[i + 1].frequency == 1000) {
        sounds.erase(sounds.begin() + static_cast<std::ptrdiff_t>(i) - 1,
                     sounds.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        --i;
      }
    }
    return sounds;
  }
  // The frequencies of every three-tone signal, one after the other.
  std::vector<int> milestoneTones() {
    std::vector<int> out;
    const auto& log = sim.tones.log();
    for (std::size_t i = 1; i + 1 < log.size(); ++i) {
      if (log[i].frequency != 2000) continue;
      for (std::size_t k = i - 1; k <= i + 1; ++k) out.push_back(log[k].frequency);
    }
    return out;
  }
  // The pitches of the Morse tones sent, one per callsign sent (the signals left out).
  std::vector<int> pitchesPerSend(std::size_t tonesPerSend) {
    std::vector<int> pitches;
    std::size_t count = 0;
    for (const auto& sound : morseSounds()) {
      if (sound.frequency == kSilence) continue;
      if (count++ % tonesPerSend == 0) pitches.push_back(sound.frequency);
    }
    return pitches;
  }
  // Q A 1 B C D: 4 + 2 + 5 + 4 + 4 + 3 elements.
  static constexpr std::size_t kTonesOfQA1BCD = 22;

  // The screen after the set-up of a first run at 60 CPM with the settings file just made,
  // with `rows` written over it and `reverse` marking the reversed cells.
  static ScreenPicture afterFirstSetUpAt60(
      std::initializer_list<std::pair<int, std::string>> rows = {},
      std::initializer_list<std::pair<int, std::string>> reverse = {}) {
    ScreenPicture picture =
        ScreenPicture::of({{1, "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:"},
                           {2, "  60"},
                           {5, "  Velocita=  60 CPM"},
                           {6, "  Suono= 800 Migliore val.=  -999.00 Migliore vel.=   0 CPM"},
                           {7, "Press enter to start"}});
    for (const auto& [r, text] : rows) picture.rows.at(r - 1) = text;
    for (const auto& [r, marks] : reverse) picture.reverse.at(r - 1) = marks;
    return picture;
  }
  // The screen once QA1BCD was copied right in the first attempt, at 60 CPM.
  static ScreenPicture afterOneRightCopyAt60() {
    return afterFirstSetUpAt60(
        {{11, std::string(14, ' ') + "QA1BCD" + std::string(21, ' ') + "Errori= 0"},
         {12, std::string(14, ' ') + "QA1BCD" + std::string(20, ' ') +
                  "  60 CPM - Massima velocit\x85=  60 CPM"},
         {17, std::string(19, ' ') + "Tentativi=  1" + std::string(7, ' ') + "Errori=  0" +
                  std::string(7, ' ') + "Valutazione=   100.00"},
         {20, kPromptRow}});
  }
  static inline const std::string kPromptRow =
      " Press enter to repeat, n-enter to stop, frecce per cambiare velocit\x85 e suono";
};

TEST_F(Scenario, FirstRunCreatesTheSettingsAsksTheSpeedAndSavesOnStop) {
  sim.keys.type("\r");        // the introduction
  sim.keys.type("60\r");      // the starting speed
  sim.keys.type("\r");        // the header
  sim.keys.type("qa1bcd\r");  // the answer, in small letters
  sim.keys.type("n");

  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);

  // While the answer is typed, only the set-up's rows are on the screen.
  EXPECT_EQ(sim.seenWhenKeyArrived(5), afterFirstSetUpAt60());
  EXPECT_EQ(sim.seenWhenKeyArrived(10), afterFirstSetUpAt60({{11, "              qa1bc"}}));
  // The answer in normal colours; the five blanks that run on to row 13 show nothing; row 18
  // stays empty when errors are allowed.
  EXPECT_EQ(sim.screen.seen(), afterOneRightCopyAt60());

  // One error-free copy: a little faster, and the bests of this exercise are kept.
  EXPECT_FLOAT_EQ(exercise->settings().dotTicks, 1.82f - 0.01f);
  EXPECT_EQ(sim.files.readBytes("zovuvad3.cfg"), zones({" 800", " 1.81", " 100", " 60", " 0"}));
  EXPECT_EQ(pitchesPerSend(kTonesOfQA1BCD), std::vector<int>{800});
  EXPECT_TRUE(sim.screen.bells().empty());
  EXPECT_NE(sim.screen.cursorShape(), CursorShape::Hidden);  // shown again at the end
}

// Each wait of the attempt cycle on the virtual clock, to the cycle: a pause of a second
// ends on the 18th tick boundary after the tick it began in, and a bell rings as the last
// sound queued ends. The keys that end waits come at chosen times.
TEST_F(Scenario, EveryWaitOfTheAttemptCycleLastsItsLength) {
  const auto afterPause = [](Cycles from) { return (tickAt(from) + 18) * kCyclesPerTick; };
  const auto endOf = [](const SilentToneDevice::Sound& s) {
    return s.start + s.steps * kCyclesPerStep;
  };
  const Cycles started = 20 * kCyclesPerSecond + 12345;
  const Cycles nextAsked = 60 * kCyclesPerSecond + 777;
  sim.keys.type("\r60\r");
  sim.keys.pressAt(started, SimKeyboard::character('\r'));
  sim.keys.type("QA1BC\r");   // one error within 3: bell, pause, pause, the callsign again
  sim.keys.type("QA1BCD\r");  // right
  sim.keys.pressAt(nextAsked, SimKeyboard::character('\r'));
  sim.keys.type("Q1BCD\\\r");  // five errors: the bell, the attempt over
  sim.keys.pressAt(100 * kCyclesPerSecond, SimKeyboard::character('n'));
  ASSERT_EQ(run("Calls.ped,3"), kExitNormal);

  const auto& log = sim.tones.log();
  ASSERT_EQ(log.size(), 150u);  // three sends of 50 sounds
  ASSERT_EQ(sim.screen.bells().size(), 2u);
  EXPECT_EQ(log[0].start, afterPause(started));
  EXPECT_EQ(sim.screen.bells()[0], endOf(log[49]));
  EXPECT_EQ(log[50].start, afterPause(afterPause(sim.screen.bells()[0])));
  EXPECT_EQ(log[100].start, afterPause(nextAsked));
  EXPECT_EQ(sim.screen.bells()[1], endOf(log[149]));
  for (std::size_t i = 1; i < log.size(); ++i) {  // a send has no gap
    if (i % 50 != 0) {
      EXPECT_EQ(log[i].start, endOf(log[i - 1])) << i;
    }
  }
}

TEST_F(Scenario, ErrorsWithinTheLimitRepeatTheCallsignAtTheSamePitch) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("QA1BC\r");   // one error: beep, pause, the same callsign again
  sim.keys.type("QA1BCD\r");  // then right
  sim.keys.type("n");

  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);

  EXPECT_EQ(pitchesPerSend(kTonesOfQA1BCD), (std::vector<int>{800, 800}));
  ASSERT_EQ(sim.screen.bells().size(), 1u);
  // The bell comes after the closing silences of the first send, the second send only after
  // the two pauses of about a second each.
  // A send is a tone and a silence per element and a gap per character: 22 x 2 + 6 sounds.
  const auto& log = sim.tones.log();
  ASSERT_EQ(log.size(), 100u);
  EXPECT_GE(sim.screen.bells()[0], log[49].start + log[49].steps * kCyclesPerStep);
  EXPECT_GE(log[50].start - sim.screen.bells()[0], 2 * 17 * kCyclesPerTick);
  // The marked answer stays in view through the bell and the pause, and is cleared for the
  // second answer.
  const std::string firstMarked =
      std::string(14, ' ') + "QA1BC" + std::string(21, ' ') + "Errori= 1";
  EXPECT_EQ(sim.screen.seenAt(sim.screen.bells()[0]), afterFirstSetUpAt60({{11, firstMarked}}));
  EXPECT_EQ(sim.screen.seenAt(log[50].start), afterFirstSetUpAt60({{11, firstMarked}}));
  EXPECT_EQ(sim.seenWhenKeyArrived(11), afterFirstSetUpAt60());
  EXPECT_EQ(sim.screen.seen(), afterOneRightCopyAt60());
  EXPECT_EQ(exercise->score().attempts, 1);
  EXPECT_EQ(exercise->score().totalErrors, 0);  // the repeated errors do not count
  EXPECT_FLOAT_EQ(exercise->settings().dotTicks, 1.82f - 0.01f);
  EXPECT_NEAR(exercise->score().maxSpeed, 60.0f, 0.001f);
}

TEST_F(Scenario, TooManyErrorsEndTheAttemptWithOneBeepAndASlowerSpeed) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("Q1BCD\r");  // five errors, over the limit of 3
  sim.keys.type("n");

  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);

  // The wrong characters reversed, the speed of the attempt slower, no best speed.
  EXPECT_EQ(sim.screen.seen(),
            afterFirstSetUpAt60(
                {{5, "  Velocita=  60 CPM"},
                 {11, std::string(14, ' ') + "Q1BCD" + std::string(21, ' ') + "Errori= 5"},
                 {12, std::string(14, ' ') + "QA1BCD" + std::string(20, ' ') +
                          "  60 CPM - Massima velocit\x85=   0 CPM"},
                 {17, std::string(19, ' ') + "Tentativi=  1" + std::string(7, ' ') + "Errori=  5" +
                          std::string(7, ' ') + "Valutazione=  -400.00"},
                 {20, kPromptRow}},
                {{11, std::string(15, ' ') + "^^^^"}}));
  EXPECT_EQ(pitchesPerSend(kTonesOfQA1BCD), std::vector<int>{800});
  EXPECT_EQ(sim.screen.bells().size(), 1u);
  EXPECT_FLOAT_EQ(exercise->settings().dotTicks, 1.82f + 0.01f);
  EXPECT_EQ(exercise->score().maxSpeed, 0.0f);
  // Nothing beat the stored best speed of 0: it is written back as it was.
  EXPECT_EQ(sim.files.readBytes("zovuvad3.cfg"), zones({" 800", " 1.83", "-400", " 0", " 0"}));
}

struct LimitCase {
  const char* name;  // the case's name in the test's name
  const char* maxErrors;
  const char* answers;  // every answer the attempt asks for, each ended by Enter
  std::size_t sends;
  std::size_t bells;
  std::int16_t totalErrors;
  bool faster;  // the speed adapts up (an error-free end) or down
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.name << " (maxErrors " << c.maxErrors << ")";
}

struct ErrorLimitScenario : Scenario, ::testing::WithParamInterface<LimitCase> {};

TEST_P(ErrorLimitScenario, ErrorsWithinTheLimitRepeatTheCallsignAndOthersEndTheAttempt) {
  const LimitCase& c = GetParam();
  sim.keys.type("\r60\r\r");
  sim.keys.type(c.answers);
  sim.keys.type("n");
  ASSERT_EQ(run(std::string("Calls.ped,") + c.maxErrors), kExitNormal);
  EXPECT_EQ(pitchesPerSend(kTonesOfQA1BCD).size(), c.sends);
  EXPECT_EQ(sim.screen.bells().size(), c.bells);
  EXPECT_EQ(exercise->score().attempts, 1);
  EXPECT_EQ(exercise->score().totalErrors, c.totalErrors);
  EXPECT_FLOAT_EQ(exercise->settings().dotTicks, c.faster ? 1.82f - 0.01f : 1.82f + 0.01f);
}

INSTANTIATE_TEST_SUITE_P(
    Exercise, ErrorLimitScenario,
    ::testing::Values(
        LimitCase{"ErrorsEqualToTheLimitRepeat", "3", "QA1\rQA1BCD\r", 2, 1, 0, true},
        LimitCase{"ErrorsWithinTheLimitRepeatUntilRight", "3", "QA1\rQA1BC\rQA1BCD\r", 3, 2, 0,
                  true},
        LimitCase{"ErrorsAboveTheLimitEnd", "3", "QA\r", 1, 1, 4, false},
        LimitCase{"RepeatThenTooManyEnds", "3", "QA1BC\rX\r", 2, 2, 6, false},
        LimitCase{"AFractionalLimitComparesAsANumber", "1.5", "QA1B\r", 1, 1, 2, false},
        LimitCase{"LimitZeroEndsAtTheFirstError", "0", "QA1BC\r", 1, 1, 1, false},
        LimitCase{"NegativeLimitSendsARightAnswerOnce", "-1", "QA1BCD\r", 1, 0, 0, true},
        LimitCase{"NegativeLimitSendsAWrongAnswerOnce", "-1", "QA1BC\r", 1, 1, 1, false}),
    [](const ::testing::TestParamInfo<LimitCase>& instance) { return instance.param.name; });

TEST_F(Scenario, PitchShiftsAndScoringOverFiftyOneAttempts) {
  auto script = [this](int attempts) {
    sim.keys.type("\r60\r\r");
    for (int i = 0; i < attempts; ++i) {
      sim.keys.type("QA1BCD\r");
      sim.keys.type(i + 1 == attempts ? "n" : "\r");
    }
  };
  script(50);
  ASSERT_EQ(run("Calls.ped,0"), kExitNormal);
  const float totalAfter50 = exercise->score().totalScore;
  EXPECT_GT(totalAfter50, 0.0f);
  // The three-tone signal after the 50th prompt only.
  EXPECT_EQ(milestoneTones(), (std::vector<int>{1000, 2000, 1000}));

  sim.files.remove("zovuvad0.cfg");  // the second run starts afresh
  sim.tones.clearLog();
  script(51);
  ASSERT_EQ(run("Calls.ped,0"), kExitNormal);
  EXPECT_GT(exercise->score().points, 0.0f);
  EXPECT_EQ(exercise->score().totalScore, totalAfter50);  // attempt 51 scores but adds nothing

  std::vector<int> pitches = pitchesPerSend(kTonesOfQA1BCD);
  ASSERT_EQ(pitches.size(), 51u);
  const std::vector<int> first15 = {800, 800, 760, 800, 840, 760, 800, 800,
                                    760, 840, 800, 760, 800, 800, 840};
  EXPECT_EQ(std::vector<int>(pitches.begin(), pitches.begin() + 15), first15);
  EXPECT_EQ(pitches[29], 840);  // the 30th: a multiple of 15

  EXPECT_EQ(at(6, 57, 3), "Mig");  // the best score hides the "CPM" of the best speed
  EXPECT_EQ(at(18, 40, 6), "Punti=");
  EXPECT_EQ(at(18, 55, 17), "Punteggio totale=");
}

TEST_F(Scenario, ArrowKeysAndCapitalsStopAtTheirLimits) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("QA1BCD\r");
  for (int i = 0; i < 120; ++i) sim.keys.press(KeyPress{0, key::kUp});
  for (int i = 0; i < 20; ++i) sim.keys.type("m");  // small letters do nothing
  sim.keys.type("N");
  for (int i = 0; i < 150; ++i) sim.keys.press(KeyPress{0, key::kRight});
  sim.keys.type("\r");  // the next attempt, then back in the key loop
  sim.keys.type("QA1BCD\r");
  sim.keys.type(std::string(60, 'P'));
  sim.keys.type(std::string(400, 'K'));
  sim.keys.type("n");

  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);
  EXPECT_EQ(exercise->settings().tone, 600);
  EXPECT_LE(exercise->settings().dotTicks, 0.1f);
  EXPECT_GT(exercise->settings().dotTicks, 0.1f - 0.01f);
  // The second attempt is sent at the raised pitch.
  EXPECT_EQ(pitchesPerSend(kTonesOfQA1BCD), (std::vector<int>{800, 1000}));
  EXPECT_EQ(at(6, 9, 4), " 600");
  EXPECT_EQ(at(5, 12, 8),
            NumberTemplate::render("#### CPM", 109.2f / exercise->settings().dotTicks));
}

TEST_F(Scenario, RightArrowStopsAtTheSlowestSpeed) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("QA1BCD\r");
  for (int i = 0; i < 150; ++i) sim.keys.press(KeyPress{0, key::kRight});
  sim.keys.type("M");
  sim.keys.type("n");
  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);
  EXPECT_GE(exercise->settings().dotTicks, 2.99f);
  EXPECT_LT(exercise->settings().dotTicks, 2.99f + 0.01f);
}

TEST_F(Scenario, ClockRunsOnlyWhileWaitingBetweenAttempts) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("QA1BCD\r");
  sim.keys.pressAt(100 * kCyclesPerSecond, KeyPress{'n', 0});
  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);
  std::string clock = at(23, 60, 8);
  EXPECT_TRUE(shaped(clock, "12:01:99") && (clock[6] == '3' || clock[6] == '4')) << clock;
}

TEST_F(Scenario, MissingScriptedKeyStopsTheRunAsAStall) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("QA1BCD\r");  // and no key to end the wait between attempts
  try {
    run("Calls.ped,3");
    ADD_FAILURE() << "the run went on without its keys";
  } catch (const std::exception& stall) {
    EXPECT_NE(std::string(stall.what()).find("stalled"), std::string::npos) << stall.what();
  }
  // The clock kept the program waking; it was stopped a virtual day after the last key.
  EXPECT_GE(sim.clock.now(), SimKeyboard::kStallLimit);
  EXPECT_LT(sim.clock.now(), SimKeyboard::kStallLimit + 60 * kCyclesPerSecond);
}

TEST_F(Scenario, ConfirmedSavedSpeedSkipsTheQuestion) {
  sim.files.writeBytes("zovuvad3.cfg", zones({" 760", " 1.82", " 55.5", " 70", " 0"}));
  sim.keys.type("\r");
  sim.keys.type("si\r");
  sim.keys.type("\r");
  sim.keys.type("QA1BCD\r");
  sim.keys.type("n");
  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);
  EXPECT_EQ(row(1), "");  // cleared after the confirmation, no question
  EXPECT_EQ(row(6), "  Suono= 760 Migliore val.=    55.50 Migliore vel.=  70 CPM");
  EXPECT_EQ(pitchesPerSend(kTonesOfQA1BCD), std::vector<int>{760});
}

TEST_F(Scenario, RefusedSavedSpeedLeadsToTheQuestion) {
  sim.files.writeBytes("zovuvad3.cfg", zones({" 800", " 1.82", "-999", " 0", " 0"}));
  sim.keys.type("\r");
  sim.keys.type("\r");  // Enter alone refuses
  sim.keys.type("37\r\r");
  sim.keys.type("QA1BCD\r");
  sim.keys.type("n");
  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);
  EXPECT_EQ(row(1), "INSERISCI LA VELOCITA' ALLA QUALE VUOI INIZIARE L'ESERCIZIO:");
  EXPECT_EQ(row(2), "  37");
}

TEST_F(Scenario, SpeedsOutOfRangeAreAskedAgain) {
  sim.keys.type("\r");
  sim.keys.type("20\r");     // too slow
  sim.keys.type("1E300\r");  // vanishes in single precision
  sim.keys.type("60\r\r");
  sim.keys.type("QA1BCD\r");
  sim.keys.type("n");
  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);
  EXPECT_EQ(row(2), "  60");
}

struct ErrorEnding {
  const char* name;  // the case's name in the test's name
  const char* arguments;
  const char* settings;  // nullptr: no settings file
  const char* keys;
  int row;
  const char* shown;
  const char* callsigns = nullptr;  // the callsign file instead of the usual one
  const char* detail = "";          // the rows under the error number, '\n' between them
};

void PrintTo(const ErrorEnding& c, std::ostream* out) {
  *out << c.name << " (arguments \"" << c.arguments << "\", \"" << c.shown << "\" on row " << c.row
       << ")";
}

struct ErrorEndingScenario : Scenario, ::testing::WithParamInterface<ErrorEnding> {};

TEST_P(ErrorEndingScenario, ShowsTheNumberAndEndsWithoutAKeyWait) {
  const ErrorEnding& c = GetParam();
  if (c.settings) sim.files.writeBytes("zovuvad3.cfg", c.settings);
  if (c.callsigns) sim.files.writeBytes("Calls.ped", c.callsigns);
  sim.keys.type(c.keys);
  sim.keys.type("z");  // must still be waiting: no key wait after an error
  EXPECT_EQ(run(c.arguments), kExitError);
  EXPECT_EQ(row(c.row), std::string(c.shown));
  std::string detail;
  for (int r = c.row + 1; r <= 25 && !row(r).empty(); ++r)
    detail += (detail.empty() ? "" : "\n") + row(r);
  EXPECT_EQ(detail, std::string(c.detail));
  EXPECT_EQ(sim.keys.scriptedLeft(), 1u);
  if (c.settings) {
    EXPECT_EQ(sim.files.readBytes("zovuvad3.cfg"), c.settings);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Exercise, ErrorEndingScenario,
    ::testing::Values(
        ErrorEnding{"TypedSpeedOfZero", "Calls.ped,3", nullptr, "\r0\r", 3, "Errore n. 11"},
        ErrorEnding{"EmptyTypedSpeed", "Calls.ped,3", nullptr, "\r\r", 3, "Errore n. 11"},
        ErrorEnding{"NoCallsignPath", ",3", nullptr, "\r", 7, "Errore n. 52"},
        // A file error names the file and says why.
        ErrorEnding{"MissingCallsignFile", "missing.ped,3", nullptr, "\r", 7, "Errore n. 53",
                    nullptr, "missing.ped: il file non esiste"},
        ErrorEnding{"MissingCallsignFolder", "nowhere/Calls.ped,3", nullptr, "\r", 7,
                    "Errore n. 76", nullptr,
                    "nowhere/Calls.ped: una cartella del percorso non esiste"},
        ErrorEnding{"SettingsFileOfFourNumbers", "Calls.ped,3", " 800 1.82 -999 0", "\r", 7,
                    "Errore n. 62"},
        // A callsign file with no whole record is refused with a word of why.
        ErrorEnding{"CallsignFileWithoutAWholeRecord", "Calls.ped,3", nullptr, "\r", 7,
                    "Errore n. 62", "QA1BCD   ",
                    "Il file dei nominativi non contiene nessun record completo di 80 byte\n"
                    "dovivod2-mkped lo crea da un elenco di nominativi o da un log ADIF"}),
    [](const ::testing::TestParamInfo<ErrorEnding>& instance) { return instance.param.name; });

TEST_F(Scenario, CtrlCDuringAnAnswerInterruptsWithoutSaving) {
  sim.keys.type("\r60\r\r");
  sim.keys.type("QA");
  sim.keys.press(KeyPress{key::kCtrlC, 46});
  sim.keys.type("x");  // the final key wait

  EXPECT_EQ(run("Calls.ped,3"), kExitInterrupted);
  EXPECT_EQ(row(11), std::string(14, ' ') + "QA*Interruzione*");
  EXPECT_EQ(row(12), "Premere un tasto per tornare al sistema");
  EXPECT_EQ(sim.keys.scriptedLeft(), 0u);
  EXPECT_EQ(sim.files.readBytes("zovuvad3.cfg").size(), 61u);  // the initial file, not saved
}

struct FatalScenario : Scenario, ::testing::WithParamInterface<bool> {};

TEST_P(FatalScenario, FailureWhileCreatingTheSettingsEndsFatally) {
  const bool interactive = GetParam();
  sim.process.consoleIsInteractive = interactive;
  sim.files.failOn(SimFileSystem::Operation::Replace, "zovuvad3.cfg", 70);
  sim.keys.type("\r");
  sim.keys.type("x");  // taken by the final key wait, when there is one
  EXPECT_EQ(run("Calls.ped,3"), kExitError);
  EXPECT_TRUE(
      shaped(row(8), "Permesso negato nel riga 0 del modulo DOVIVOD2 all'indirizzo FFFF:FFFF"))
      << row(8);
  EXPECT_EQ(row(10), interactive ? "Premere un tasto per tornare al sistema" : "");
  EXPECT_EQ(sim.keys.scriptedLeft(), interactive ? 0u : 1u);
  EXPECT_FALSE(sim.files.exists("zovuvad3.cfg"));
}

INSTANTIATE_TEST_SUITE_P(Exercise, FatalScenario, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& instance) {
                           return instance.param ? "OnTheConsole" : "Redirected";
                         });

TEST_F(Scenario, UsageTextForAMissingComma) {
  for (const char* arguments : {"", "calls.ped"}) {
    sim.keys.type("x\r");  // keys other than Enter are swallowed
    EXPECT_EQ(run(arguments), kExitUsage) << arguments;
    EXPECT_EQ(row(1), "Devi  caricare  un  file  qualsiasi  tratto  da  PED");
    EXPECT_EQ(row(6), "DOVIVOD2 C:\\PED.CW\\CQWPX.PED,3");
    EXPECT_EQ(row(9), "che tiene conto della velocit\x85 e della precisione.");
  }
}

TEST_F(Scenario, CommandLineValues) {
  struct Case {
    const char* arguments;
    const char* path;
    const char* countText;
    double maxErrors;
  };
  const Case cases[] = {
      {"file.ped,3", "file.ped", "3", 3},
      {"  file.ped , 0 ", "file.ped ", "0", 0},
      {"a.ped,x,y", "a.ped", "X,Y", 0},
  };
  for (const Case& c : cases) {
    sim.keys.type("\r");
    EXPECT_EQ(run(c.arguments), kExitError);  // no such callsign file: the values are set
    EXPECT_EQ(exercise->commandLine().callsignPath, c.path) << c.arguments;
    EXPECT_EQ(exercise->commandLine().maxErrorsText, c.countText) << c.arguments;
    EXPECT_EQ(exercise->commandLine().maxErrors, c.maxErrors) << c.arguments;
  }
}

// Two trainers in one folder with the same count: B starts first; A trains, beats the bests
// and stops while B waits between attempts; then B stops. A's new bests stay, and the tone
// and speed are B's, who saved last.
TEST_F(Scenario, TwoTrainersOnOneSettingsFileKeepEachOthersBests) {
  sim.files.writeBytes("zovuvad3.cfg", zones({" 800", " 1.82", " 50", " 40", " 0"}));
  SimPlatform a;
  Platform aInTheSameFolder{a.screen, a.keys, a.tones, a.clock, sim.files, a.process};
  a.process.arguments = {"Calls.ped,3"};
  a.keys.type("\rsi\r\rQA1BCD\rn");  // one right copy at the saved 60 CPM
  int aStatus = -1;
  std::size_t arrived = 0;
  const std::string bKeys = "\rsi\r\rXXXXXX\rn";  // too many errors: slower, no best
  sim.keys.onArrival([&] {
    if (++arrived < bKeys.size()) return;  // B's "n" is on its way: A runs now, whole
    Exercise other(aInTheSameFolder);
    aStatus = statusAtTheEnd(other);
    EXPECT_EQ(sim.files.readBytes("zovuvad3.cfg"), zones({" 800", " 1.81", " 100", " 60", " 0"}));
  });
  sim.keys.type(bKeys);
  EXPECT_EQ(run("Calls.ped,3"), kExitNormal);
  EXPECT_EQ(aStatus, kExitNormal);
  EXPECT_EQ(sim.files.readBytes("zovuvad3.cfg"), zones({" 800", " 1.83", " 100", " 60", " 0"}));
}

TEST_F(Scenario, FarnsworthOrBandSessionSavesToneAndSpeedButLeavesTheStoredBests) {
  const std::string stored = zones({" 760", " 1.82", " 55.5", " 40", " 0"});
  struct Case {
    float farnsworthCpm;
    bool band;
    std::string bests;  // zones 3 and 4 of the saved file
  };
  const Case cases[] = {
      {0, false, zones({" 100", " 60"})},  // beaten as usual
      {125, false, zones({" 55.5", " 40"})},
      {0, true, zones({" 55.5", " 40"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.farnsworthCpm << " band " << c.band);
    sim.files.writeBytes("zovuvad0.cfg", stored);
    sim.keys.type("\rsi\r\rQA1BCD\rn");
    farnsworthCpm = c.farnsworthCpm;
    bandConditions = c.band;
    EXPECT_EQ(run("Calls.ped,0"), kExitNormal);
    const std::string saved = sim.files.readBytes("zovuvad0.cfg");
    const bool keeps = c.farnsworthCpm > 0 || c.band;
    EXPECT_EQ(saved.substr(0, 28), zones({" 760", " 1.81"}));
    EXPECT_EQ(saved.substr(28, 28), c.bests);
    // Said before the first callsign, on a row of its own that stays.
    EXPECT_EQ(row(9),
              keeps ? "Con le opzioni scelte i migliori risultati salvati restano come sono" : "");
    if (keeps) {
      EXPECT_EQ(saved.substr(56), stored.substr(56));
    } else {
      EXPECT_NE(saved.substr(56), stored.substr(56));  // the first score beats 0
    }
  }
}

// The sound device gives up from the moment `at` on, as a card unplugged would.
class ToneDeviceLostAt : public ToneDevice {
 public:
  ToneDeviceLostAt(ToneDevice& device, SystemClock& clock, Cycles at)
      : device_(device), clock_(clock), at_(at) {}
  void waitForRoom() override {
    check();
    device_.waitForRoom();
  }
  void enqueue(std::int16_t frequency, std::uint16_t steps) override {
    check();
    device_.enqueue(frequency, steps);
  }
  void waitIdle() override {
    check();
    device_.waitIdle();
  }
  void stopAll() override { device_.stopAll(); }

 private:
  void check() {
    if (clock_.now() >= at_) throw ToneDeviceLost("the card went away");
  }
  ToneDevice& device_;
  SystemClock& clock_;
  Cycles at_;
};

// A sound lost in the second attempt saves what a stop with "n" after the first would: with
// Farnsworth spacing, the stored bests as they were.
TEST_F(Scenario, ASoundLostSavesWhatAStopWouldWithTheStoredBestsUnderFarnsworth) {
  const std::string stored = zones({" 760", " 1.82", " 55.5", " 40", " 0"});
  const Cycles lostAt = 100 * kCyclesPerSecond;
  for (float farnsworth : {0.0f, 125.0f}) {
    SCOPED_TRACE(farnsworth);
    SimPlatform lost;
    lost.files.writeBytes("Calls.ped", recordOf("QA1BCD"));
    lost.files.writeBytes("zovuvad0.cfg", stored);
    ToneDeviceLostAt device(lost.tones, lost.clock, lostAt);
    Platform platform{lost.screen, lost.keys, device, lost.clock, lost.files, lost.process};
    lost.keys.type("\rsi\r\rQA1BCD\r");
    lost.keys.pressAt(lostAt, SimKeyboard::character('\r'));
    lost.process.arguments = {"Calls.ped,0"};
    Exercise trainer(platform, {.farnsworthCpm = farnsworth});
    EXPECT_EQ(statusAtTheEnd(trainer), kExitError);
    EXPECT_EQ(trainer.score().attempts, 2);
    const std::string saved = lost.files.readBytes("zovuvad0.cfg");
    EXPECT_EQ(saved.substr(0, 28), zones({" 760", " 1.81"}));
    EXPECT_EQ(saved.substr(28),
              farnsworth > 0 ? stored.substr(28) : zones({" 100", " 60", " 5.999999"}));
  }
}

}  // namespace
