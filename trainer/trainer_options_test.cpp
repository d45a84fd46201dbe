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
    const char* text;  // soundOptionsText
  };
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
  };
  for (const Case& c : cases) {
    const Command command = parseCommandLine(c.args);
    ASSERT_FALSE(command.usageError) << c.args[0] << ": " << *command.usageError;
    const TrainerOptions& o = command.options;
    EXPECT_EQ(o.toneShape.waveform, c.waveform) << c.text;
    EXPECT_EQ(o.toneShape.riseMs, c.riseMs) << c.text;
    EXPECT_EQ(o.farnsworthCpm, c.farnsworthCpm) << c.text;
    EXPECT_EQ(soundOptionsText(o), c.text);
    EXPECT_EQ(o.arguments, std::vector<std::string>{"a.ped,3"}) << c.text;
  }
}

TEST(TrainerOptions, HistoryNamesTheSoundOptionsInForce) {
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
    const char* variable;
    Language language;
  };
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
  const Command badOption = parseCommandLine({"--lang", "fr", "a.ped,3"});
  ASSERT_TRUE(badOption.usageError);
  EXPECT_NE(badOption.usageError->find("--lang"), std::string::npos);
  const Command badVariable = parseCommandLine({"a.ped,3"}, "EN");
  ASSERT_TRUE(badVariable.usageError);
  EXPECT_NE(badVariable.usageError->find("DOVIVOD2_LANG"), std::string::npos);
}

TEST(TrainerOptions, WaysOfTrainingAreSwitchesEachOnItsOwn) {
  const TrainerOptions none = parseCommandLine({"a.ped,3"}).options;
  EXPECT_FALSE(none.headCopy || none.dashIsSlash || none.hint);
  const TrainerOptions one = parseCommandLine({"--dash-is-slash", "a.ped,3"}).options;
  EXPECT_TRUE(one.dashIsSlash);
  EXPECT_FALSE(one.headCopy || one.hint);
  EXPECT_EQ(one.arguments, std::vector<std::string>{"a.ped,3"});
}

TEST(TrainerOptions, RecordingOptions) {
  const Command command = parseCommandLine(
      {"--record", "s.FLAC", "--record-gap", "0.5", "--record-labels", "s.txt", "a.ped,0"});
  ASSERT_FALSE(command.usageError);
  EXPECT_EQ(command.options.recordPath, "s.FLAC");
  EXPECT_EQ(command.options.recordGapSeconds, 0.5);
  EXPECT_EQ(command.options.recordLabelsPath, "s.txt");
  const Command plain = parseCommandLine({"--record", "s.wav", "a.ped,0"});
  EXPECT_EQ(plain.options.recordGapSeconds, 2);
  EXPECT_EQ(plain.options.recordLabelsPath, "");
}

TEST(TrainerOptions, BadValuesAreRefusedWithTheOptionNamed) {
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
      {"--tone"},
      {"--band", "6", "a.ped,3"},
      {"--band", "2.5", "a.ped,3"},
      {"--snr", "31", "a.ped,3"},
      {"--snr", "-10.5", "a.ped,3"},
      {"--bandwidth", "99", "a.ped,3"},
      {"--bandwidth", "2401", "a.ped,3"},
      {"--qsb", "0.04", "a.ped,3"},
      {"--qsb", "2.1", "a.ped,3"},
      {"--qsb-depth", "1.1", "--qsb", "1", "a.ped,3"},
      {"--qsb-depth", "0.5", "a.ped,3"},
      {"--qsb-depth", "0.5", "--band", "1", "a.ped,3"},
      {"--flutter", "2.9", "a.ped,3"},
      {"--flutter", "31", "a.ped,3"},
      {"--qrn", "4", "a.ped,3"},
      {"--qrn", "1.5", "a.ped,3"},
      {"--seed", "-1", "--band", "1", "a.ped,3"},
      {"--seed", "12x", "--band", "1", "a.ped,3"},
      {"--seed", "18446744073709551616", "--band", "1", "a.ped,3"},
      {"--seed", "5", "a.ped,3"},
      {"--band-always", "a.ped,3"},
      {"--band-always", "--band", "0", "a.ped,3"},
      {"--tone", "square", "--band", "3", "a.ped,3"},
      {"--tone", "square", "--snr", "5", "a.ped,3"},
  };
  for (const auto& args : cases) {
    const Command command = parseCommandLine(args);
    ASSERT_TRUE(command.usageError) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_NE(command.usageError->find(args[0]), std::string::npos) << *command.usageError;
  }
}

