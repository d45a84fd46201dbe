#include "files/settings_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/linux/posix_file_system.h"
#include "platform/run_error.h"
#include "platform/sim/sim_file_system.h"
#include "testing/raised_number.h"
#include "testing/scratch_folder.h"

namespace {

using Op = SimFileSystem::Operation;

std::string blanks(std::size_t n) { return std::string(n, ' '); }

const std::string kInitialFile =
    " 800" + blanks(10) + " 0" + blanks(12) + "-999" + blanks(10) + " 0" + blanks(12) + " 0 \r\n";
const std::string kWorkedExample = " 800" + blanks(10) + " .99" + blanks(10) + " 87.5" + blanks(9) +
                                   " 110.303" + blanks(6) + " 1234.567" + blanks(5);

struct SettingsFileTest : ::testing::Test {
  SimFileSystem files;
  SettingsFile settings{files, "3"};

  void saveWorkedExample() {
    settings.save({800, 0.99f, -999, 0, 0}, {87.5f, 109.2f / 0.99f, 1234.567f});
  }
};

TEST(SettingsFileName, IsTheCountTextBetweenPrefixAndExtension) {
  EXPECT_EQ(SettingsFile::fileName("3"), "zovuvad3.cfg");
  EXPECT_EQ(SettingsFile::fileName(""), "zovuvad.cfg");
  EXPECT_EQ(SettingsFile::fileName("10"), "zovuvad10.cfg");
  EXPECT_EQ(SettingsFile::fileName("x y"), "zovuvadx y.cfg");
}

TEST_F(SettingsFileTest, InitialFileIsSixtyOneBytesAndReadsBack) {
  settings.createInitial({800, 0, -999, 0, 0});
  ASSERT_EQ(kInitialFile.size(), 61u);
  EXPECT_EQ(files.readBytes("zovuvad3.cfg"), kInitialFile);
  EXPECT_EQ(settings.load(), (Settings{800, 0, -999, 0, 0}));
  EXPECT_EQ(files.listing(), std::vector<std::string>{"zovuvad3.cfg"});
}

TEST_F(SettingsFileTest, SaveWritesZonesWithoutLineEnd) {
  saveWorkedExample();
  ASSERT_EQ(kWorkedExample.size(), 70u);
  EXPECT_EQ(files.readBytes("zovuvad3.cfg"), kWorkedExample);
  const Settings back = settings.load();
  EXPECT_EQ(back.tone, 800);
  EXPECT_EQ(back.dotTicks, 0.99f);
  EXPECT_EQ(back.bestEvaluation, 87.5f);
  EXPECT_EQ(back.bestSpeed, 110.303f);
  EXPECT_EQ(back.bestScore, 1234.567f);
}

TEST_F(SettingsFileTest, ThirteenCharacterValueIsFollowedByAWholeZone) {
  settings.save({800, 12345678.0f, 2, 4, 6}, {1, 3, 5});
  const std::string expected = " 800" + blanks(10) + " 1.234568E+07" + blanks(15) + " 2" +
                               blanks(12) + " 4" + blanks(12) + " 6" + blanks(12);
  EXPECT_EQ(files.readBytes("zovuvad3.cfg"), expected);
  EXPECT_EQ(expected.size(), 70u + 14u);
  // The column count runs on across items: two full zones in a row push 28 more.
  files.writeBytes("zovuvad3.cfg", kInitialFile);
  settings.save({-32768, 12345678.0f, 12345678.0f, 0, 0}, {0, 0, 0});
  EXPECT_EQ(files.readBytes("zovuvad3.cfg"), "-32768" + blanks(8) + " 1.234568E+07" + blanks(15) +
                                                 " 1.234568E+07" + blanks(15) + " 0" + blanks(12) +
                                                 " 0" + blanks(12));
}

TEST_F(SettingsFileTest, SaveKeepsTheStoredBestUnlessStrictlyBeaten) {
  settings.save({700, 2.5f, 50, 100, 10}, {.evaluation = 50, .maxSpeed = 90, .totalScore = 10.5f});
  EXPECT_EQ(settings.load(), (Settings{700, 2.5f, 50, 100, 10.5f}));
  files.writeBytes("zovuvad3.cfg", kInitialFile);
  settings.save({700, 2.5f, -999, 0, 0}, {-1000, 0, -5});
  EXPECT_EQ(settings.load(), (Settings{700, 2.5f, -999, 0, 0}));
}

// Two trainers on one file: each read it at its start, and the one that saves last keeps
// what the other saved in between where that is better. Tone and speed are its own.
TEST_F(SettingsFileTest, SaveKeepsTheBetterBestsAnotherTrainerSavedMeanwhile) {
  struct Case {
    const char* name;
    Settings other;     // what the other trainer saved meanwhile
    Settings expected;  // after this one saves: 87.5 / 60 / 300 from its session
  } cases[] = {
      {"all better there", {760, 1.5f, 100, 436.8f, 900}, {700, 2.5f, 100, 436.8f, 900}},
      {"all better here", {760, 1.5f, 20, 30, 40}, {700, 2.5f, 87.5f, 60, 300}},
      {"mixed", {760, 1.5f, 99, 12, 301}, {700, 2.5f, 99, 60, 301}},
      {"fresh file", {800, 0, -999, 0, 0}, {700, 2.5f, 87.5f, 60, 300}},
  };
  for (const Case& c : cases) {
    files.writeBytes("zovuvad3.cfg", kInitialFile);  // both trainers read this at their start
    SettingsFile(files, "3")
        .save({c.other.tone, c.other.dotTicks, -999, 0, 0},
              {c.other.bestEvaluation, c.other.bestSpeed, c.other.bestScore});
    settings.save({700, 2.5f, -999, 0, 0}, {87.5f, 60, 300});
    EXPECT_EQ(settings.load(), c.expected) << c.name;
  }
  // Removed meanwhile: made again with this session's values.
  ::unlink(files.realPath("zovuvad3.cfg").c_str());
  settings.save({700, 2.5f, -999, 0, 0}, {87.5f, 60, 300});
  EXPECT_EQ(settings.load(), (Settings{700, 2.5f, 87.5f, 60, 300}));
}

// A file that turned into something the trainer cannot read is not written over: the save
// raises what a start would, and the file stays for the user to look at.
TEST_F(SettingsFileTest, SaveLeavesAFileThatCanNoLongerBeRead) {
  struct Case {
    std::string bytes;
    int error;
  } cases[] = {{"800 0 -999 0", 62}, {"", 62}, {"40000 0 -999 0 0", 6}, {"800 1E39 0 0 0", 6}};
  for (const Case& c : cases) {
    files.writeBytes("zovuvad3.cfg", c.bytes);
    EXPECT_EQ(raisedNumber([&] { saveWorkedExample(); }), c.error) << c.bytes;
    EXPECT_EQ(files.readBytes("zovuvad3.cfg"), c.bytes);
  }
  files.writeBytes("zovuvad3.cfg", kInitialFile);
  files.failOn(Op::Read, "zovuvad3.cfg", 57);
  EXPECT_EQ(raisedNumber([&] { saveWorkedExample(); }), 57);
  EXPECT_EQ(files.readBytes("zovuvad3.cfg"), kInitialFile);
}

// The other trainer's save under the lock is waited for, and read once it is done, though it
// replaced the file locked by a new one.
TEST_F(SettingsFileTest, SaveWaitsForAnotherSaveUnderTheLock) {
  files.writeBytes("zovuvad3.cfg", kInitialFile);
  std::atomic<bool> locked = false;
  std::thread other([&] {
    auto held = files.lock("zovuvad3.cfg");
    locked = true;
    EXPECT_NE(held, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    files.replace("zovuvad3.cfg", "760 1.5 100 436.8 900");  // its save, lock held
  });
  while (!locked) std::this_thread::yield();
  settings.save({700, 2.5f, -999, 0, 0}, {87.5f, 60, 300});
  other.join();
  EXPECT_EQ(settings.load(), (Settings{700, 2.5f, 100, 436.8f, 900}));
  EXPECT_EQ(files.listing(), std::vector<std::string>{"zovuvad3.cfg"});
}

TEST_F(SettingsFileTest, LoadReadsLooseForms) {
  struct Case {
    const char* name;
    std::string bytes;
    Settings expected;
  } cases[] = {
      {"commas", "800,1.5,-999,0,0", {800, 1.5f, -999, 0, 0}},
      {"lines", "800\r\n1.5\r\n-999\r\n0\r\n0\r\n", {800, 1.5f, -999, 0, 0}},
      {"empty line shifts", "800\r\n\r\n1.5\r\n-999\r\n7\r\n9", {800, 0, 1.5f, -999, 7}},
      {"words read as 0", "abc 1 2 3 4", {0, 1, 2, 3, 4}},
      {"tone halves", "801.5 0 0 0 0", {802, 0, 0, 0, 0}},
      {"tone halves down", "800.5 0 0 0 0", {800, 0, 0, 0, 0}},
      {"radix and exponents", "&H320 1D1 &O17 2.5e-1 +3", {800, 10, 15, 0.25f, 3}},
      {"rest not read", "1 2 3 4 5 6 junk\x1A", {1, 2, 3, 4, 5}},
      {"NUL and 0x1A",
       std::string("8\0"
                   "00 1 2 3 4\x1A 9",
                   16),
       {800, 1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    files.writeBytes("zovuvad3.cfg", c.bytes);
    EXPECT_EQ(settings.load(), c.expected) << c.name;
  }
}

TEST_F(SettingsFileTest, LoadErrors) {
  struct Case {
    const char* name;
    std::string bytes;
    int error;
  } cases[] = {
      {"four numbers", "800 0 -999 0", 62},
      {"line feeds alone", "800\n1.5\n-999\n0\n0", 62},
      {"0x1A before the fifth", "800 0 -999 0\x1A 0", 62},
      {"tone too large", "40000 0 -999 0 0", 6},
      {"single too large", "800 1E39 -999 0 0", 6},
  };
  for (const Case& c : cases) {
    files.writeBytes("zovuvad3.cfg", c.bytes);
    EXPECT_EQ(raisedNumber([&] { settings.load(); }), c.error) << c.name;
  }
  SettingsFile missing(files, "7");
  EXPECT_EQ(raisedNumber([&] { missing.load(); }), 53);
  EXPECT_FALSE(files.exists("zovuvad7.cfg"));
}

TEST_F(SettingsFileTest, CountTextCannotNameAnotherDirectory) {
  files.writeBytes("zovuvad3.cfg", kInitialFile);
  for (const std::string& text :
       {std::string("/../3"), std::string("a/b"), std::string("3\0x", 3)}) {
    SettingsFile outside(files, text);
    EXPECT_EQ(raisedNumber([&] { outside.load(); }), 64) << text;
    EXPECT_EQ(raisedNumber([&] { outside.createInitial({800, 0, -999, 0, 0}); }), 64) << text;
    EXPECT_EQ(raisedNumber([&] { outside.save({800, 0, 0, 0, 0}, {0, 0, 0}); }), 64) << text;
  }
  EXPECT_EQ(files.listing(), std::vector<std::string>{"zovuvad3.cfg"});
  EXPECT_TRUE(files.opens().empty());
}

// A failing replacement reaches the exercise as its error, and the old file stays; the
// ways a replacement can fail on a real disk are tested with the replacement itself.
TEST_F(SettingsFileTest, FailedSaveRaisesTheFileErrorAndKeepsTheOldFile) {
  for (int error : {61, 70, 75, 57}) {
    files.clearFaults();
    files.writeBytes("zovuvad3.cfg", kInitialFile);
    files.failOn(Op::Replace, "zovuvad3.cfg", error);
    EXPECT_EQ(raisedNumber([&] { saveWorkedExample(); }), error);
    EXPECT_EQ(files.readBytes("zovuvad3.cfg"), kInitialFile) << error;
    EXPECT_EQ(files.listing(), std::vector<std::string>{"zovuvad3.cfg"}) << error;
  }
  files.clearFaults();
  saveWorkedExample();
  EXPECT_EQ(files.readBytes("zovuvad3.cfg"), kWorkedExample);
}

TEST_F(SettingsFileTest, FailedCreateInitialLeavesNoFile) {
  files.failOn(Op::Replace, "zovuvad3.cfg", 61);
  EXPECT_EQ(raisedNumber([&] { settings.createInitial({800, 0, -999, 0, 0}); }), 61);
  EXPECT_TRUE(files.listing().empty());
}

// Files left by a save that an earlier program's crash cut off never block a save.
TEST_F(SettingsFileTest, LeftoverTemporaryFilesArePassedOver) {
  std::vector<std::string> leftovers = {".dovivod2-AAAAAA", "zovuvad3.cfg.tmp"};
  for (int n = 1; n < 20; ++n) leftovers.push_back("zovuvad3.cfg.tmp" + std::to_string(n));
  for (const auto& name : leftovers) files.writeBytes(name, "left by a save that was cut off");
  files.writeBytes("zovuvad3.cfg", kInitialFile);
  saveWorkedExample();
  EXPECT_EQ(files.readBytes("zovuvad3.cfg"), kWorkedExample);
  for (const auto& name : leftovers)
    EXPECT_EQ(files.readBytes(name), "left by a save that was cut off") << name;
  EXPECT_EQ(files.listing().size(), leftovers.size() + 1);
}

// A count text that makes the longest name the file system takes (255 bytes) still saves:
// the temporary file's name is short, whatever the settings file's.
TEST_F(SettingsFileTest, TheLongestNameSaves) {
  const std::string text(255 - SettingsFile::fileName("").size(), '9');
  SettingsFile longest(files, text);
  longest.createInitial({800, 0, -999, 0, 0});
  EXPECT_EQ(longest.load(), (Settings{800, 0, -999, 0, 0}));
  longest.save({800, 0.99f, -999, 0, 0}, {87.5f, 109.2f / 0.99f, 1234.567f});
  EXPECT_EQ(files.readBytes(SettingsFile::fileName(text)), kWorkedExample);
  EXPECT_EQ(files.listing(), std::vector<std::string>{SettingsFile::fileName(text)});
}

// The same round on the real file layer, in a directory of its own.
TEST(SettingsFileOnDisk, CreateLoadSaveInARealDirectory) {
  ScratchFolder scratch("settings");
  const std::string directory = scratch.folder().string();
  PosixFileSystem disk(directory);
  SettingsFile settings(disk, "0");
  EXPECT_EQ(raisedNumber([&] { settings.load(); }), 53);
  settings.createInitial({800, 0, -999, 0, 0});
  EXPECT_EQ(settings.load(), (Settings{800, 0, -999, 0, 0}));
  settings.save({800, 0.99f, -999, 0, 0}, {87.5f, 109.2f / 0.99f, 1234.567f});
  EXPECT_EQ(settings.load(), (Settings{800, 0.99f, 87.5f, 110.303f, 1234.567f}));
  EXPECT_EQ(scratch.names(), std::vector<std::string>{"zovuvad0.cfg"})
      << "a temporary file was left behind";
}

}  // namespace
