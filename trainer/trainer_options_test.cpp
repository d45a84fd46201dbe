/*
 * Runs tables of command lines through parseCommandLine and compares the options, the refusals and
 * the texts made from the options with what each row expects. Accepted lines are checked by field
 * and by text. Refused ones are checked by a piece of their message, so that its wording can
 * change as long as it still names what was wrong. The last test reads the help text itself, for
 * the option names and the width of its lines.
 */
#include "trainer/trainer_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Waveform = ToneShape::Waveform;

TEST(TrainerOptions, SoundOptionsAndTheirDefaults) {
  struct Case {
    std::vector<std::string> args;
    Waveform waveform;
    double riseMs;
    float farnsworthCpm;
    // An empty text stands for a trainer that sounds as it does without options.
    const char* text;  // soundOptionsText
  };
  // The rows pin down the default rise and the order of options: "--rise 2.5" holds though --tone
  // sine follows it, and a given 0 with sine is not replaced by 5. The speed in words is
  // multiplied by five, so 25wpm and 125 expect the same result.
  const Case cases[] = {
      {{"a.ped,3"}, Waveform::kSquare, 0, 0, ""},
      {{"--tone", "sine", "a.ped,3"}, Waveform::kSine, 5, 0, "tone=sine,rise=5"},
      {{"--rise", "2.5", "--tone", "sine", "a.ped,3"},
       Waveform::kSine,
       2.5,
       0,
       "tone=sine,rise=2.5"},
      {{"--tone", "sine", "--rise", "0", "a.ped,3"}, Waveform::kSine, 0, 0, "tone=sine,rise=0"},
      {{"--tone", "square", "--rise", "20", "a.ped,3"},
       Waveform::kSquare,
       20,
       0,
       "tone=square,rise=20"},
      {{"--farnsworth", "125", "a.ped,3"}, Waveform::kSquare, 0, 125, "farns=125"},
      {{"--farnsworth", "25wpm", "--tone", "sine", "a.ped,3"},
       Waveform::kSine,
       5,
       125,
       "tone=sine,rise=5,farns=125"},
      // Units in any case, "cpm" as well as none.
      {{"--farnsworth", "25WPM", "a.ped,3"}, Waveform::kSquare, 0, 125, "farns=125"},
      {{"--farnsworth", "125cpm", "a.ped,3"}, Waveform::kSquare, 0, 125, "farns=125"},
      {{"--farnsworth", "12.5Wpm", "a.ped,3"}, Waveform::kSquare, 0, 62.5, "farns=62.5"},
      {{"--rise", ".5", "a.ped,3"}, Waveform::kSquare, 0.5, 0, "tone=square,rise=0.5"},
  };
  for (const Case& c : cases) {
    const Command command = parseCommandLine(c.args);
    // The message after << is evaluated only when the check fails, and then usageError is set, so
    // reading it there is allowed. The ASSERT form leaves the test, since the fields of a refused
    // command say nothing.
    ASSERT_FALSE(command.usageError) << c.args[0] << ": " << *command.usageError;
    const TrainerOptions& o = command.options;
    EXPECT_EQ(o.toneShape.waveform, c.waveform) << c.text;
    // Exact comparison works because the expected numbers, such as 2.5, 0.5 and 62.5, have exact
    // binary forms.
    EXPECT_EQ(o.toneShape.riseMs, c.riseMs) << c.text;
    EXPECT_EQ(o.farnsworthCpm, c.farnsworthCpm) << c.text;
    EXPECT_EQ(soundOptionsText(o), c.text);
    // Shows that the options' values were consumed with them and that only the callsign argument
    // is passed on.
    EXPECT_EQ(o.arguments, std::vector<std::string>{"a.ped,3"}) << c.text;
  }
}

TEST(TrainerOptions, HistoryNamesTheSoundOptionsInForce) {
  // A recording leaves "-", because it changes nothing in the training. The row with three
  // switches gives them in the reverse of the expected order, which shows that the text follows
  // its own order and not the user's.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"a.ped,3"}, "-"},
      {{"--record", "s.wav", "a.ped,3"}, "-"},
      {{"--no-sound", "--tone", "sine", "--farnsworth", "125", "a.ped,3"},
       "no-sound,tone=sine,rise=5,farns=125"},
      // The hint changes what is seen, not what is trained.
      {{"--hint", "--dash-is-slash", "--head-copy", "a.ped,3"}, "head-copy,dash-is-slash"},
      {{"--hint", "a.ped,3"}, "-"},
  };
  for (const auto& [args, text] : cases)
    EXPECT_EQ(historyOptionsText(parseCommandLine(args).options), text);
}

