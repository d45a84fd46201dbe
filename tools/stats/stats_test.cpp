#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "testing/scratch_folder.h"
#include "tools/history/character_stats.h"
#include "tools/history/edit_alignment.h"
#include "tools/stats/stats_panels.h"
#include "tools/stats/stats_run.h"

namespace {

// The aligned pairs written compactly: "AA" a match, "B6" a substitution, "A-" a drop,
// "-E" an insertion.
std::string compact(const std::vector<AlignedPair>& pairs) {
  std::string text;
  for (const AlignedPair& p : pairs) {
    if (!text.empty()) text += ' ';
    text += p.sent.value_or('-');
    text += p.typed.value_or('-');
  }
  return text;
}

TEST(EditAlignment, OneSlipCostsOneCharacter) {
  struct Case {
    const char* sent;
    const char* typed;
    const char* aligned;
  };
  const Case cases[] = {
      {"QA1BCD", "QA1BCD", "QQ AA 11 BB CC DD"},
      {"QA1BCD", "Q1BCD", "QQ A- 11 BB CC DD"},       // a dropped character
      {"QA1BCD", "QA1BCDE", "QQ AA 11 BB CC DD -E"},  // one too many
      {"DL1ABC", "DL1A6C", "DD LL 11 AA B6 CC"},      // heard wrong
      {"EA8/DL1", "EA8DL1", "EE AA 88 /- DD LL 11"},  // the stroke left out
      {"K1BX", "", "K- 1- B- X-"},
      {"", "AB", "-A -B"},
      {"AB", "BA", "AB BA"},  // two substitutions, not a drop and an insertion
      {"OH2BH", "OH2BHX", "OO HH 22 BB HH -X"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(compact(alignAnswer(c.sent, c.typed)), c.aligned) << c.sent << " / " << c.typed;
}

TEST(CharacterStats, RanksByTheLowerBoundOfTheMissRate) {
  EXPECT_EQ(wilsonLowerBound(0, 10), 0.0);
  EXPECT_NEAR(wilsonLowerBound(5, 10), 0.2366, 0.0001);
  EXPECT_NEAR(wilsonLowerBound(2, 4), 0.1500, 0.0001);
  EXPECT_NEAR(wilsonLowerBound(20, 60), 0.2273, 0.0001);
  EXPECT_EQ(wilsonLowerBound(0, 0), 0.0);

  // X missed 2 times in 4 (50 %), B 20 times in 60 (33 %): B is the surer weakness.
  std::vector<HistoryRow> rows;
  auto answer = [&](const char* sent, const char* typed, int rep = 1) {
    HistoryRow row;
    row.sent = sent;
    row.typed = typed;
    row.rep = rep;
    rows.push_back(row);
  };
  for (int i = 0; i < 60; ++i) answer("B", i < 20 ? "6" : "B");
  for (int i = 0; i < 4; ++i) answer("X", i < 2 ? "" : "X");
  answer("X", "X", 2);  // repetitions do not count: only the first hearing
  const CharacterStats stats = characterStatsOf(rows);
  const auto ranked = stats.ranked();
  ASSERT_EQ(ranked.size(), 2u);
  EXPECT_EQ(ranked[0].character, 'B');
  EXPECT_EQ(ranked[0].confusions.at('6'), 20);
  EXPECT_EQ(ranked[1].character, 'X');
  EXPECT_EQ(ranked[1].sent, 4);
  EXPECT_EQ(ranked[1].confusions.at('\0'), 2);  // dropped
  // Both miss about as often as the two together (22 in 64): neither is surely weaker.
  EXPECT_EQ(stats.weakest(2), "");
  EXPECT_EQ(stats.answers, 64);
}

TEST(CharacterStats, PositionsAndTheStrokeFollowTheAlignment) {
  std::vector<HistoryRow> rows(2);
  rows[0].sent = "DL1ABC";
  rows[0].typed = "DL1AC";  // B dropped: C stays right
  rows[1].sent = "EA8/K1";
  rows[1].typed = "EA8/K1";
  const CharacterStats stats = characterStatsOf(rows);
  EXPECT_EQ(stats.byCharacter.at('B').missed, 1);
  EXPECT_EQ(stats.byCharacter.at('C').missed, 0);
  ASSERT_EQ(stats.byPosition.size(), 6u);
  EXPECT_EQ(stats.byPosition[4].missed, 1);  // the fifth character
  EXPECT_EQ(stats.byPosition[4].sent, 2);
  EXPECT_EQ(stats.byPosition[5].missed, 0);
  EXPECT_EQ(stats.withSlash.sent, 6);
  EXPECT_EQ(stats.withSlash.missed, 0);
  EXPECT_EQ(stats.withoutSlash.missed, 1);
}

// A small history: two complete scored sessions, a short one with 3 errors allowed, on three
// days; B is often heard as 6, and now and then a character is dropped.
std::string fixtureHistory() {
  const char* const calls[] = {"DL1ABC", "EA8/G3B", "K1BX", "OH2BH", "JA1ZLO"};
  std::string text = historyPreamble();
  struct Day {
    const char* date;
    const char* maxErrors;
    int attempts;
    float cpm;
  };
  const Day days[] = {
      {"2026-02-02", "0", 50, 60}, {"2026-02-03", "3", 6, 70}, {"2026-02-05", "0", 50, 75}};
  int n = 0;
  for (const Day& d : days) {
    for (int a = 1; a <= d.attempts; ++a, ++n) {
      HistoryRow row;
      row.session = std::string(d.date) + "T18:00:00Z-1";
      char time[40];
      std::snprintf(time, sizeof time, "%sT18:%02d:00.000Z", d.date, a);
      row.time = time;
      row.list = "test.ped";
      row.maxErrors = d.maxErrors;
      row.attempt = a;
      row.sent = calls[n % 5];
      row.typed = row.sent;
      if (n % 4 == 0 && row.typed.find('B') != std::string::npos)
        row.typed[row.typed.find('B')] = '6';
      if (n % 9 == 0) row.typed.erase(1, 1);
      row.errors = 0;
      for (std::size_t i = 0; i < row.sent.size(); ++i)
        row.errors += i >= row.typed.size() || row.typed[i] != row.sent[i];
      row.final = true;
      row.cpm = d.cpm + (row.errors ? 0.0f : static_cast<float>(a % 5));
      row.dotTicks = 109.2f / row.cpm;
      row.tone = 800;
      row.rtMs = 700 + a * 10;
      text += historyLine(row);
    }
  }
  return text;
}

std::string goldenPath(const std::string& name) {
  return std::string(STATS_GOLDEN_DIR) + "/" + name;
}

// Renders the panels of the fixture history at `width` and checks them against the golden
// file of `lang` ("" for the default): every line within the width, and ASCII only when asked.
void expectGoldenPanels(int width, bool ascii, const std::string& lang) {
  ScratchFolder scratch("stats");
  const std::string history = scratch.write("history.tsv", fixtureHistory());
  StatsSurroundings surroundings;
  surroundings.today = *daysFromDateText("2026-02-06");
  const std::string name = "panels-" + std::to_string(width) + (ascii ? "-ascii" : "-utf8") +
                           (lang.empty() ? "" : "-" + lang) + ".txt";
  SCOPED_TRACE(name);
  std::vector<std::string> args = {"--history-file", history, "--width", std::to_string(width)};
  if (!lang.empty()) args.insert(args.end(), {"--lang", lang});
  if (ascii) args.push_back("--ascii");
  std::ostringstream out, err;
  ASSERT_EQ(runStats(args, surroundings, out, err), 0);
  EXPECT_EQ(err.str(), "");
  if (std::getenv("DOVIVOD2_UPDATE_GOLDEN")) std::ofstream(goldenPath(name)) << out.str();
  std::ifstream golden(goldenPath(name));
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(out.str(), expected.str());
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    std::size_t columns = 0;
    for (char c : line) columns += (c & 0xC0) != 0x80;
    EXPECT_LE(columns, static_cast<std::size_t>(width)) << line;
    if (ascii) {
      EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; }))
          << line;
    }
  }
}

