/*
 * Exercises the callsign file on small files with known contents and on one huge sparse file. Many
 * records carry their own number and slot in the callsign text, so a drawn callsign tells where it
 * was read. The draw tests depend on a default-constructed random source repeating the same
 * sequence: a second source, advanced in step with the fixture's, foretells each record and slot.
 * That holds only while a draw takes exactly two values, record first.
 */
#include "files/callsign_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/run_error.h"
#include "platform/sim/sim_file_system.h"
#include "testing/raised_number.h"

namespace {

// Holds the product of a 24-bit random value and a record count whole, so the expected record
// needs none of the splitting done in the code under test. __extension__ keeps pedantic builds
// from objecting to the non-standard type.
__extension__ typedef unsigned __int128 Wide;

// One 80-byte record: five slot texts padded with blanks to 12 bytes, each followed by a
// companion field that must never show up in a callsign.
std::string record(const std::array<std::string, 5>& slots) {
  std::string bytes;
  for (const std::string& slot : slots) {
    // Blanks are added before the cut, so a short text is padded and a long one truncated to the
    // same 12 bytes; with the 4 that follow, a slot takes 16 and a record 80.
    bytes += (slot + std::string(12, ' ')).substr(0, 12);
    bytes += "\x7f#$%";
  }
  return bytes;
}

// The record whose five slots name it: "R<n>S<k>".
std::string numberedRecord(int n) {
  std::array<std::string, 5> slots;
  for (int k = 1; k <= 5; ++k) slots[k - 1] = "R" + std::to_string(n) + "S" + std::to_string(k);
  return record(slots);
}

// callsigns is built from references to the two members above it, so they must be declared first;
// resetting random in a test also changes what callsigns draws from.
struct CallsignFileTest : ::testing::Test {
  SimFileSystem files;
  RandomSource random;
  CallsignFile callsigns{files, random};
};

TEST_F(CallsignFileTest, OpenRefusesWhatItCannotReadAndCreatesNothing) {
  files.writeBytes("short.ped", std::string(79, 'A'));
  files.writeBytes("empty.ped", "");
  EXPECT_EQ(raisedNumber([&] { callsigns.open(""); }), 52);
  EXPECT_EQ(raisedNumber([&] { callsigns.open("missing.ped"); }), 53);
  EXPECT_EQ(raisedNumber([&] { callsigns.open("nofolder/calls.ped"); }), 76);
  EXPECT_EQ(raisedNumber([&] { callsigns.open("empty.ped"); }), 62);
  EXPECT_EQ(raisedNumber([&] { callsigns.open("short.ped"); }), 62);
  // The file is kept only after its length has been accepted, so a refused open leaves nothing
  // open.
  EXPECT_FALSE(callsigns.isOpen());
  EXPECT_EQ(files.listing(), (std::vector<std::string>{"empty.ped", "short.ped"}));
  for (const auto& [path, mode] : files.opens()) EXPECT_EQ(mode, OpenMode::Read) << path;
}

TEST_F(CallsignFileTest, FileWithoutWholeRecordIsRefusedWithADetailLine) {
  // Forty bytes hold two complete slots, the first with a good callsign, yet this is refused:
  // whole records count, not slots.
  files.writeBytes("short.ped", record({"DL1ABC"}).substr(0, 40));
  try {
    callsigns.open("short.ped");
    FAIL() << "a 40-byte file was accepted";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 62);
    // Lines that fit the screen, the last pointing to the converter.
    std::istringstream lines(error.detail());
    int count = 0;
    std::string line;
    for (; std::getline(lines, line); ++count) EXPECT_LE(line.size(), 80u) << line;
    EXPECT_EQ(count, 2);
    // line still holds the last line here: the text has no final newline, so the failing getline
    // finds the stream already at its end and leaves the string alone.
    EXPECT_NE(line.find("dovivod2-mkped"), std::string::npos) << line;
  }
}

TEST_F(CallsignFileTest, RecordCountIsWholeRecordsOnly) {
  struct Case {
    std::size_t bytes;
    // Division drops the remainder: 159 bytes give 1 record, and 80 * 3 + 79 = 319 give 3.
    std::int64_t records;
  } cases[] = {{80, 1}, {159, 1}, {160, 2}, {80 * 3 + 79, 3}, {80 * 40000, 40000}};
  for (const Case& c : cases) {
    files.writeBytes("calls.ped", std::string(c.bytes, ' '));
    callsigns.open("calls.ped");
    EXPECT_EQ(callsigns.recordCount(), c.records) << c.bytes << " bytes";
    callsigns.close();
  }
  EXPECT_FALSE(callsigns.isOpen());
  callsigns.close();  // closing twice does nothing
}