TEST(TrainerOptions, LanguageFromTheOptionOrTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    // Null stands for a variable that is not set and "" for one set to nothing; both have to give
    // Italian.
    const char* variable;
    Language language;
  };
  // In the last row the variable holds a language that would be refused by itself; --lang keeps it
  // from being read at all.
  const Case cases[] = {
      {{"a.ped,3"}, nullptr, Language::kItalian},
      {{"a.ped,3"}, "", Language::kItalian},
      {{"--lang", "en", "a.ped,3"}, nullptr, Language::kEnglish},
      {{"a.ped,3"}, "en", Language::kEnglish},
      {{"--lang", "it", "a.ped,3"}, "en", Language::kItalian},  // the option wins
      {{"--lang", "en", "a.ped,3"}, "xx", Language::kEnglish},
  };
  for (const Case& c : cases) {
    const Command command = parseCommandLine(c.args, c.variable);
    ASSERT_FALSE(command.usageError) << *command.usageError;
    EXPECT_EQ(command.options.language, c.language)
        << c.args[0] << " " << (c.variable ? c.variable : "-");
  }
  // The two refusals have to name their source, because a user who typed no --lang would otherwise
  // not know where the bad value came from.
  const Command badOption = parseCommandLine({"--lang", "fr", "a.ped,3"});
  ASSERT_TRUE(badOption.usageError);
  EXPECT_NE(badOption.usageError->find("--lang"), std::string::npos);
  // The language is matched with its case, unlike the units of a speed, so "EN" is refused.
  const Command badVariable = parseCommandLine({"a.ped,3"}, "EN");
  ASSERT_TRUE(badVariable.usageError);
  EXPECT_NE(badVariable.usageError->find("DOVIVOD2_LANG"), std::string::npos);
}

TEST(TrainerOptions, WaysOfTrainingAreSwitchesEachOnItsOwn) {
  const TrainerOptions none = parseCommandLine({"a.ped,3"}).options;
  EXPECT_FALSE(none.headCopy || none.dashIsSlash || none.hint);
  // The parser sets the three switches through one shared statement, so a single switch must be
  // seen to leave the other two alone.
  const TrainerOptions one = parseCommandLine({"--dash-is-slash", "a.ped,3"}).options;
  EXPECT_TRUE(one.dashIsSlash);
  EXPECT_FALSE(one.headCopy || one.hint);
  EXPECT_EQ(one.arguments, std::vector<std::string>{"a.ped,3"});
}

TEST(TrainerOptions, RecordingOptions) {
  // The ending is accepted in capitals, and the name is kept as it was typed.
  const Command command = parseCommandLine(
      {"--record", "s.FLAC", "--record-gap", "0.5", "--record-labels", "s.txt", "a.ped,0"});
  ASSERT_FALSE(command.usageError);
  EXPECT_EQ(command.options.recordPath, "s.FLAC");
  EXPECT_EQ(command.options.recordGapSeconds, 0.5);
  EXPECT_EQ(command.options.recordLabelsPath, "s.txt");
  // Without --record-gap and --record-labels the defaults stay: silences cut to 2 seconds and no
  // label file.
  const Command plain = parseCommandLine({"--record", "s.wav", "a.ped,0"});
  EXPECT_EQ(plain.options.recordGapSeconds, 2);
  EXPECT_EQ(plain.options.recordLabelsPath, "");
}