TEST(StatsPanels, GoldenRenderingsAtTwoWidthsInUtf8AndAscii) {
  for (int width : {80, 48})
    for (bool ascii : {false, true}) expectGoldenPanels(width, ascii, "");
}

// The same panels in English: two of the four renderings, which between them hold every text.
TEST(StatsPanels, GoldenRenderingsInEnglish) {
  expectGoldenPanels(80, false, "en");
  expectGoldenPanels(48, true, "en");
}

// The key under the calendar names, for each shade, the answers a day it stands for: each
// count at the edge of a shade is drawn with the shade whose range holds it.
TEST(StatsPanels, TheCalendarsKeyTellsEachShadesAnswers) {
  const int counts[] = {0, 1, 24, 25, 74, 75, 149, 150, 4000};
  const std::int64_t today = *daysFromDateText("2026-02-08");  // a Sunday
  std::map<std::int64_t, int> answers;
  for (std::size_t k = 0; k < std::size(counts); ++k)
    if (counts[k] > 0) answers[today - 8 + static_cast<std::int64_t>(k)] = counts[k];
  PanelStyle style;
  style.unicode = false;
  style.texts = &statsTexts(Language::kEnglish);
  const std::string calendar = practiceCalendar(answers, today, style);
  std::vector<std::string> lines;
  std::istringstream in(calendar);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.back(), ". 0  - 1-24  + 25-74  * 75-149  # 150 or more") << calendar;
  std::map<char, std::pair<int, int>> ranges;  // a shade's fewest and most answers
  std::istringstream key(lines.back());
  for (std::string shade, range; key >> shade >> range;) {
    const auto dash = range.find('-');
    const int fewest = std::stoi(range.substr(0, dash));
    int most = fewest;
    if (dash != std::string::npos) {
      most = std::stoi(range.substr(dash + 1));
    } else if (fewest > 0) {
      most = 1 << 30;
      key >> range >> range;  // "or more"
    }
    ranges[shade[0]] = {fewest, most};
  }
  ASSERT_EQ(ranges.size(), 5u) << lines.back();
  for (std::size_t k = 0; k < std::size(counts); ++k) {
    // Day today - 8 + k: the last two weeks' columns hold the rows from Saturday a week ago.
    const std::int64_t day = today - 8 + static_cast<std::int64_t>(k);
    const std::size_t weekday = static_cast<std::size_t>(((day + 3) % 7 + 7) % 7);
    const std::string& row = lines[2 + weekday];
    const char shade = row[row.size() - (day > today - 7 ? 1 : 3)];
    const auto [fewest, most] = ranges.at(shade);
    EXPECT_TRUE(fewest <= counts[k] && counts[k] <= most)
        << counts[k] << " answers drawn as '" << shade << "'\n"
        << calendar;
  }
}