TEST_F(CallsignFileTest, ReadRecordPositionsDirectlyAndPadsShortReadsWithNul) {
  const std::string tail = "PARTIAL";
  files.writeBytes("calls.ped", numberedRecord(1) + numberedRecord(2) + tail);
  callsigns.open("calls.ped");
  EXPECT_EQ(callsigns.recordCount(), 2);

  callsigns.readRecord(2);
  EXPECT_EQ(std::string(callsigns.record().begin(), callsigns.record().end()), numberedRecord(2));

  // Record 3 starts at byte 160, where 7 bytes remain; the other 73 must be NUL and not leftovers
  // of record 2. Reading is not limited by recordCount().
  callsigns.readRecord(3);  // the bytes after the last whole record, then NULs
  std::string expected = tail + std::string(80 - tail.size(), '\0');
  EXPECT_EQ(std::string(callsigns.record().begin(), callsigns.record().end()), expected);

  callsigns.readRecord(9);  // wholly beyond the end: every byte replaced
  EXPECT_EQ(std::string(callsigns.record().begin(), callsigns.record().end()),
            std::string(80, '\0'));

  EXPECT_EQ(raisedNumber([&] { callsigns.readRecord(0); }), 63);
  EXPECT_EQ(raisedNumber([&] { callsigns.readRecord(-5); }), 63);
  callsigns.close();
  // A valid number is needed to see error 52, because the record number is checked before the
  // file.
  EXPECT_EQ(raisedNumber([&] { callsigns.readRecord(1); }), 52);
}

TEST_F(CallsignFileTest, SlotTextLosesOnlyItsTrailingBlanks) {
  std::string bytes = record({"DL1ABC", " OK1XYZ", "", "A B", "dl1abc"});
  // Slot 4 starts at byte (4 - 1) x 16 = 48. NULs are not blanks, so all 12 must survive the
  // trimming.
  bytes.replace(48, 12, std::string(12, '\0'));  // slot 4 all NUL
  files.writeBytes("calls.ped", bytes);
  callsigns.open("calls.ped");
  callsigns.readRecord(1);
  EXPECT_EQ(callsigns.slotText(1), "DL1ABC");
  EXPECT_EQ(callsigns.slotText(2), " OK1XYZ");  // seven characters, the leading blank kept
  EXPECT_EQ(callsigns.slotText(3), "");
  EXPECT_EQ(callsigns.slotText(4), std::string(12, '\0'));
  EXPECT_EQ(callsigns.slotText(5), "dl1abc");
}

TEST_F(CallsignFileTest, DrawTakesRecordThenSlotFromTwoValuesEach) {
  for (int count : {1, 7, 1000}) {
    std::string bytes;
    for (int n = 1; n <= count; ++n) bytes += numberedRecord(n);
    files.writeBytes("calls.ped", bytes + "tail");
    RandomSource expected;  // the same sequence, followed by hand in double precision
    // Restarts the sequence for each count, in step with the new expected source. The 4 bytes of
    // "tail" make no record, so the count stays as given.
    random = RandomSource();
    callsigns.open("calls.ped");
    for (int draw = 0; draw < 200; ++draw) {
      // With 7 records a value of 0.5 gives floor(3.5) + 1 = 4. Doubles are exact here, since 24
      // bits times at most 1000 fits in 53. Every slot is sendable, so no redraw upsets the
      // pairing.
      const int r = static_cast<int>(std::floor(double{expected.nextUnit()} * count)) + 1;
      const int k = static_cast<int>(std::floor(double{expected.nextUnit()} * 5)) + 1;
      ASSERT_EQ(callsigns.drawCallsign(), "R" + std::to_string(r) + "S" + std::to_string(k))
          << count << " records, draw " << draw;
    }
    callsigns.close();
  }
}

TEST_F(CallsignFileTest, OneRecordFileGivesEverySlot) {
  files.writeBytes("calls.ped", numberedRecord(1));
  callsigns.open("calls.ped");
  std::map<std::string, int> seen;
  for (int draw = 0; draw < 5000; ++draw) ++seen[callsigns.drawCallsign()];
  ASSERT_EQ(seen.size(), 5u);
  for (const auto& [callsign, times] : seen) {
    // The spread expected by chance is about 28 around 1000, so 150 either way is a wide margin.
    EXPECT_GT(times, 850) << callsign;  // about 1000 each
    EXPECT_LT(times, 1150) << callsign;
  }
}