TEST(TrainerOptions, BadValuesAreRefusedWithTheOptionNamed) {
  // Each row has to begin with an option that its refusal names, because the loop searches the
  // message for the first word. "--record" in front of a bad --record-gap meets this as the
  // beginning of the longer name.
  const std::vector<std::string> cases[] = {
      {"--tone", "triangle", "a.ped,3"},
      {"--rise", "21", "a.ped,3"},
      {"--rise", "-1", "a.ped,3"},
      {"--rise", "5ms", "a.ped,3"},
      {"--rise", "nan", "a.ped,3"},
      {"--farnsworth", "49", "a.ped,3"},
      {"--farnsworth", "301", "a.ped,3"},
      {"--farnsworth", "61wpm", "a.ped,3"},
      {"--farnsworth", "wpm", "a.ped,3"},
      {"--record", "s.mp3", "a.ped,3"},
      {"--record", "wav", "a.ped,3"},
      {"--record", "s.wav", "--record-gap", "-1", "a.ped,3"},
      {"--record-gap", "1", "a.ped,3"},
      {"--record-labels", "s.txt", "a.ped,3"},
      {"--history-file", "", "a.ped,3"},
      {"--tone"},
      // Numbers are decimal only.
      {"--farnsworth", "0x80", "a.ped,3"},
      {"--farnsworth", "1e2", "a.ped,3"},
      {"--farnsworth", " 100", "a.ped,3"},
      {"--farnsworth", "+100", "a.ped,3"},
      {"--farnsworth", "100.5.1", "a.ped,3"},
      {"--farnsworth", "cpmcpm", "a.ped,3"},
      {"--rise", "0x5", "a.ped,3"},
      {"--rise", ".", "a.ped,3"},
      {"--record", "s.wav", "--record-gap", "inf", "a.ped,3"},
      {"--history", "--history-file", "h.tsv", "a.ped,3"},
      {"--history-file", "h.tsv", "--history", "a.ped,3"},
      // The band's ranges, both ends just outside, and the whole numbers.
      {"--band", "6", "a.ped,3"},
      {"--band", "-1", "a.ped,3"},
      {"--band", "2.5", "a.ped,3"},
      {"--snr", "30.1", "a.ped,3"},
      {"--snr", "-10.5", "a.ped,3"},
      {"--snr", "--5", "a.ped,3"},
      {"--snr", "-", "a.ped,3"},
      {"--bandwidth", "99", "a.ped,3"},
      {"--bandwidth", "2401", "a.ped,3"},
      {"--qsb", "0.04", "a.ped,3"},
      {"--qsb", "2.1", "a.ped,3"},
      {"--qsb-depth", "1.1", "--qsb", "1", "a.ped,3"},
      {"--flutter", "2.9", "a.ped,3"},
      {"--flutter", "31", "a.ped,3"},
      {"--qrn", "4", "a.ped,3"},
      {"--qrn", "1.5", "a.ped,3"},
      {"--qrm", "4", "a.ped,3"},
      {"--qrm", "-1", "a.ped,3"},
      {"--qrm", "0.5", "a.ped,3"},
      {"--pileup", "1", "a.ped,3"},
      {"--pileup", "6", "a.ped,3"},
      {"--pileup", "2.5", "--band", "4", "a.ped,3"},
      {"--seed", "-1", "--band", "1", "a.ped,3"},
      {"--seed", "12x", "--band", "1", "a.ped,3"},
      {"--seed", "18446744073709551616", "--band", "1", "a.ped,3"},
      // The fist's levels.
      {"--fist", "4", "a.ped,3"},
      {"--fist", "-1", "a.ped,3"},
      {"--fist", "1.5", "a.ped,3"},
      {"--fist", "BUG", "a.ped,3"},
      {"--fist", "", "a.ped,3"},
      // What needs a condition to act on, and the square wave no receiver makes.
      {"--seed", "5", "a.ped,3"},
      {"--seed", "5", "--fist", "0", "a.ped,3"},
      {"--band-always", "a.ped,3"},
      {"--band-always", "--band", "0", "a.ped,3"},
      {"--qsb-depth", "0.5", "a.ped,3"},
      {"--qsb-depth", "0.5", "--band", "1", "a.ped,3"},
      {"--tone", "square", "--band", "3", "a.ped,3"},
      {"--tone", "square", "--qrn", "0", "a.ped,3"},
  };
  for (const auto& args : cases) {
    const Command command = parseCommandLine(args);
    // ASSERT, because the next check reads the message and there would be none to read. The size
    // is tested for the row that holds "--tone" alone, which has no second word to print.
    ASSERT_TRUE(command.usageError) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(command.usageError->find(args[0]), std::string::npos) << *command.usageError;
  }
}

