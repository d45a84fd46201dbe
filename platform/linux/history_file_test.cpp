/*
 * Runs HistoryFile against real files, with a new temporary folder made before each test and
 * removed after it. The tests compare the whole text on disk, read rows back through
 * readHistory(), or fork processes that append to one file. The last one changes environment
 * variables and puts them back, since they belong to the whole process.
 */
#include "platform/linux/history_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files/history_format.h"

namespace {

namespace fs = std::filesystem;

struct HistoryFileTest : ::testing::Test {
  fs::path folder;
  void SetUp() override {
    // mkdtemp() replaces the X's in place, so the name must be a writable array.
    char name[] = "/tmp/dovivod2-history-XXXXXX";
    folder = ::mkdtemp(name);
  }
  void TearDown() override { fs::remove_all(folder); }
  static std::string contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(HistoryFileTest, CreatesFoldersAndWritesThePreambleOnce) {
  const fs::path path = folder / "a" / "b" / "history.tsv";
  {
    // The inner scope closes the file, so the second block really reopens it.
    HistoryFile file(path, "P\n");
    EXPECT_TRUE(file.append("P\n", "row 1\n"));
  }
  {
    HistoryFile file(path, "P\n");  // an existing file keeps its preamble
    EXPECT_TRUE(file.append("P\n", "row 2\n"));
  }
  EXPECT_EQ(contents(path), "P\nrow 1\nrow 2\n");
}

TEST_F(HistoryFileTest, RowsOfOtherColumnsGoUnderTheirOwnHeaderAndEveryRowReadsBack) {
  const fs::path path = folder / "history.tsv";
  HistoryRow plain;
  plain.session = "s1";
  plain.sent = "K1ABC";
  HistoryRow band = plain;
  band.session = "s2";
  band.band = "g_min=-3.5,g_mean=-0.2,crash=1";
  const auto write = [&](const HistoryRow& row) {
    const bool withBand = row.band.has_value();
    // A new object for each call has no remembered header and must find the last one in the file.
    HistoryFile file(path, historyPreamble(withBand));
    EXPECT_TRUE(file.append(historyPreamble(withBand), historyLine(row)));
    // The second row through the same object must not bring the header again.
    EXPECT_TRUE(file.append(historyPreamble(withBand), historyLine(row)));
  };
  write(plain);
  // Plain sessions alone write what they always have.
  EXPECT_EQ(contents(path), historyPreamble() + historyLine(plain) + historyLine(plain));
  write(band);
  // Repeating the band session shows that a reopened file whose last header already matches gets
  // no new one.
  write(band);
  write(plain);
  // Drops the preamble's first line and keeps the rest with its line end, as it should appear
  // between rows.
  const std::string header = historyPreamble().substr(historyPreamble().find('\n') + 1);
  const std::string bandHeader = historyPreamble(true).substr(historyPreamble(true).find('\n') + 1);
  EXPECT_EQ(contents(path), historyPreamble() + historyLine(plain) + historyLine(plain) +
                                bandHeader + historyLine(band) + historyLine(band) +
                                historyLine(band) + historyLine(band) + header +
                                historyLine(plain) + historyLine(plain));
  std::ifstream in(path);
  std::vector<std::string> warnings;
  const std::vector<HistoryRow> rows =
      readHistory(in, [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_TRUE(warnings.empty());
  // Four write() calls of two rows each; rows 2 to 5 carry the band, rows 6 and 7 are plain again.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_FALSE(rows[0].band);
  EXPECT_EQ(rows[2].band, "g_min=-3.5,g_mean=-0.2,crash=1");
  EXPECT_FALSE(rows[7].band);
}

TEST_F(HistoryFileTest, RefusesWhatCannotBeAppendedTo) {
  // The temporary stream closes at the end of the statement, so the file exists before the loop.
  std::ofstream(folder / "plain") << "x";
  // A file used as a folder passes mkdir() as EEXIST and fails in open(); a folder cannot be
  // opened for writing; the empty path is refused before either call.
  for (const fs::path& path : {folder / "plain" / "history.tsv", folder, fs::path()}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(HistoryFile(path, "P\n"), HistoryFile::OpenFailed);
  }
}

TEST_F(HistoryFileTest, TrainersAppendingAtOnceWriteOnlyWholeRows) {
  const fs::path path = folder / "history.tsv";
  constexpr int kWriters = 4, kRows = 300;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Opened after the fork, because flock() belongs to the open file description: an inherited
      // one would be shared by the children and exclude none of them.
      HistoryFile file(path, "P\n");
      // Long rows, so that a write split in two would show.
      std::string row = std::string(4000, static_cast<char>('a' + w)) + "\n";
      for (int r = 0; r < kRows; ++r)
        if (!file.append("P\n", row)) std::_Exit(1);
      // Leaves without running the fixture's TearDown, which would delete the folder under the
      // other children.
      std::_Exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(contents(path));
  std::string line;
  // All the children may find the file missing, yet one preamble is expected: a second "P" would
  // fail the length check below.
  std::getline(in, line);
  EXPECT_EQ(line, "P");
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    ASSERT_EQ(line.size(), 4000u);
    // Each writer repeats its own letter, so a row mixing two writers shows even at the right
    // length.
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "row " << rows;
  }
  // 4 writers of 300 rows make 1200; fewer would mean lost rows.
  EXPECT_EQ(rows, kWriters * kRows);
}

TEST_F(HistoryFileTest, DefaultPathFollowsXdgDataHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied because setenv() may invalidate what getenv() returned; the old pointers serve below
  // only to tell unset from empty.
  std::string data = savedData ? savedData : "", home = savedHome ? savedHome : "";
  ::setenv("HOME", "/home/op", 1);
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(HistoryFile::defaultPath(), "/data/dovivod2/history.tsv");
  ::setenv("XDG_DATA_HOME", "", 1);
  EXPECT_EQ(HistoryFile::defaultPath(), "/home/op/.local/share/dovivod2/history.tsv");
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(HistoryFile::defaultPath(), "/home/op/.local/share/dovivod2/history.tsv");
  savedData ? ::setenv("XDG_DATA_HOME", data.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  savedHome ? ::setenv("HOME", home.c_str(), 1) : ::unsetenv("HOME");
}

}  // namespace
