#include "platform/linux/file_replacement.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "platform/linux/posix_file_system.h"
#include "platform/run_error.h"
#include "testing/raised_number.h"
#include "testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kOld = " 800          .99          -999          0             0 \r\n";
const std::string kNew = " 800           1.5           87.5          110.303       1234.567     ";

// A scratch folder that an unprivileged user may write in too.
struct Folder : ScratchFolder {
  Folder() : ScratchFolder("replace") { ::chmod(folder().c_str(), 0777); }
  ~Folder() {
    // A folder closed by a test is opened again, so that it can be removed.
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(folder(), ignored))
      if (fs::is_directory(entry.symlink_status())) ::chmod(entry.path().c_str(), 0777);
  }
  std::string operator/(const std::string& name) const { return path(name); }
};

std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& content, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << content;
  ::chmod(path.c_str(), mode);
}

struct stat statOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// The error number replaceFileContent raised, 0 for none; `detail` gets its line.
int replaceError(const std::string& path, const std::string& bytes, std::string* detail = nullptr) {
  try {
    replaceFileContent(path, bytes, "zovuvad3.cfg");
  } catch (const RunError& e) {
    if (detail) *detail = e.detail();
    return e.number();
  }
  return 0;
}

// Runs `body` in a child process as the unprivileged user nobody (root ignores file modes)
// and returns what it reported: "" when all held, else the first failure. nullopt when no
// unprivileged user can be had.
std::optional<std::string> asUnprivilegedUser(const std::function<std::string()>& body) {
  int report[2];
  if (::pipe(report) != 0) return std::nullopt;
  pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    bool unprivileged = ::geteuid() != 0 ||
                        (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
                         ::setresuid(65534, 65534, 65534) == 0);
    std::string result = unprivileged ? body() : "\x01";
    [[maybe_unused]] auto n = ::write(report[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(report[1]);
  std::string result;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(report[0], buffer, sizeof buffer)) > 0)
    result.append(buffer, static_cast<std::size_t>(n));
  ::close(report[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (result == "\x01") return std::nullopt;
  if (!WIFEXITED(status)) return "the child ended on signal " + std::to_string(WTERMSIG(status));
  return result;
}

#define UNPRIVILEGED(body)                                                   \
  do {                                                                       \
    auto failure = asUnprivilegedUser(body);                                 \
    if (!failure) GTEST_SKIP() << "no unprivileged user to test modes with"; \
    EXPECT_EQ(*failure, "");                                                 \
  } while (false)

// The rename path: a new file in one step, with the old one's mode and owner.
TEST(FileReplacement, ReplacesByRenameKeepingModeAndOwner) {
  Folder folder;
  const std::string file = folder / "zovuvad3.cfg";
  writeFile(file, kOld, 0604);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  }
  const struct stat before = statOf(file);
  ASSERT_EQ(replaceError(file, kNew), 0);
  const struct stat after = statOf(file);
  EXPECT_EQ(contentOf(file), kNew);
  EXPECT_NE(after.st_ino, before.st_ino);  // renamed over, not rewritten
  EXPECT_EQ(after.st_mode & 07777, 0604u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"zovuvad3.cfg"});
}

TEST(FileReplacement, NewFileGetsTheModeOfACreatedFile) {
  Folder folder;
  const mode_t mask = ::umask(022);
  ASSERT_EQ(replaceError(folder / "zovuvad3.cfg", kOld), 0);
  ::umask(mask);
  EXPECT_EQ(contentOf(folder / "zovuvad3.cfg"), kOld);
  EXPECT_EQ(statOf(folder / "zovuvad3.cfg").st_mode & 07777, 0644u);
}