// The words after the callsign argument go to the exercise as they are, unless one of them is
// an option of the trainer's: then the command line is refused, not trained on.
TEST(TrainerOptions, OptionsAfterTheCallsignArgumentAreRefused) {
  // The misplaced option stands at different depths: right after the callsign argument, behind an
  // option in its proper place, and behind an argument split in two. The search must therefore run
  // to the last word.
  const std::vector<std::string> refused[] = {
      {"x.ped,0", "--tone", "sine", "--record", "x.wav"},
      {"x.ped,3", "--no-sound"},
      {"--no-sound", "x.ped,3", "--history"},
      {"x.ped,", "3", "--help"},
      {"x.ped,3", "--lang", "en"},
      {"x.ped,3", "--hint"},
      {"x.ped,3", "--head-copy"},
      {"x.ped,3", "--dash-is-slash"},
  };
  for (const auto& args : refused) {
    const Command command = parseCommandLine(args);
    ASSERT_TRUE(command.usageError) << args[1];
    // The fixed part of the message is searched for, to tell this refusal from others that the
    // same words could cause.
    EXPECT_NE(command.usageError->find("must come before CALLSIGNFILE,MAXERRORS"),
              std::string::npos)
        << *command.usageError;
  }
  // "-x" and "--" are not among the trainer's options, so after the callsign argument they pass
  // through untouched. A bare "--" before it would be refused as unknown.
  const Command spaced = parseCommandLine({"--no-sound", "x.ped,", "3", "-x", "--"});
  ASSERT_FALSE(spaced.usageError) << *spaced.usageError;
  EXPECT_EQ(spaced.options.arguments, (std::vector<std::string>{"x.ped,", "3", "-x", "--"}));
}

// For scripts: whether the rest of a command line names an exercise, every option taken as
// the trainer takes it (so that a value is never taken for the callsign argument).
TEST(TrainerOptions, NamesExerciseTellsWhetherTheRestNamesAnExercise) {
  struct Case {
    std::vector<std::string> args;
    bool names;
  };
  // The values "x.wav" and "pulse" must not count as a callsign argument. The pair "my.ped" and
  // ",3" counts, because a comma in any of the remaining words is enough.
  const Case cases[] = {
      {{"--names-exercise"}, false},
      {{"--names-exercise", "--no-sound"}, false},
      {{"--names-exercise", "--record", "x.wav", "--record-gap", "1"}, false},
      {{"--names-exercise", "--device", "pulse", "--lang", "en", "--hint"}, false},
      {{"--names-exercise", "--farnsworth", "125", "my.ped,0"}, true},
      {{"--names-exercise", "--head-copy", "my.ped,3"}, true},
      {{"--names-exercise", "my.ped", ",3"}, true},
      {{"--names-exercise", "my.ped"}, false},  // no comma: the usage screen
  };
  for (const Case& c : cases) {
    const Command command = parseCommandLine(c.args);
    // The kind stays kNamesExercise whether or not an exercise is named; the answer comes from
    // namesAnExercise.
    EXPECT_EQ(command.kind, CommandKind::kNamesExercise) << c.args.back();
    ASSERT_FALSE(command.usageError) << *command.usageError;
    EXPECT_EQ(namesAnExercise(command.options), c.names) << c.args.back();
  }
  // A rise of 99 is above the limit of 20, and the refusal of the inner command line has to come
  // through, so that a script is not told "none" for a line that is wrong.
  const Command refused = parseCommandLine({"--names-exercise", "--rise", "99", "my.ped,3"});
  ASSERT_TRUE(refused.usageError);
  EXPECT_NE(refused.usageError->find("--rise"), std::string::npos) << *refused.usageError;
}