TEST(TrainerOptions, BandLevelsAndTheirFineOptions) {
  struct Case {
    std::vector<std::string> args;
    const char* text;  // bandOptionsText, empty when the band is off
  };
  const Case cases[] = {
      {{"a.ped,3"}, ""},
      {{"--band", "0", "a.ped,3"}, ""},
      {{"--band", "1", "--seed", "7", "a.ped,3"}, "band=1,snr=20,seed=7"},
      {{"--band", "3", "--seed", "123456789", "a.ped,3"},
       "band=3,snr=6,qsb=0.3,qrn=1,seed=123456789"},
      {{"--band", "5", "--seed", "18446744073709551615", "a.ped,3"},
       "band=5,snr=0,qsb=1,flutter=10,qrn=3,seed=18446744073709551615"},
      {{"--band", "2", "--snr", "-10", "--qsb-depth", "0.25", "--band-always", "--seed", "0",
        "a.ped,3"},
       "band=2,snr=-10,qsb=0.2,depth=0.25,always,seed=0"},
      {{"--qrn", "2", "--seed", "1", "a.ped,3"}, "snr=10,qrn=2,seed=1"},
      {{"--bandwidth", "250", "--seed", "1", "a.ped,3"}, "snr=10,bw=250,seed=1"},
      {{"--band", "0", "--flutter", "30", "--qsb", "0.05", "--seed", "1", "a.ped,3"},
       "snr=10,qsb=0.05,flutter=30,seed=1"},
  };
  for (const Case& c : cases) {
    const Command command = parseCommandLine(c.args);
    ASSERT_FALSE(command.usageError) << c.text << ": " << *command.usageError;
    const TrainerOptions& o = command.options;
    EXPECT_EQ(bandOptionsText(o), c.text);
    EXPECT_EQ(o.band.on, *c.text != '\0') << c.text;
    // With a condition the tones are sines with 5 ms edges.
    const bool on = o.band.on;
    EXPECT_EQ(o.toneShape.waveform, on ? Waveform::kSine : Waveform::kSquare) << c.text;
    EXPECT_EQ(o.toneShape.riseMs, on ? 5 : 0) << c.text;
  }
  const Command band = parseCommandLine({"--band", "4", "--seed", "3", "a.ped,3"});
  EXPECT_EQ(band.options.band.snrDb, 3);
  EXPECT_EQ(band.options.band.qsbHz, 0.5);
  EXPECT_EQ(band.options.band.qrn, 2);
  EXPECT_EQ(band.options.band.seed, 3u);
  EXPECT_TRUE(band.options.seedGiven);
  EXPECT_EQ(historyOptionsText(
                parseCommandLine({"--no-sound", "--band", "1", "--seed", "9", "a.ped,3"}).options),
            "no-sound,tone=sine,rise=5,band=1,snr=20,seed=9");
  EXPECT_FALSE(parseCommandLine({"--band", "2", "a.ped,3"}).options.seedGiven);
}

TEST(TrainerOptions, HelpNamesEveryOption) {
  for (const char* option :
       {"--tone",          "--rise",      "--farnsworth",    "--record ",   "--record-gap",
        "--record-labels", "--head-copy", "--dash-is-slash", "--hint",      "--lang",
        "DOVIVOD2_LANG",   "--band ",     "--snr",           "--bandwidth", "--qsb ",
        "--qsb-depth",     "--flutter",   "--qrn",           "--seed",      "--band-always"})
    EXPECT_NE(std::string(kTrainerHelp).find(option), std::string::npos) << option;
}

}  // namespace