TEST_F(CallsignFileTest, LowerCaseLettersAreDrawnAsCapitals) {
  // Capitals must be made before the check for sendable characters, which would refuse a to z;
  // otherwise these slots would never be drawn.
  files.writeBytes("calls.ped", record({"dl1abc", "dl1abc", "Ok/p1", "Ok/p1", "dl1abc"}));
  callsigns.open("calls.ped");
  std::set<std::string> seen;
  for (int draw = 0; draw < 100; ++draw) seen.insert(callsigns.drawCallsign());
  EXPECT_EQ(seen, (std::set<std::string>{"DL1ABC", "OK/P1"}));
}

TEST_F(CallsignFileTest, SlotsWithoutMorseSignsAreDrawnAgain) {
  // The literal is split after \xe4 because B and C are hex digits and would be taken into the
  // escape.
  std::string unusable = record({"", " OK1XYZ", "A B",
                                 "\xe4"
                                 "BC",
                                 "DL1-X"});
  std::string nul = record({"", "", "", "", ""});
  nul.replace(0, 80, std::string(80, '\0'));
  files.writeBytes("calls.ped", unusable + nul + record({"", "", "G4/ZZ9", "", ""}) + nul);
  callsigns.open("calls.ped");
  // One slot in 20 is sendable, record 3 slot 3, so a draw takes about 20 attempts on average, far
  // below the limit of 1000.
  for (int draw = 0; draw < 50; ++draw) ASSERT_EQ(callsigns.drawCallsign(), "G4/ZZ9");
  // The text includes both ends of the range, 47 and 90, and the colon and at sign inside it; the
  // bracket below is 91, just outside.
  EXPECT_TRUE(CallsignFile::isSendable("/09:@AZ"));
  EXPECT_FALSE(CallsignFile::isSendable(""));
  EXPECT_FALSE(CallsignFile::isSendable("DL1AB["));
}

TEST_F(CallsignFileTest, FileWithoutSendableSlotEndsAfterABoundedNumberOfDraws) {
  files.writeBytes("calls.ped", record({"", "", "", "", ""}) + record({"a b", "", "", "", ""}));
  callsigns.open("calls.ped");
  RandomSource expected;
  // Each failed attempt uses a record value and a slot value, so 1000 attempts move the source on
  // by 2000.
  for (int value = 0; value < 2 * CallsignFile::kMaxDraws; ++value) expected.nextUnit();
  try {
    callsigns.drawCallsign();
    FAIL() << "a file of blank slots gave a callsign";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), 5);
    EXPECT_FALSE(error.detail().empty());
  }
  EXPECT_EQ(random.state(), expected.state());  // two values per draw, no more
}

// A sparse file of 2^30 + 12345 records (about 86 GB, no blocks on the disk): far beyond a
// 16-bit count, and large enough that u x count no longer fits a double's 53 bits.
TEST_F(CallsignFileTest, EveryRecordOfAHugeFileCanBeDrawn) {
  const std::int64_t count = (std::int64_t{1} << 30) + 12345;
  const std::string path = files.realPath("huge.ped");
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // The 17 extra bytes are less than a record and must not raise the count.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(count * 80 + 17)), 0);

  // Place a sendable record at each of the first draws' positions, foretold in 128 bits.
  RandomSource expected;
  std::vector<std::int64_t> drawn;
  for (int draw = 0; draw < 20; ++draw) {
    // Multiplying by 2^24 is exact in a float and gives back the integer behind the random value.
    const auto s = static_cast<Wide>(expected.nextUnit() * 16777216.0f);
    const auto r = static_cast<std::int64_t>((s * static_cast<Wide>(count)) >> 24) + 1;
    // The slot value is skipped, not used: all five slots of a planted record carry the same
    // record number, so any slot will do.
    expected.nextUnit();
    drawn.push_back(r);
    // The record is named after the draw and not after its position, so the names show that the
    // draws come in the foretold order.
    const std::string bytes = numberedRecord(draw);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>((r - 1) * 80)), 80);
  }
  ::close(fd);

  callsigns.open("huge.ped");
  EXPECT_EQ(callsigns.recordCount(), count);
  for (int draw = 0; draw < 20; ++draw) {
    const std::string callsign = callsigns.drawCallsign();
    // Compares only up to the S, such as R7S, leaving out the slot number.
    EXPECT_EQ(callsign.substr(0, callsign.find('S') + 1), "R" + std::to_string(draw) + "S")
        << "record " << drawn[draw];
  }
  // Makes sure at least one draw fell past record 2^29, about 43 GB into the file, so large
  // offsets were really read.
  EXPECT_GT(*std::max_element(drawn.begin(), drawn.end()), std::int64_t{1} << 29);
}

}  // namespace