// A level's conditions, each fine option over it or alone, and the text the history and the
// labels name them by.
TEST(TrainerOptions, BandLevelsAndTheirFineOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* text;  // bandConditionsText, empty when the band is off
  };
  // The rows with a band all give a seed, so that the end of the text is known. "--band 4 --snr 30
  // --qrn 0" shows a level changed in part: the crashes vanish from the text, while qsb=0.5 and
  // qrm=2 remain. "--qrn 0" alone still expects a band, since giving the option is what counts.
  const Case cases[] = {
      {{"a.ped,3"}, ""},
      {{"--band", "0", "a.ped,3"}, ""},
      {{"--band", "1", "--seed", "7", "a.ped,3"}, "band=1,snr=20,seed=7"},
      {{"--band", "3", "--seed", "123456789", "a.ped,3"},
       "band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=123456789"},
      {{"--band", "5", "--seed", "18446744073709551615", "a.ped,3"},
       "band=5,snr=0,qsb=1,flutter=10,qrn=3,qrm=3,seed=18446744073709551615"},
      {{"--band", "2", "--snr", "-10", "--qsb-depth", "0.25", "--band-always", "--seed", "0",
        "a.ped,3"},
       "band=2,snr=-10,qsb=0.2,qsb_depth=0.25,always,seed=0"},
      {{"--band", "4", "--snr", "30", "--qrn", "0", "--seed", "1", "a.ped,3"},
       "band=4,snr=30,qsb=0.5,qrm=2,seed=1"},
      // Alone, or over --band 0: the noise at +10 dB.
      {{"--qrn", "2", "--seed", "1", "a.ped,3"}, "snr=10,qrn=2,seed=1"},
      {{"--qrn", "0", "--seed", "1", "a.ped,3"}, "snr=10,seed=1"},
      {{"--bandwidth", "2400", "--seed", "1", "a.ped,3"}, "snr=10,bw=2400,seed=1"},
      {{"--qrm", "3", "--pileup", "2", "--seed", "1", "a.ped,3"}, "snr=10,qrm=3,pileup=2,seed=1"},
      {{"--band", "5", "--qrm", "0", "--pileup", "5", "--seed", "1", "a.ped,3"},
       "band=5,snr=0,qsb=1,flutter=10,qrn=3,pileup=5,seed=1"},
      {{"--band", "0", "--flutter", "30", "--qsb", "0.05", "--seed", "1", "a.ped,3"},
       "snr=10,qsb=0.05,flutter=30,seed=1"},
      {{"--tone", "sine", "--rise", "2", "--snr", "-10", "--seed", "1", "a.ped,3"},
       "snr=-10,seed=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Command command = parseCommandLine(c.args);
    ASSERT_FALSE(command.usageError) << *command.usageError;
    const TrainerOptions& o = command.options;
    // The expected text doubles as the switch: an empty one means that the row must leave the band
    // off.
    const bool on = *c.text != '\0';
    EXPECT_EQ(o.band.on, on);
    if (on) {
      EXPECT_EQ(bandConditionsText(o.band), c.text);
    }
    // With a condition the tones are sines, with 5 ms edges unless --rise says otherwise.
    EXPECT_EQ(o.toneShape.waveform, on ? Waveform::kSine : Waveform::kSquare);
    // The one row that begins with --tone sets a rise of 2, so the default edges are not expected
    // there.
    if (c.args[0] != "--tone") {
      EXPECT_EQ(o.toneShape.riseMs, on ? 5 : 0);
    }
  }
  // Level 4 is read by its fields too. Its crashes of 2 appear in no row above, where the only
  // line with this level sets them to 0.
  const Command band = parseCommandLine({"--band", "4", "--seed", "3", "a.ped,3"});
  EXPECT_EQ(band.options.band.snrDb, 3);
  EXPECT_EQ(band.options.band.qsbHz, 0.5);
  EXPECT_EQ(band.options.band.qrn, 2);
  // The flag, and not the number, must tell whether a seed was given, because 0 is a seed the user
  // may choose.
  EXPECT_TRUE(band.options.seedGiven);
  EXPECT_FALSE(parseCommandLine({"--band", "2", "a.ped,3"}).options.seedGiven);
  // Checks the order across the parts: the sound options come before the band's conditions, and
  // the sine the band brought with it is named although no --tone was typed.
  EXPECT_EQ(historyOptionsText(
                parseCommandLine({"--no-sound", "--band", "1", "--seed", "9", "a.ped,3"}).options),
            "no-sound,tone=sine,rise=5,band=1,snr=20,seed=9");
  // Scripts ask whether a band's command line names an exercise, its values taken as values.
  const Command asked =
      parseCommandLine({"--names-exercise", "--snr", "-5", "--seed", "1", "--band-always"});
  // The value -5 begins with a minus sign and must be read as the number of --snr. --band-always
  // is accepted because --snr has already switched the band on.
  ASSERT_FALSE(asked.usageError) << *asked.usageError;
  EXPECT_FALSE(namesAnExercise(asked.options));
}

