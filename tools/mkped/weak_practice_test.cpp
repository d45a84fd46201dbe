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

// First answers: B heard as 6 in 8 of 10 callsigns holding it, H missed once in 10, the rest
// right; K1BX miscopied on its second hearing too.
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
  for (int i = 0; i < 10; ++i) add("OH2HH", i < 1 ? "OH2H" : "OH2HH");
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
  EXPECT_EQ(slotsOf(out),
            (std::map<std::string, int>{{"DL1ABC", 4}, {"K1BX", 4}, {"OH2AA", 1}, {"JA1ZLO", 1}}));

  // Two weak characters (B before H, by the lower bound), weight 2.
  const std::string other = folder.write("other.txt", "DL1ABC\nK1BX\nW1HH\nJA1ZLO\n");
  Converted two = convert({"--weak-from", log, "--weak", "2", "--weight", "2", "-o", out, other});
  ASSERT_EQ(two.status, kMkpedExitWritten) << two.messages;
  EXPECT_NE(two.messages.find("weakest first: B H;"), std::string::npos) << two.messages;
  EXPECT_EQ(slotsOf(out),
            (std::map<std::string, int>{{"DL1ABC", 3}, {"K1BX", 3}, {"W1HH", 3}, {"JA1ZLO", 1}}));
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

}  // namespace
