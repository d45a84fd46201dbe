#include "platform/linux/history_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr auto kWritten = AnswerHistory::Outcome::kWritten;

struct HistoryFileTest : ::testing::Test {
  fs::path folder;
  void SetUp() override {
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
  { HistoryFile unused(path, "P\n"); }
  EXPECT_FALSE(fs::exists(path));  // made only with a first row
  {
    HistoryFile file(path, "P\n");
    EXPECT_EQ(file.append("P\n", "row 1\n"), kWritten);
  }
  {
    HistoryFile file(path, "P\n");  // an existing file keeps its preamble
    EXPECT_EQ(file.append("P\n", "row 2\n"), kWritten);
  }
  EXPECT_EQ(contents(path), "P\nrow 1\nrow 2\n");
}

TEST_F(HistoryFileTest, RefusesWhatCannotBeAppendedTo) {
  std::ofstream(folder / "plain") << "x";
  for (const fs::path& path : {folder / "plain" / "history.tsv", folder, fs::path()}) {
    SCOPED_TRACE(path);
    EXPECT_THROW((HistoryFile{path, "P\n"}), HistoryFile::OpenFailed);
  }
}

// Rows added to a file of another format would be skipped by every reader, and would spoil
// the file for its own program: such a file is refused before anything is written.
TEST_F(HistoryFileTest, AppendsOnlyToAHistoryOfItsOwnFormat) {
  const std::string preamble = "# format v1\na\tb\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool taken;
  } cases[] = {
      {"new", "", true},
      {"preamble alone", preamble, true},
      {"with rows", preamble + "1\t2\n", true},
      {"CR LF", "# format v1\r\na\tb\r\n1\t2\r\n", true},
      {"other version", "# format v2\na\tb\n", false},
      {"other columns", "# format v1\na\tb\tc\n1\t2\t3\n", false},
      {"foreign", "name,value\nx,1\n", false},
      {"callsign file", std::string(12, 'K') + "    " + std::string(64, ' '), false},
      {"torn preamble", "# format v1\na", false},
      {"format line alone", "# format v1\n", false},
  };
  for (const Case& c : cases) {
    const fs::path path = folder / (std::string(c.name) + ".tsv");
    if (!c.bytes.empty()) std::ofstream(path, std::ios::binary) << c.bytes;
    if (c.taken) {
      HistoryFile file(path, preamble);
      EXPECT_EQ(file.append(preamble, "3\t4\n"), kWritten) << c.name;
      EXPECT_EQ(contents(path), (c.bytes.empty() ? preamble : c.bytes) + "3\t4\n") << c.name;
    } else {
      try {
        HistoryFile file(path, preamble);
        ADD_FAILURE() << c.name << " taken";
      } catch (const HistoryFile::OpenFailed& e) {
        EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("# format v1"), std::string::npos) << e.what();
      }
      EXPECT_EQ(contents(path), c.bytes) << c.name;
    }
  }
}

// A row cut by a full disk stays as it is (the readers skip it); the next starts anew.
TEST_F(HistoryFileTest, ARowAfterATornLineStartsOnALineOfItsOwn) {
  const fs::path path = folder / "history.tsv";
  std::ofstream(path, std::ios::binary) << "P\nrow 1\nrow 2 cut sh";
  HistoryFile file(path, "P\n");
  EXPECT_EQ(file.append("P\n", "row 3\n"), kWritten);
  EXPECT_EQ(file.append("P\n", "row 4\n"), kWritten);
  EXPECT_EQ(contents(path), "P\nrow 1\nrow 2 cut sh\nrow 3\nrow 4\n");
}

// Neither a FIFO without a reader nor a device is waited for or written to.
TEST_F(HistoryFileTest, RefusesSpecialFilesAtOnce) {
  const fs::path fifo = folder / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fifo, fs::path("/dev/null")}) {
    try {
      HistoryFile file(path, "P\n");
      ADD_FAILURE() << path << " taken";
    } catch (const HistoryFile::OpenFailed& e) {
      EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos) << e.what();
    }
  }
}

// Another program holding the history's lock (flock -x history.tsv sleep 15) makes an append
// busy at once, writing nothing; once it lets go, the rows go in.
TEST_F(HistoryFileTest, AHistoryLockedByAnotherProgramIsBusyNotWaitedFor) {
  const fs::path path = folder / "history.tsv";
  std::ofstream(path) << "P\n";  // a history of earlier sessions
  HistoryFile file(path, "P\n");
  const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  EXPECT_EQ(file.append("P\n", "row 1\n"), AnswerHistory::Outcome::kBusy);
  EXPECT_EQ(file.failure(), "the file is locked by another program");
  EXPECT_EQ(contents(path), "P\n");
  ::close(other);
  EXPECT_EQ(file.append("P\n", "row 1\nrow 2\n"), kWritten);
  EXPECT_EQ(contents(path), "P\nrow 1\nrow 2\n");
}

TEST_F(HistoryFileTest, TrainersAppendingAtOnceWriteOnlyWholeRows) {
  const fs::path path = folder / "history.tsv";
  constexpr int kWriters = 4, kRows = 300;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HistoryFile file(path, "P\n");
      // Long rows, so that a write split in two would show.
      std::string row = std::string(4000, static_cast<char>('a' + w)) + "\n";
      for (int r = 0; r < kRows; ++r) {
        auto outcome = file.append("P\n", row);
        while (outcome == AnswerHistory::Outcome::kBusy) outcome = file.append("P\n", row);
        if (outcome != kWritten) std::_Exit(1);
      }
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
  std::getline(in, line);
  EXPECT_EQ(line, "P");
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    ASSERT_EQ(line.size(), 4000u);
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << "row " << rows;
  }
  EXPECT_EQ(rows, kWriters * kRows);
}

TEST_F(HistoryFileTest, DefaultPathFollowsXdgDataHome) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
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