// The bars say what counts as a complete session, also when there is none yet.
TEST(StatsPanels, TheScoresKeySaysWhatIsComplete) {
  PanelStyle style;
  style.texts = &statsTexts(Language::kEnglish);
  EXPECT_EQ(scoreBars({}, style),
            "Total score (50 callsigns, 0 errors)\n  no complete session\n"
            "Complete: 50 callsigns answered with 0 errors allowed\n");
}

TEST(StatsRun, FiltersAndTheCsv) {
  ScratchFolder scratch("stats");
  const std::string history = scratch.write("history.tsv", fixtureHistory());
  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--history-file", history});
    std::ostringstream out, err;
    EXPECT_EQ(runStats(args, {}, out, err), 0) << err.str();
    return out.str();
  };
  auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
  EXPECT_EQ(lines(run({"--csv"})), 4);  // the header and three sessions
  EXPECT_EQ(lines(run({"--csv", "--maxerr", "0"})), 3);
  EXPECT_EQ(lines(run({"--csv", "--since", "2026-02-03"})), 3);
  const std::string last = run({"--csv", "--last", "1"});
  EXPECT_EQ(lines(last), 2);
  EXPECT_NE(last.find("\n2026-02-05T18:00:00Z,test.ped,0,50,"), std::string::npos);
  EXPECT_EQ(run({"--chars"}).rfind("Caratteri", 0), 0u);
}

// Sessions under band conditions are compared with those of the same conditions, whatever
// their seeds; "-" takes those without opt-in options.
TEST(StatsRun, OptsChoosesTheSessionsOfTheSameOptionsSeedAside) {
  std::string text = historyPreamble();
  const char* const opts[] = {"-", "no-sound,band=3,snr=6,seed=1", "no-sound,band=3,snr=6,seed=2",
                              "no-sound,band=2,snr=10,seed=3", "no-sound"};
  int day = 1;
  for (const char* o : opts) {
    HistoryRow row;
    row.session = "2026-02-0" + std::to_string(day++) + "T18:00:00Z-1";
    row.time = row.session.substr(0, 19) + ".000Z";
    row.list = "test.ped";
    row.maxErrors = "3";
    row.attempt = 1;
    row.sent = row.typed = "K1BX";
    row.final = true;
    row.cpm = 60;
    row.dotTicks = 1.82f;
    row.tone = 800;
    row.opts = o;
    text += historyLine(row);
  }
  ScratchFolder scratch("stats");
  const std::string history = scratch.write("history.tsv", text);
  struct Case {
    const char* opts;
    std::vector<const char*> days;  // of the sessions chosen
  };
  const Case cases[] = {
      {"no-sound,band=3,snr=6", {"02", "03"}},
      {"no-sound,band=3,snr=6,seed=99", {"02", "03"}},
      {"no-sound,band=2,snr=10", {"04"}},
      {"-", {"01"}},
      {"no-sound", {"05"}},
      {"band=3", {}},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    ASSERT_EQ(runStats({"--history-file", history, "--csv", "--opts", c.opts}, {}, out, err), 0)
        << err.str();
    std::vector<std::string> days;
    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line);  // the header
    while (std::getline(lines, line)) days.push_back(line.substr(8, 2));
    EXPECT_EQ(days, std::vector<std::string>(c.days.begin(), c.days.end())) << c.opts;
  }
  std::ostringstream out, err;
  EXPECT_EQ(runStats({"--opts", ""}, {}, out, err), 2);
}

