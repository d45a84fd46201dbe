/*
 * Appends rows to a history file that several processes may write at once. The constructor makes
 * the folders, opens one descriptor for appending and one for reading, and sends the preamble
 * through writeLocked() with no rows; append() takes the same route with rows. Both hold the lock
 * across writeLocked(), because its size check, header scan and write must all see the same file.
 * The constructor reports failure by throwing, append() by returning false and storing the reason.
 */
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

// Reads errno, so call it before any other system call can change the value.
std::string reason() { return std::strerror(errno); }

// Creates every missing folder above `path`.
void makeParents(const std::string& path) {
  // The search starts at 1 to skip the root slash: "/a/b/h.tsv" makes "/a", then "/a/b", and
  // leaves the last part to open().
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
    // Zero counts as failure too, or the loop could spin without progress.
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

HistoryFile::HistoryFile(const std::string& path, std::string preamble) : path_(path) {
  if (path.empty()) throw OpenFailed("the history file name is empty");
  makeParents(path);
  fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw OpenFailed("cannot open the history file " + path + ": " + reason());
  struct stat info {};
  // Devices and pipes can be opened for writing, but their size would not tell whether a preamble
  // is needed.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw OpenFailed("the history file " + path + " is not a regular file");
  }
  // The first descriptor is write-only, so the header scan needs its own. Failure here is
  // tolerated: writeLocked() then appends without comparing headers.
  readFd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  Lock lock(fd_);
  if (!writeLocked(preamble, {})) {
    // Taken before close(), which may overwrite errno.
    std::string why = reason();
    ::close(fd_);
    fd_ = -1;
    throw OpenFailed("cannot write the history file " + path + ": " + why);
  }
}

HistoryFile::~HistoryFile() {
  if (fd_ >= 0) ::close(fd_);
  if (readFd_ >= 0) ::close(readFd_);
}

std::int64_t HistoryFile::utcMillisNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

bool HistoryFile::append(std::string_view preamble, std::string_view lines) {
  Lock lock(fd_);
  if (writeLocked(preamble, lines)) return true;
  // Runs while the lock is still held, so the unlock cannot replace errno first.
  failure_ = reason();
  return false;
}

namespace {

// The header line a preamble ends with (the line naming the columns), or empty.
std::string_view headerOf(std::string_view preamble) {
  if (preamble.empty() || preamble.back() != '\n') return {};
  preamble.remove_suffix(1);
  const std::size_t start = preamble.rfind('\n') + 1;  // npos + 1 is 0
  std::string_view line = preamble.substr(start);
  // "P\n" gives an empty result, which turns off the header comparison in writeLocked().
  return line.rfind("session\t", 0) == 0 ? line : std::string_view();
}

}  // namespace

void HistoryFile::followHeaders(std::int64_t size) {
  if (readFd_ < 0) return;
  std::string part;
  char buffer[65536];
  // `part` starts at file offset scanned_, so their sum is the next offset to read. With "ab\ncd"
  // read, scanned_ moves on by 3, "cd" stays in `part`, and the next read begins 2 bytes after
  // scanned_.
  while (scanned_ + static_cast<std::int64_t>(part.size()) < size) {
    const ssize_t got =
        ::pread(readFd_, buffer, sizeof buffer, scanned_ + static_cast<std::int64_t>(part.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    part.append(buffer, static_cast<std::size_t>(got));
    // Whole lines only; a line being written is read again next time.
    std::size_t start = 0;
    for (std::size_t end = part.find('\n'); end != std::string::npos;
         end = part.find('\n', start)) {
      if (part.compare(start, 8, "session\t") == 0) lastHeader_ = part.substr(start, end - start);
      start = end + 1;
    }
    scanned_ += static_cast<std::int64_t>(start);
    part.erase(0, start);
  }
}

bool HistoryFile::writeLocked(std::string_view preamble, std::string_view lines) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return false;
  const std::string_view header = headerOf(preamble);
  if (info.st_size > 0) {
    // The constructor's call ends here for a file with content; a differing header waits until
    // there is a row to go under it.
    if (lines.empty()) return true;
    followHeaders(info.st_size);
    // lastHeader_ is not updated here: the next scan finds the header just written, as it would
    // one from another process.
    if (!header.empty() && readFd_ >= 0 && lastHeader_ != header)
      return writeAll(fd_, std::string(header) + "\n" + std::string(lines));
    return writeAll(fd_, lines);
  }
  // The first writer of the file puts the preamble in the same write as its row.
  return writeAll(fd_, std::string(preamble) + std::string(lines));
}