// A link is written through; the link stays a link, the target gets the bytes.
TEST(FileReplacement, WritesThroughSymbolicLinks) {
  Folder folder;
  fs::create_directory(folder / "elsewhere");
  const struct {
    const char* name;
    std::string linkTo;
    bool targetExists;
  } cases[] = {
      {"relative", "elsewhere/real.cfg", true},
      {"absolute", folder / "elsewhere/real.cfg", true},
      {"dangling", "elsewhere/new.cfg", false},
  };
  for (const auto& c : cases) {
    const std::string link = folder / "zovuvad3.cfg";
    const std::string target = c.linkTo[0] == '/' ? c.linkTo : folder / c.linkTo;
    fs::remove(link);
    fs::remove(target);
    if (c.targetExists) writeFile(target, kOld, 0600);
    ASSERT_EQ(::symlink(c.linkTo.c_str(), link.c_str()), 0) << c.name;
    ASSERT_EQ(replaceError(link, kNew), 0) << c.name;
    EXPECT_TRUE(S_ISLNK(statOf(link).st_mode)) << c.name;
    EXPECT_EQ(contentOf(target), kNew) << c.name;
    if (c.targetExists) {
      EXPECT_EQ(statOf(target).st_mode & 07777, 0600u) << c.name;
    }
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"elsewhere", "zovuvad3.cfg"}));
  fs::remove(folder / "zovuvad3.cfg");
  ASSERT_EQ(::symlink("zovuvad3.cfg", (folder / "zovuvad3.cfg").c_str()), 0);
  EXPECT_EQ(replaceError(folder / "zovuvad3.cfg", kNew), 76);  // a loop
}

// The in-place path: a hard-linked file keeps its links, longer and shorter content alike.
TEST(FileReplacement, RewritesAHardLinkedFileInPlace) {
  Folder folder;
  const std::string file = folder / "zovuvad3.cfg";
  const std::string other = folder / "other-name.cfg";
  for (const std::string& content : {kNew, kOld, std::string("x")}) {
    writeFile(file, content == kOld ? kNew : kOld, 0640);
    fs::remove(other);
    ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
    const ino_t inode = statOf(file).st_ino;
    ASSERT_EQ(replaceError(file, content), 0);
    EXPECT_EQ(contentOf(file), content);
    EXPECT_EQ(contentOf(other), content);
    EXPECT_EQ(statOf(file).st_ino, inode);
    EXPECT_EQ(statOf(file).st_nlink, 2u);
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"other-name.cfg", "zovuvad3.cfg"}));
}

// Modes as an unprivileged user sees them: a read-only file is refused and kept; a writable
// file in a folder the user cannot write to is rewritten in place.
TEST(FileReplacement, ReadOnlyFileIsRefusedAndWritableFileInAClosedFolderRewritten) {
  Folder folder;
  fs::create_directory(folder / "closed");
  writeFile(folder / "readonly.cfg", kOld, 0444);
  writeFile(folder / "closed/zovuvad3.cfg", kOld, 0666);
  writeFile(folder / "closed/writeonly.cfg", kOld, 0222);
  ::chown((folder / "readonly.cfg").c_str(), 65534, 65534);
  ::chmod((folder / "closed").c_str(), 0555);
  UNPRIVILEGED([&]() -> std::string {
    std::string detail;
    if (int n = replaceError(folder / "readonly.cfg", kNew, &detail); n != 75)
      return "read-only: error " + std::to_string(n);
    if (contentOf(folder / "readonly.cfg") != kOld) return "read-only: the file changed";
    if (detail != "zovuvad3.cfg: accesso negato") return "read-only: detail " + detail;
    if (int n = replaceError(folder / "closed/zovuvad3.cfg", kNew); n != 0)
      return "closed folder: error " + std::to_string(n);
    if (contentOf(folder / "closed/zovuvad3.cfg") != kNew) return "closed folder: not written";
    if (int n = replaceError(folder / "closed/writeonly.cfg", kNew); n != 0)
      return "closed folder, write-only file: error " + std::to_string(n);
    if (int n = replaceError(folder / "closed/new.cfg", kNew); n != 75)
      return "closed folder, new file: error " + std::to_string(n);
    return "";
  });
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"closed", "readonly.cfg"}));
  EXPECT_EQ(contentOf(folder / "closed/writeonly.cfg"), kNew);
}

