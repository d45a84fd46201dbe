#include "platform/linux/history_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

std::string reason() { return std::strerror(errno); }

// Creates every missing folder above `path`.
void makeParents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    std::string folder = path.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw HistoryFile::OpenFailed("cannot create the folder " + folder + ": " + reason());
  }
}

// One write of every byte; a short write goes on where it stopped.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  return true;
}

// The lock of the history, waited for at most `seconds`: rows are short writes, so a
// trainer holds it for microseconds; a longer holder is another program.
class Lock {
 public:
  Lock(int fd, double seconds) : fd_(fd) {
    const double giveUpAt = secondsNow() + seconds;
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if ((errno != EWOULDBLOCK && errno != EINTR) || secondsNow() >= giveUpAt) return;
      const timespec pause{0, 2'000'000};
      ::nanosleep(&pause, nullptr);
    }
  }
  ~Lock() {
    if (held_) ::flock(fd_, LOCK_UN);
  }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  bool held() const { return held_; }

 private:
  static double secondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  int fd_;
  bool held_ = false;
};

// At the start, before the terminal is taken, a holder is waited for a little longer.
constexpr double kOpeningWait = 2.0;
// At an answer, the keyboard waits meanwhile.
constexpr double kAnswerWait = 0.05;

}  // namespace

std::string HistoryFile::defaultPath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && data[0] == '/') {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
      const passwd* user = ::getpwuid(::getuid());
      home = user ? user->pw_dir : "";
    }
    base = std::string(home) + "/.local/share";
  }
  return base + "/dovivod2/history.tsv";
}

HistoryFile::HistoryFile(const std::string& path, std::string preamble) : path_(path) {
  if (path.empty()) throw OpenFailed("the history file name is empty");
  makeParents(path);
  if (openFile(false)) {
    auto refuse = [&](const std::string& why) {
      ::close(fd_);
      fd_ = -1;
      throw OpenFailed(why);
    };
    Lock lock(fd_, kOpeningWait);
    if (readable_ && !beginsWith(preamble, lock.held())) {
      const std::string firstLine = preamble.substr(0, preamble.find('\n'));
      refuse("the file " + path + " is not an answer history of this trainer (it does not " +
             "begin with \"" + firstLine + "\" and its column names); no rows are added to it");
    }
    // Without the lock, the first row writes the preamble.
    if (lock.held() && !writeLocked(preamble, {})) {
      refuse("cannot write the history file " + path + ": " + reason());
    }
    return;
  }
  if (errno != ENOENT) throw OpenFailed("cannot open the history file " + path + ": " + reason());
  // A new file is made with the first row: a start refused before it leaves none. Whether
  // one can be made in its folder is tried now, under a name of its own (another trainer may
  // be making the file itself), so that a refusal is said before the exercise.
  std::string probe = path + ".probe-XXXXXX";
  const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
  if (fd < 0) throw OpenFailed("cannot open the history file " + path + ": " + reason());
  ::close(fd);
  ::unlink(probe.c_str());
}

bool HistoryFile::openFile(bool create) {
  // Read too, for its first lines and its last byte (a file the user may only write to is
  // appended to unseen). Without O_NONBLOCK a FIFO would block the open.
  const int flags = O_APPEND | O_CLOEXEC | O_NONBLOCK | (create ? O_CREAT : 0);
  readable_ = true;
  fd_ = ::open(path_.c_str(), O_RDWR | flags, 0644);
  if (fd_ < 0 && errno == EACCES) {
    fd_ = ::open(path_.c_str(), O_WRONLY | flags, 0644);
    readable_ = false;
  }
  if (fd_ < 0 && errno == ENXIO)
    throw OpenFailed("the history file " + path_ + " is not a regular file");
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw OpenFailed("the history file " + path_ + " is not a regular file");
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  return true;
}

bool HistoryFile::beginsWith(std::string_view preamble, bool whole) {
  // Room for a CR before each line end.
  std::string start(preamble.size() * 2, '\0');
  std::size_t got = 0;
  while (got < start.size()) {
    ssize_t n = ::pread(fd_, start.data() + got, start.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  start.resize(got);
  if (start.empty()) return true;
  std::size_t at = 0;
  while (!preamble.empty()) {
    const std::size_t end = preamble.find('\n');
    const std::string_view line = preamble.substr(0, end);
    preamble.remove_prefix(end == std::string_view::npos ? preamble.size() : end + 1);
    std::string_view rest = std::string_view(start).substr(at);
    if (rest.size() < line.size() + 1) {
      // A file cut within the first lines: a first writer's, unless the lock shows it torn.
      return !whole && std::string_view(line).substr(0, rest.size()) == rest.substr(0, line.size());
    }
    if (rest.substr(0, line.size()) != line) return false;
    at += line.size();
    if (start[at] == '\r') ++at;
    if (at >= start.size()) return !whole;
    if (start[at] != '\n') return false;
    ++at;
  }
  return true;
}

HistoryFile::~HistoryFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t HistoryFile::utcMillisNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

HistoryFile::Outcome HistoryFile::append(std::string_view preamble, std::string_view lines) {
  if (fd_ < 0) {
    try {
      if (!openFile(true)) {
        failure_ = reason();
        return Outcome::kFailed;
      }
    } catch (const OpenFailed&) {
      failure_ = "it is not a regular file";
      return Outcome::kFailed;
    }
  }
  Lock lock(fd_, kAnswerWait);
  if (!lock.held()) {
    failure_ = "the file is locked by another program";
    return Outcome::kBusy;
  }
  if (writeLocked(preamble, lines)) return Outcome::kWritten;
  failure_ = reason();
  return Outcome::kFailed;
}

bool HistoryFile::writeLocked(std::string_view preamble, std::string_view lines) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  if (info.st_size > 0) {
    if (lines.empty()) return true;
    // A row cut short (a full disk) is left alone: the next starts on a line of its own.
    char last = '\n';
    if (readable_ && ::pread(fd_, &last, 1, info.st_size - 1) == 1 && last != '\n')
      return writeAll(fd_, "\n" + std::string(lines));
    return writeAll(fd_, lines);
  }
  // The first writer of the file puts the preamble in the same write as its row.
  return writeAll(fd_, std::string(preamble) + std::string(lines));
}