TEST(StatsRun, LanguageFromTheOptionOrTheEnvironment) {
  ScratchFolder scratch("stats");
  const std::string history = scratch.write("history.tsv", fixtureHistory());
  struct Case {
    std::vector<std::string> args;
    const char* variable;
    const char* start;
  };
  const Case cases[] = {
      {{"--chars"}, nullptr, "Caratteri"},
      {{"--chars"}, "en", "Characters"},
      {{"--chars", "--lang", "it"}, "en", "Caratteri"},
      {{"--chars", "--lang", "en"}, nullptr, "Characters"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--history-file", history});
    StatsSurroundings surroundings;
    surroundings.languageVariable = c.variable;
    std::ostringstream out, err;
    EXPECT_EQ(runStats(args, surroundings, out, err), 0) << err.str();
    EXPECT_EQ(out.str().rfind(c.start, 0), 0u) << out.str();
  }
  StatsSurroundings none;
  none.defaultHistory = scratch.path("missing.tsv");
  none.languageVariable = "en";
  std::ostringstream out, err;
  EXPECT_EQ(runStats({}, none, out, err), 0);
  EXPECT_EQ(err.str(), "No session recorded\n");
  none.languageVariable = "de";
  std::ostringstream refused;
  EXPECT_EQ(runStats({}, none, out, refused), 2);
  EXPECT_NE(refused.str().find("DOVIVOD2_LANG must be it or en"), std::string::npos)
      << refused.str();
}

// A session's first answers to "AB", with the band column that each row holds (nullptr: a
// row of a history of before the column), all in one session.
struct BandAnswer {
  const char* typed;
  const char* band;
  int rep = 1;
};

std::string bandHistory(const std::vector<BandAnswer>& answers) {
  std::string text = historyPreamble();
  bool inBand = false;
  int attempt = 0;
  for (const BandAnswer& a : answers) {
    HistoryRow row;
    row.session = "2026-02-02T18:00:00Z-1";
    row.time = "2026-02-02T18:01:00.000Z";
    row.list = "test.ped";
    row.maxErrors = "3";
    row.rep = a.rep;
    row.attempt = a.rep == 1 ? ++attempt : attempt;
    row.sent = "AB";
    row.typed = a.typed;
    row.final = true;
    row.cpm = 60;
    row.dotTicks = 1.82f;
    row.tone = 800;
    if (a.band) row.band = a.band;
    if (inBand != (a.band != nullptr)) text += historyHeader(a.band != nullptr);
    inBand = a.band != nullptr;
    text += historyLine(row);
  }
  return text;
}

std::string charsOf(const std::string& history, const char* lang, std::string* warnings,
                    bool ascii = false) {
  ScratchFolder scratch("stats");
  std::ostringstream out, err;
  std::vector<std::string> args = {"--history-file",
                                   scratch.write("history.tsv", history),
                                   "--chars",
                                   "--lang",
                                   lang,
                                   "--width",
                                   "80"};
  if (ascii) args.push_back("--ascii");
  EXPECT_EQ(runStats(args, {}, out, err), 0);
  *warnings = err.str();
  return out.str();
}

// Each character's misses by the fade it met, at first copy only: the boundaries of -6 and
// -12 dB belong to the shallower class; rows without figures count in none; a figure that
// does not read is passed over with one warning naming its line, the row still counted.
TEST(StatsRun, CharsSplitsTheMissesByTheFadeEachCharacterMet) {
  const std::string history = bandHistory({
      {"AB", nullptr},                                           // line 3, before the column
      {"AB", "g_min=-7,g_mean=-3,crash=0,g_char=-6:-6.1"},       // 5: A 0..-6, B -6..-12
      {"EB", "g_min=-13,g_mean=-9,crash=1,g_char=-12:-12.1"},    // A missed at -12, B below
      {"A", "-"},                                                // B missed, nothing met
      {"A6", "g_min=-1,g_mean=0,crash=0"},                       // no figures: missed in none
      {"A6", "g_min=-30,g_mean=-20,crash=0,g_char=x:-20"},       // 9: A's figure does not read
      {"AB", "g_min=-1,g_mean=0,crash=0,g_char=-1"},             // 10: one figure for two
      {"E6", "g_min=-30,g_mean=-20,crash=0,g_char=-30:-30", 2},  // a repetition
      {"AB", nullptr},                                           // 13, after the header again
  });
  std::string warnings;
  const std::string text = charsOf(history, "en", &warnings);
  EXPECT_NE(warnings.find(": line 9: g_char figure 1 'x' is no number; not counted by fade\n"),
            std::string::npos)
      << warnings;
  EXPECT_NE(warnings.find(
                ": line 10: g_char has 1 figures for the 2 characters sent; not counted by fade\n"),
            std::string::npos)
      << warnings;
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 2) << warnings;
  const std::size_t at = text.find("Characters by fade");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.substr(at),
            "Characters by fade (3 callsigns with the band's figures)\n"
            "chr             0…-6 dB        -6…-12 dB     below -12 dB\n"
            " B             -              0/1   0.0%       1/2  50.0%\n"
            " A           0/1   0.0%       1/1 100.0%         -\n"
            " all         0/1   0.0%       1/2  50.0%       1/2  50.0%\n"
            "dB: the mean power of the character's tones in the band, 0 dB the average;\n"
            "missed/sent and the rate at first copy\n");
  // The rates above it count every first answer, with figures or without.
  EXPECT_NE(text.find("Characters at first copy (8 callsigns)"), std::string::npos) << text;
  EXPECT_NE(charsOf(history, "it", &warnings)
                .find("car             0…-6 dB        -6…-12 dB     sotto -12 dB\n"),
            std::string::npos);
  EXPECT_NE(charsOf(history, "it", &warnings, true)
                .find("car            0..-6 dB       -6..-12 dB     sotto -12 dB\n"),
            std::string::npos);

  // Band rows without figures show exactly what the same rows without the column show.
  const std::vector<const char*> typed = {"AB", "EB", "A", "A6"};
  std::vector<BandAnswer> plain, met;
  for (std::size_t k = 0; k < typed.size(); ++k) {
    plain.push_back({typed[k], nullptr});
    met.push_back({typed[k], k % 2 ? "-" : "g_min=-1,g_mean=0,crash=0"});
  }
  std::string none;
  EXPECT_EQ(charsOf(bandHistory(met), "it", &none), charsOf(bandHistory(plain), "it", &none));
  EXPECT_EQ(charsOf(bandHistory(met), "it", &none).find("affievolimento"), std::string::npos);
}

