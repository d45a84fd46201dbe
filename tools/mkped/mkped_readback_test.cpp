// Reads converted files back with the trainer's own CallsignFile.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "files/callsign_file.h"
#include "files/random_source.h"
#include "platform/linux/posix_file_system.h"
#include "testing/mkped_conversion.h"
#include "testing/scratch_folder.h"
#include "tools/mkped/mkped_options.h"
#include "tools/mkped/mkped_run.h"

namespace {

// The trainer sends codes 47 to 90; a callsign holds 1 to 12 of them.
bool isSendable(const std::string& callsign) {
  if (callsign.empty() || callsign.size() > 12) return false;
  for (char c : callsign) {
    // 47 is "/" and 90 is "Z", so a blank (32) inside a callsign or a lower-case letter (from 97)
    // fails.
    if (c < 47 || c > 90) return false;
  }
  return true;
}

// Slots count from 0 and take 16 bytes each, of which the first 12 are the callsign. For a slot of
// blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty and
// fails the checks of both tests.
std::string slotText(const CallsignFile& file, int slot) {
  const auto& record = file.record();
  std::string text(record.begin() + slot * 16, record.begin() + slot * 16 + 12);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(MkpedReadback, EverySlotOfTheLastRecordHoldsACallsignOfTheList) {
  const std::vector<std::string> all = {"DL2XYZ", "K1ABC", "W1AW",   "VK2/G4ABC",
                                        "OH2BH",  "9A1A",  "JA1XYZ", "ABCDEFGHIJKL",
                                        "G4ABC",  "N0A",   "PY2AA"};
  // The counts cover a list shorter than a record (1, 2, 4), one that fills it exactly (5), one
  // that runs one callsign over (6), and a third record with a single callsign of its own (11).
  for (std::size_t count : {1u, 2u, 4u, 5u, 6u, 11u}) {
    SCOPED_TRACE(::testing::Message() << count << " callsigns");
    ScratchFolder folder;
    std::string list;
    for (std::size_t i = 0; i < count; ++i) list += all[i] + "\n";
    const std::string output = folder.path("out.ped");
    ASSERT_EQ(convert({folder.write("list.txt", list), "-o", output}).status, kMkpedExitWritten);

    PosixFileSystem files;
    RandomSource random;
    CallsignFile file(files, random);
    file.open(output);
    // Rounds up to whole records: 5 callsigns give 9 / 5 = 1 record, 6 give 10 / 5 = 2.
    const std::int64_t records = static_cast<std::int64_t>((count + 4) / 5);
    ASSERT_EQ(file.recordCount(), records);

    std::multiset<std::string> read;
    for (std::int64_t n = 1; n <= records; ++n) {
      file.readRecord(n);
      for (int slot = 0; slot < 5; ++slot) read.insert(slotText(file, slot));
    }
    const std::set<std::string> listed(all.begin(), all.begin() + count);
    for (const std::string& callsign : read) {
      EXPECT_TRUE(listed.count(callsign)) << "slot holds \"" << callsign << "\"";
    }
    // The loop above finds slots with foreign text; this one finds callsigns of the list that got
    // no slot.
    for (const std::string& callsign : listed) EXPECT_GE(read.count(callsign), 1u) << callsign;

    // Every draw, the completed slots included, gives a callsign of the list.
    std::set<std::string> drawn;
    // There are at most 15 slots, so 500 evenly spread draws practically cannot miss a callsign,
    // and the drawn set can be compared with the whole list.
    for (int i = 0; i < 500; ++i) {
      const std::string callsign = file.drawCallsign();
      EXPECT_TRUE(listed.count(callsign)) << "drew \"" << callsign << "\"";
      drawn.insert(callsign);
    }
    EXPECT_EQ(drawn, listed);
    file.close();
  }
}

TEST(MkpedReadback, TheInstalledContestListGivesOnlySendableCallsigns) {
  const std::string master = MASTER_SCP;
  if (!std::filesystem::exists(master)) {
    GTEST_SKIP() << master << " is missing: install the Debian package hamradio-files";
  }
  ScratchFolder folder;
  const std::string output = folder.path("master.ped");
  const Converted converted = convert({master, "-o", output});
  ASSERT_EQ(converted.status, kMkpedExitWritten) << converted.messages;

  PosixFileSystem files;
  RandomSource random;
  // A fixed time is given instead of the current one, so the seed does not change from run to run.
  random.seedFromClock(TimeOfDay{13, 7, 42, 55});
  CallsignFile file(files, random);
  file.open(output);
  EXPECT_GT(file.recordCount(), 10000);  // the list holds some 85,000 callsigns
  // The file is nothing but 80-byte records, with no header and no rest at the end.
  EXPECT_EQ(std::filesystem::file_size(output),
            static_cast<std::uintmax_t>(file.recordCount()) * 80);

  // The trainer draws again past a slot it cannot send, so every slot is looked at too.
  for (std::int64_t n = 1; n <= file.recordCount(); ++n) {
    file.readRecord(n);
    for (int slot = 0; slot < 5; ++slot) {
      ASSERT_TRUE(isSendable(slotText(file, slot))) << "record " << n << " slot " << slot + 1;
    }
  }

  std::set<std::string> drawn;
  for (int i = 0; i < 5000; ++i) {
    const std::string callsign = file.drawCallsign();
    ASSERT_TRUE(isSendable(callsign)) << "draw " << i << ": \"" << callsign << "\"";
    drawn.insert(callsign);
  }
  // Even draws from some 85,000 slots repeat about 5000 * 5000 / (2 * 85,000), or 147, times in
  // 5000, which leaves around 4850 different callsigns. The bound of 4500 gives room for chance
  // but fails when draws crowd into a part of the file.
  EXPECT_GT(drawn.size(), 4500u);  // draws spread over the whole file
  file.close();
}

}  // namespace
