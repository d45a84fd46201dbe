#include "platform/linux/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/linux/file_errors.h"
#include "platform/linux/path_folder.h"
#include "platform/linux/terminating_signals.h"

namespace {

// Closes a descriptor on every way out, unless it was closed on purpose.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // 0, or the errno of a failing close (a full disk on some file systems).
  int close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
  }

 private:
  int fd_;
};

class Failure {
 public:
  explicit Failure(const std::string& shownName) : shownName_(shownName) {}
  [[noreturn]] void raise(int err, bool directoryMissing = false) const {
    throw fileError(err, shownName_, directoryMissing);
  }

 private:
  const std::string& shownName_;
};

// The path with every symbolic link at its end followed, whether the last target exists or
// not; 0 or the errno (ELOOP for a loop).
int followLinks(std::string& path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return 0;
    std::vector<char> target(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX) +
                             1);
    ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= target.size()) return ENAMETOOLONG;
    std::string next(target.data(), static_cast<std::size_t>(n));
    path = next[0] == '/' ? next : folderOf(path) + "/" + next;
  }
  return ELOOP;
}

// 0 or the errno.
int writeAllAt(int fd, std::string_view bytes, off_t position) {
  while (!bytes.empty()) {
    ssize_t done = ::pwrite(fd, bytes.data(), bytes.size(), position);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(done));
    position += done;
  }
  return 0;
}

int syncRetrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void rewriteInPlace(const std::string& path, std::string_view bytes, const Failure& failure) {
  int fd;
  bool readable = true;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0 && errno == EACCES) {
    // A file the user may write but not read (mode 0200): no old bytes to put back.
    readable = false;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
  }
  if (fd < 0) failure.raise(errno);
  Descriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0) failure.raise(errno);
  const auto oldLength = static_cast<std::size_t>(info.st_size);

  // What the new content will cover, to put back if the write fails half-way.
  std::string old(readable ? std::min(oldLength, bytes.size()) : 0, '\0');
  std::size_t got = 0;
  while (got < old.size()) {
    ssize_t n = ::pread(fd, old.data() + got, old.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure.raise(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  old.resize(got);

  if (int err = writeAllAt(fd, bytes, 0)) {
    writeAllAt(fd, old, 0);
    if (bytes.size() > oldLength) {
      [[maybe_unused]] int ignored = ::ftruncate(fd, static_cast<off_t>(oldLength));
    }
    syncRetrying(fd);
    failure.raise(err);
  }
  if (oldLength > bytes.size() && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
    failure.raise(errno);
  if (int err = syncRetrying(fd)) failure.raise(err);
  if (int err = file.close()) failure.raise(err);
}

}  // namespace

void replaceFileContent(const std::string& path, std::string_view bytes,
                        const std::string& shownName) {
  const Failure failure(shownName);
  HeldSignals held;  // the temporary file never outlives an interrupted save

  std::string target = path;
  if (int err = followLinks(target)) failure.raise(err);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) failure.raise(errno);
  if (!exists && !folderExists(target)) failure.raise(ENOENT, true);
  if (exists) {
    if (!S_ISREG(info.st_mode)) throw notARegularFileError(shownName);
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) failure.raise(errno);
    // A rename would give the other names the old content.
    if (info.st_nlink > 1) return rewriteInPlace(target, bytes, failure);
  }

  std::string temporary = folderOf(target) + "/" + kTemporaryPattern;
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    if (exists && (err == EACCES || err == EPERM)) return rewriteInPlace(target, bytes, failure);
    failure.raise(err);
  }
  Descriptor file(fd);
  auto giveUp = [&](int err) {
    ::unlink(temporary.c_str());
    failure.raise(err);
  };

  if (exists && (info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
      ::fchown(fd, info.st_uid, info.st_gid) != 0) {
    // Only the owner's own rename keeps the owner: write in place instead.
    ::unlink(temporary.c_str());
    return rewriteInPlace(target, bytes, failure);
  }
  // After fchown, which may clear the set-id bits.
  if (::fchmod(fd, exists ? info.st_mode & 07777 : newFileMode()) != 0) giveUp(errno);
  if (int err = writeAllAt(fd, bytes, 0)) {
    if (exists && (err == ENOSPC || err == EDQUOT)) {
      // No room for a second copy; the old one's blocks may still hold the new content.
      ::unlink(temporary.c_str());
      return rewriteInPlace(target, bytes, failure);
    }
    giveUp(err);
  }
  if (int err = syncRetrying(fd)) giveUp(err);
  if (int err = file.close()) giveUp(err);
  if (::rename(temporary.c_str(), target.c_str()) != 0) giveUp(errno);

  // The rename is done; flushing the folder only makes it survive a crash.
  int directory = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    syncRetrying(directory);
    ::close(directory);
  }
}