TEST(StatsRun, NoHistoryTornLinesAndRefusals) {
  ScratchFolder scratch("stats");
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;  // a piece of stderr
  };
  const std::string torn = fixtureHistory();
  const std::string tornPath = scratch.write("torn.tsv", torn.substr(0, torn.size() - 20));
  const Case cases[] = {
      // Only the default history may be missing: one named is an error.
      {{}, 0, "Nessun esercizio registrato\n"},
      {{"--history-file", scratch.path("missing.tsv")},
       1,
       "missing.tsv: No such file or directory"},
      {{"--history-file", scratch.write("empty.tsv", historyPreamble())},
       0,
       "Nessun esercizio registrato\n"},
      {{"--history-file", tornPath, "--csv"}, 0, "fields where the header has 17; skipped\n"},
      {{"--history-file", scratch.folder().string()}, 1, "is not a regular file"},
      {{"--last", "0"}, 2, "--last needs a whole number"},
      {{"--since", "March"}, 2, "--since needs a date"},
      {{"--colour"}, 2, "unknown option --colour"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(runStats(c.args, {scratch.path("default.tsv"), 0, 80, true}, out, err), c.status)
        << (c.args.empty() ? "" : c.args[0]);
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
    if (c.status == 0 && std::string(c.err).find("skipped") != std::string::npos) {
      const std::string warnings = err.str(), csv = out.str();
      EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1);  // one warning
      EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);            // the rest is read
    }
  }
}

}  // namespace
