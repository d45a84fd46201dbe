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

class Lock {
 public:
  explicit Lock(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~Lock() { ::flock(fd_, LOCK_UN); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

 private:
  int fd_;
};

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

HistoryFile::HistoryFile(const std::string& path) : path_(path) {
  if (path.empty()) throw OpenFailed("the history file name is empty");
  makeParents(path);
  if (openExisting()) return;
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

bool HistoryFile::openExisting() {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw OpenFailed("the history file " + path_ + " is not a regular file");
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

bool HistoryFile::append(std::string_view preamble, std::string_view lines) {
  if (fd_ < 0) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    struct stat info {};
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
      ::close(fd_);
      fd_ = -1;
      errno = EISDIR;
    }
    if (fd_ < 0) {
      failure_ = reason();
      return false;
    }
  }
  Lock lock(fd_);
  if (writeLocked(preamble, lines)) return true;
  failure_ = reason();
  return false;
}

bool HistoryFile::writeLocked(std::string_view preamble, std::string_view lines) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  if (info.st_size > 0) return lines.empty() || writeAll(fd_, lines);
  // The first writer of the file puts the preamble in the same write as its row.
  return writeAll(fd_, std::string(preamble) + std::string(lines));
}