// Not regular files are refused at once with 75 and left as they are: nothing blocks on a
// FIFO without a reader, nothing reads a device.
TEST(FileReplacement, RefusesFilesThatAreNotRegular) {
  Folder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0666), 0);
  fs::create_directory(folder / "folder");
  ASSERT_EQ(::symlink("/dev/zero", (folder / "zero").c_str()), 0);
  for (const char* name : {"fifo", "folder", "zero"}) {
    auto start = std::chrono::steady_clock::now();
    std::string detail;
    EXPECT_EQ(replaceError(folder / name, kNew, &detail), 75) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
    EXPECT_NE(detail.find("non \x8A un file normale"), std::string::npos) << detail;
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "folder", "zero"}));
}

// A write beyond the file size limit (as with `ulimit -f`): error 61, the old file whole, no
// temporary file, on both paths.
TEST(FileReplacement, FailedWriteKeepsTheOldBytes) {
  Folder folder;
  const std::string file = folder / "zovuvad3.cfg";
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGXFSZ, &ignore, &previous);
  rlimit limit{}, saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  for (bool hardLinked : {false, true}) {
    writeFile(file, kOld, 0644);
    fs::remove(folder / "link");
    if (hardLinked) {
      ASSERT_EQ(::link(file.c_str(), (folder / "link").c_str()), 0);
    }
    limit = saved;
    limit.rlim_cur = kOld.size();  // the new content is longer
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::string detail;
    const int error = replaceError(file, kNew, &detail);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(error, 61) << hardLinked;
    EXPECT_EQ(detail, "zovuvad3.cfg: file troppo grande");
    EXPECT_EQ(contentOf(file), kOld) << hardLinked;
    EXPECT_EQ(folder.names().size(), hardLinked ? 2u : 1u) << hardLinked;
  }
  ::sigaction(SIGXFSZ, &previous, nullptr);
}

// A signal that comes in the middle of a save is held until the file is complete: a child
// saving without pause is ended by a timer at a random moment, many times; no temporary file
// is ever left and the file always holds one whole content.
TEST(FileReplacement, SignalInTheMiddleLeavesNoTemporaryFile) {
  Folder folder;
  const std::string file = folder / "zovuvad3.cfg";
  writeFile(file, kOld);
  for (int round = 0; round < 20; ++round) {
    pid_t child = ::fork();
    if (child == 0) {
      itimerval timer{};
      timer.it_value.tv_usec = 2000 + 1000 * (round % 7);
      ::setitimer(ITIMER_REAL, &timer, nullptr);  // SIGALRM's default action ends the child
      for (int i = 0;; ++i) replaceError(file, i % 2 ? kOld : kNew);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) << status;
    ASSERT_EQ(folder.names(), std::vector<std::string>{"zovuvad3.cfg"}) << "round " << round;
    const std::string content = contentOf(file);
    ASSERT_TRUE(content == kOld || content == kNew) << content;
  }
}

// Earlier leftovers, whatever their names, take no name from a new save.
TEST(FileReplacement, LongestNameAndLeftoversDoNotMatter) {
  Folder folder;
  const std::string longest(255, 'z');
  writeFile(folder / ".dovivod2-000000", "left");
  writeFile(folder / (longest.substr(0, 251) + ".tmp"), "left");
  ASSERT_EQ(replaceError(folder / longest, kOld), 0);
  ASSERT_EQ(replaceError(folder / longest, kNew), 0);
  EXPECT_EQ(contentOf(folder / longest), kNew);
  EXPECT_EQ(folder.names().size(), 3u);
}

// Opening never blocks or reads endlessly: FIFOs, devices and folders are refused with 75.
TEST(PosixFileSystem, OpenRefusesFilesThatAreNotRegularAtOnce) {
  Folder folder;
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0666), 0);
  ASSERT_EQ(::symlink("/dev/zero", (folder / "zero").c_str()), 0);
  fs::create_directory(folder / "folder");
  PosixFileSystem files(folder.folder().string());
  for (const char* name : {"fifo", "zero", "folder"}) {
    for (OpenMode mode : {OpenMode::Read, OpenMode::Write}) {
      auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(raisedNumber([&] { files.open(name, mode); }), 75) << name;
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
    }
  }
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"fifo", "folder", "zero"}));
}

}  // namespace
