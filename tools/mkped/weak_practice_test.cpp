// Practice files made from the answer history, read back with the trainer's own CallsignFile.
#include "tools/mkped/weak_practice.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "files/callsign_file.h"
#include "files/history_format.h"
#include "files/random_source.h"
#include "platform/linux/posix_file_system.h"
#include "testing/mkped_conversion.h"
#include "testing/scratch_folder.h"
#include "tools/mkped/mkped_options.h"
#include "tools/mkped/mkped_run.h"
#include "tools/mkped/ped_records.h"

namespace {

// Every slot of a callsign file, counted by callsign.
std::map<std::string, int> slotsOf(const std::string& path) {
  PosixFileSystem files;
  RandomSource random;
  CallsignFile file(files, random);
  file.open(path);
  std::map<std::string, int> slots;
  for (std::int64_t n = 1; n <= file.recordCount(); ++n) {
    file.readRecord(n);
    for (int slot = 0; slot < 5; ++slot) {
      std::string text(file.record().begin() + slot * 16, file.record().begin() + slot * 16 + 12);
      ++slots[text.substr(0, text.find_last_not_of(' ') + 1)];
    }
  }
  file.close();
  return slots;
}

// First answers: B heard as 6 in 8 of 10 callsigns holding it, one H of three left out in 7
// of 10, the rest right (15 misses in 150 characters); K1BX miscopied on its second hearing
// too.
std::string history() {
  std::string text = historyPreamble();
  auto add = [&](const char* sent, const char* typed, int rep = 1) {
    HistoryRow row;
    row.session = "2026-03-01T09:30:00Z-1";
    row.sent = sent;
    row.typed = typed;
    row.rep = rep;
    for (std::size_t i = 0; i < row.sent.size(); ++i)
      row.errors += i >= row.typed.size() || row.typed[i] != row.sent[i];
    row.final = row.errors == 0;
    text += historyLine(row);
  };
  for (int i = 0; i < 10; ++i) add("K1BX", i < 8 ? "K16X" : "K1BX");
  for (int i = 0; i < 10; ++i) add("OH2HH", i < 7 ? "OH2H" : "OH2HH");
  for (int i = 0; i < 10; ++i) add("JA1ZLO", "JA1ZLO");
  add("K1BX", "K16X", 2);
  return text;
}

TEST(WeakPractice, WeakCharactersGetTheirWeightsInTheSlotsTheTrainerDraws) {
  ScratchFolder folder;
  const std::string log = folder.write("history.tsv", history());
  // Lists whose slots fill whole records, so no slot is added to complete the last one.
  const std::string list = folder.write("list.txt", "DL1ABC\nK1BX\nOH2AA\nJA1ZLO\n");

  // One weak character, weight 3: a callsign holding B four times, every other once.
  const std::string out = folder.path("weak.ped");
  Converted one = convert({"--weak-from", log, "--weak", "1", "--weight", "3", "-o", out, list});
  ASSERT_EQ(one.status, kMkpedExitWritten) << one.messages;
  EXPECT_NE(one.messages.find("weakest first: B;"), std::string::npos) << one.messages;
  // 8 of the 10 slots; 2 of the 4 callsigns without weights.
  EXPECT_NE(one.messages.find("80.0% of the draws (50.0% without weights)"), std::string::npos)
      << one.messages;
  EXPECT_EQ(one.messages.find("too many"), std::string::npos) << one.messages;  // not above 80 %
  EXPECT_EQ(slotsOf(out),
            (std::map<std::string, int>{{"DL1ABC", 4}, {"K1BX", 4}, {"OH2AA", 1}, {"JA1ZLO", 1}}));

  // Two weak characters (B before H, by the lower bound), weight 2.
  const std::string other = folder.write("other.txt", "DL1ABC\nK1BX\nW1HH\nJA1ZLO\n");
  Converted two = convert({"--weak-from", log, "--weak", "2", "--weight", "2", "-o", out, other});
  ASSERT_EQ(two.status, kMkpedExitWritten) << two.messages;
  EXPECT_NE(two.messages.find("weakest first: B H;"), std::string::npos) << two.messages;
  // 9 of the 10 slots: the advice follows the weak set, B alone would leave 6 of 8.
  EXPECT_NE(two.messages.find("B H; the callsigns holding them get 90.0% of the draws (75.0% "
                              "without weights)\n"
                              "dovivod2-mkped: 90.0% of the draws hold a weak character, too "
                              "many for the weak ones to stand out; --weak 1 would leave 75.0%\n"),
            std::string::npos)
      << two.messages;
  EXPECT_EQ(slotsOf(out),
            (std::map<std::string, int>{{"DL1ABC", 3}, {"K1BX", 3}, {"W1HH", 3}, {"JA1ZLO", 1}}));
}

// The weak set is the characters whose lower bound of the miss rate is above the miss rate of
// all the characters together, weakest first, at most as many as asked for.
TEST(WeakPractice, TheWeakSetIsTheCharactersSurelyMissedMoreThanTheAverage) {
  struct Case {
    const char* name;
    std::vector<std::tuple<char, int, int>> record;  // a character, times sent, times missed
    std::size_t count;
    const char* weak;
  };
  const Case cases[] = {
      // Two truly weak among characters missed now and then; X's 1 in 5 is no proof.
      {"two of eight",
       {{'B', 100, 30},
        {'H', 100, 25},
        {'A', 100, 3},
        {'K', 100, 2},
        {'1', 100, 5},
        {'X', 5, 1},
        {'E', 100, 0},
        {'Q', 100, 4}},
       6,
       "BH"},
      {"none missed", {{'B', 100, 0}, {'H', 100, 0}}, 6, ""},
      {"all alike", {{'B', 100, 10}, {'H', 100, 10}, {'A', 100, 10}}, 6, ""},
      {"at most as many as asked",
       {{'A', 100, 50},
        {'B', 100, 60},
        {'C', 100, 50},
        {'D', 100, 50},
        {'E', 100, 50},
        {'F', 100, 50},
        {'G', 100, 50},
        {'H', 100, 50},
        {'K', 1000, 0},
        {'M', 1000, 0}},
       6,
       "BACDEF"},
      {"fewer asked", {{'B', 100, 30}, {'H', 100, 25}, {'A', 500, 3}}, 1, "B"},
  };
  for (const Case& c : cases) {
    std::vector<HistoryRow> rows;
    for (auto [character, sent, missed] : c.record) {
      for (int i = 0; i < sent; ++i) {
        HistoryRow row;
        row.sent = std::string(1, character);
        row.typed = i < missed ? "" : row.sent;
        rows.push_back(row);
      }
    }
    EXPECT_EQ(characterStatsOf(rows).weakest(c.count), c.weak) << c.name;
  }
}

// Above 80 % of the draws the advice names the largest --weak, or else --weight, that brings
// the share down to 80 % at most; at 80 % there is none.
TEST(WeakPractice, CrowdedDrawsGetAdvice) {
  struct Case {
    std::vector<const char*> callsigns;
    const char* weak;
    int weight;
    const char* advice;  // after the share
  };
  const Case cases[] = {
      {{"K1BX", "W1AW", "OH2AA"}, "B", 3, ""},                     // 4 of 6
      {{"K1BX", "W1AW"}, "B", 3, ""},                              // 4 of 5: exactly 80 %
      {{"K1BX", "W1AW"}, "B", 4, "--weight 3 would leave 80.0%"},  // 5 of 6
      {{"K1BX", "W1AW"}, "B", 9, "--weight 3 would leave 80.0%"},
      // B H A: 19 of 21 slots; B H: 12 of 15.
      {{"DL1ABC", "W1HH", "K1BX", "JA1ZZ", "W1XYZ", "W2XYZ"},
       "BHA",
       3,
       "--weak 2 would leave 80.0%"},
      // 8 of 9 at weight 1, 4 of 5 callsigns even without weights.
      {{"K1BX", "B1A", "B2A", "B3A", "W1AW"},
       "B",
       1,
       "most callsigns of the inputs hold one even without weights"},
  };
  for (const Case& c : cases) {
    CallsignList callsigns;
    for (const char* callsign : c.callsigns) callsigns.push_back(callsign);
    const std::string advice = crowdingAdvice(callsigns, c.weak, c.weight);
    SCOPED_TRACE(std::string(c.weak) + " " + std::to_string(c.weight) + ": " + advice);
    if (*c.advice == '\0') {
      EXPECT_EQ(advice, "");
    } else {
      EXPECT_NE(advice.find(" of the draws hold a weak character, too many for the weak ones to "
                            "stand out; " +
                            std::string(c.advice)),
                std::string::npos);
    }
  }
}

TEST(WeakPractice, CopiesCountEachDifferentWeakCharacterHeldOnce) {
  struct Case {
    const char* callsign;
    const char* weak;
    int weight, copies;
  };
  const Case cases[] = {
      {"W1AW", "BH", 2, 1},   // none held
      {"K1BX", "BH", 2, 3},   // one
      {"W1HH", "BH", 2, 3},   // one, twice
      {"HB9BH", "BH", 2, 5},  // two different ones
      {"HB9BH", "BH", 0, 1}, {"HB9BH", "", 3, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(copiesOf(c.callsign, c.weak, c.weight), c.copies) << c.callsign << " " << c.weak;
}

TEST(WeakPractice, WeightedSlotsCompleteTheLastRecordFromTheStart) {
  CallsignList callsigns;
  for (const char* c : {"K1BX", "W1AW", "OH2BB"}) callsigns.push_back(c);
  WeightedSlots slots(callsigns, "BH", 2);  // K1BX 3 times, W1AW once, OH2BB 5 times
  ASSERT_EQ(slots.size(), 9u);
  EXPECT_DOUBLE_EQ(slots.weakShare(), 8.0 / 9);
  EXPECT_DOUBLE_EQ(slots.weakShareWithoutWeights(), 2.0 / 3);
  EXPECT_EQ(pedRecords(slots.size(), std::ref(slots)),
            pedRecords({"K1BX", "K1BX", "K1BX", "W1AW", "OH2BB", "OH2BB", "OH2BB", "OH2BB", "OH2BB",
                        "K1BX"}));
}

// Misses spread over every character: none is surely weaker, and no callsign is weighted.
TEST(WeakPractice, MissesSpreadEvenlyWeightNoCallsign) {
  ScratchFolder folder;
  std::string text = historyPreamble();
  for (int i = 0; i < 12; ++i) {
    HistoryRow row;
    row.sent = "K1BX";
    row.typed = row.sent;
    row.typed[static_cast<std::size_t>(i % 4)] = 'E';
    row.errors = 1;
    text += historyLine(row);
  }
  const std::string log = folder.write("history.tsv", text);
  const std::string list = folder.write("list.txt", "DL1ABC\nK1BX\nOH2AA\nJA1ZLO\nW1AW\n");
  const std::string out = folder.path("weak.ped");
  Converted run = convert({"--weak-from", log, "-o", out, list});
  ASSERT_EQ(run.status, kMkpedExitWritten) << run.messages;
  EXPECT_NE(run.messages.find("no character is surely missed more often than all of them "
                              "together (25.0%); every callsign once\n"),
            std::string::npos)
      << run.messages;
  EXPECT_EQ(slotsOf(out),
            (std::map<std::string, int>{
                {"DL1ABC", 1}, {"K1BX", 1}, {"OH2AA", 1}, {"JA1ZLO", 1}, {"W1AW", 1}}));
}

TEST(WeakPractice, MissedCallsignsOnceEachWithoutInputs) {
  ScratchFolder folder;
  const std::string log = folder.write("history.tsv", history());
  const std::string out = folder.path("missed.ped");
  Converted missed = convert({"--missed-from", log, "-o", out});
  ASSERT_EQ(missed.status, kMkpedExitWritten) << missed.messages;
  std::map<std::string, int> slots = slotsOf(out);
  // K1BX and OH2HH, then completed from the start: K1BX OH2HH K1BX OH2HH K1BX.
  EXPECT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots["K1BX"], 3);
  EXPECT_EQ(slots["OH2HH"], 2);
}

TEST(WeakPractice, RefusalsWriteNothing) {
  ScratchFolder folder;
  const std::string list = folder.write("list.txt", "DL1ABC\n");
  const std::string out = folder.path("out.ped");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--weak-from", folder.path("none.tsv"), "-o", out, list}, kMkpedExitFailed},
      {{"--missed-from", folder.path("none.tsv"), "-o", out}, kMkpedExitFailed},
      {{"--weak-from", list, "--weak", "0", "-o", out, list}, kMkpedExitUsage},
      {{"--weak-from", list, "--weight", "x", "-o", out, list}, kMkpedExitUsage},
      {{"-o", out, "--weak-from"}, kMkpedExitUsage},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(convert(c.args).status, c.status) << c.args[0] << " " << c.args[1];
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The output is never a file the run reads, the histories included, whatever name reaches
// it (the same name, a symbolic link, a hard link); the history stays as it was.
TEST(WeakPractice, NeverWritesOverTheHistoryItReads) {
  ScratchFolder folder;
  const std::string log = folder.write("history.tsv", history());
  const std::string list = folder.write("list.txt", "DL1ABC\n");
  const std::string link = folder.path("link.ped"), hard = folder.path("hard.ped");
  std::filesystem::create_symlink(log, link);
  std::filesystem::create_hard_link(log, hard);
  const std::vector<std::string> cases[] = {
      {"--missed-from", log, "-o", log},      {"--weak-from", log, "-o", log, list},
      {"--missed-from", log, "-o", link},     {"--weak-from", log, "-o", hard, list},
      {"--weak-from", link, "-o", log, list},
  };
  for (const auto& args : cases) {
    Converted run = convert(args);
    EXPECT_EQ(run.status, kMkpedExitUsage) << ::testing::PrintToString(args);
    EXPECT_NE(run.messages.find("is also an input"), std::string::npos) << run.messages;
    EXPECT_EQ(folder.read("history.tsv"), history());
  }
}

// --weight is bounded by the records the trainer can draw from: more is a bad value, and a
// weight that would make more records than that with these callsigns is refused unmade.
TEST(WeakPractice, WeightsBeyondTheRecordsTheTrainerCanDrawAreRefused) {
  ScratchFolder folder;
  const std::string log = folder.write("history.tsv", history());
  const std::string list = folder.write("list.txt", "DL1ABC\nK1BX\nOH2AA\nJA1ZLO\n");
  const std::string out = folder.path("weak.ped");
  for (const char* weight : {"16777217", "2147483647", "1000000000", "99999999999"}) {
    Converted run = convert({"--weak-from", log, "--weight", weight, "-o", out, list});
    EXPECT_EQ(run.status, kMkpedExitUsage) << weight;
    EXPECT_NE(run.messages.find("--weight"), std::string::npos) << run.messages;
    if (std::string(weight).size() < 11) {  // a number that fits is refused by the bound
      EXPECT_NE(run.messages.find("takes at most 16777216"), std::string::npos) << run.messages;
    }
  }
  EXPECT_EQ(parseMkpedOptions({"--weight", "16777216", "a"}).weakWeight, 16777216);
  // One weak character (B) in five callsigns: 5 x (1 + 2^24) slots, over 2^24 records; the
  // count is made before the slots, so the refusal is at once.
  const std::string many = folder.write("many.txt", "K1BX\nB1A\nB2A\nB3A\nB4A\n");
  Converted over =
      convert({"--weak-from", log, "--weak", "1", "--weight", "16777216", "-o", out, many});
  EXPECT_EQ(over.status, kMkpedExitUsage) << over.messages;
  EXPECT_NE(over.messages.find("would make 16777217 records, more than the 16777216"),
            std::string::npos)
      << over.messages;
  EXPECT_FALSE(std::filesystem::exists(out));
  // Four of them stay within: 4 x (1 + 2^24) + 1 slots.
  CallsignList within;
  for (const char* c : {"K1BX", "B1A", "B2A", "B3A", "OH2AA"}) within.push_back(c);
  EXPECT_EQ(WeightedSlots(within, "B", 16777216).size(), 4u * (1u + 16777216u) + 1u);
}

}  // namespace