// A fist with either tone, with or without a band; the seed is the band's, named once.
TEST(TrainerOptions, FistLevelsTheSeedAndWhatTheHistoryNames) {
  struct Case {
    std::vector<std::string> args;
    int level;
    bool bug;
    const char* opts;  // historyOptionsText
  };
  // The bug is a fist that is on although its level is 0. Its row gives no seed and expects the 0
  // that the parser leaves. With a band, the seed stands among the band's conditions, ahead of the
  // fist, and is not repeated after it.
  const Case cases[] = {
      {{"a.ped,3"}, 0, false, "-"},
      {{"--fist", "0", "a.ped,3"}, 0, false, "-"},
      {{"--fist", "1", "--seed", "9", "a.ped,3"}, 1, false, "fist=1,seed=9"},
      {{"--tone", "sine", "--fist", "3", "--seed", "0", "a.ped,3"},
       3,
       false,
       "tone=sine,rise=5,fist=3,seed=0"},
      {{"--fist", "bug", "--farnsworth", "125", "a.ped,3"}, 0, true, "farns=125,fist=bug,seed=0"},
      {{"--band", "1", "--seed", "9", "--fist", "2", "a.ped,3"},
       2,
       false,
       "tone=sine,rise=5,band=1,snr=20,seed=9,fist=2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.opts);
    const Command command = parseCommandLine(c.args);
    ASSERT_FALSE(command.usageError) << *command.usageError;
    EXPECT_EQ(command.options.fist.level, c.level);
    EXPECT_EQ(command.options.fist.bug, c.bug);
    EXPECT_EQ(historyOptionsText(command.options), c.opts);
    // A fist by itself must not switch the band on; the rows with a band are those that begin with
    // --band.
    EXPECT_EQ(command.options.band.on, c.args[0] == "--band");
  }
  EXPECT_TRUE(parseCommandLine({"--fist", "1", "--seed", "3", "a.ped,3"}).options.seedGiven);
  EXPECT_FALSE(parseCommandLine({"--fist", "1", "a.ped,3"}).options.seedGiven);
  // A square wave is refused with a band but goes with a fist, which changes the keying and not
  // the tone.
  EXPECT_EQ(
      parseCommandLine({"--tone", "square", "--fist", "2", "a.ped,3"}).options.toneShape.waveform,
      Waveform::kSquare);
  // A fist typed after the callsign argument is refused like the trainer's other options there,
  // which needs its name in the option table.
  const Command after = parseCommandLine({"a.ped,3", "--fist", "1"});
  ASSERT_TRUE(after.usageError);
}

TEST(TrainerOptions, HelpNamesEveryOptionWithin80Columns) {
  const std::string help = kTrainerHelp;
  // The blank after "--record ", "--band " and "--qsb " keeps longer names, such as "--record-gap"
  // and "--qsb-depth", from satisfying the search in their place.
  for (const char* option :
       {"--tone",       "--rise",          "--farnsworth",     "--record ",
        "--record-gap", "--record-labels", "--head-copy",      "--dash-is-slash",
        "--hint",       "--lang",          "DOVIVOD2_LANG",    "--band ",
        "--snr",        "--bandwidth",     "--qsb ",           "--qsb-depth",
        "--flutter",    "--qrn",           "--seed",           "--band-always",
        "--qrm",        "--pileup",        "--names-exercise", "--fist"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  // Each turn measures one line, from its first character to the newline. The help text has to end
  // in a newline, so that the search finds one from every start and the loop comes to its end.
  for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
    end = help.find('\n', at);
    // The text is plain ASCII, so its length in bytes is its width in columns; the newline itself
    // is not counted.
    EXPECT_LE(end - at, 80u) << help.substr(at, end - at);
  }
}

}  // namespace
