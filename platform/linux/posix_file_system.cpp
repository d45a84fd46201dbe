/*
 * Opens, reads, writes, locks and deletes files through Linux system calls, with relative paths
 * taken from a root folder. Each operation resolves the path first, while errors carry the name
 * the program gave, not the resolved one. An opened file or a held lock is an object owning one
 * descriptor, so destroying the object closes the file or frees the lock. Calls interrupted by a
 * signal are tried again, except close().
 */
#include "platform/linux/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/linux/file_errors.h"
#include "platform/linux/file_replacement.h"
#include "platform/linux/path_folder.h"
#include "platform/run_error.h"

namespace {

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Reads at an absolute position with pread, so the offset that read() and write() move stays
  // where it is. Loops over short reads: a count below the span's size means the end of the file
  // was reached.
  std::size_t readAt(std::uint64_t position, std::span<std::uint8_t> into) override {
    std::size_t done = 0;
    while (done < into.size()) {
      ssize_t got =
          ::pread(fd_, into.data() + done, into.size() - done, static_cast<off_t>(position + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) raiseErrno(errno);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  std::size_t read(std::span<std::uint8_t> into) override {
    std::size_t done = 0;
    while (done < into.size()) {
      ssize_t got = ::read(fd_, into.data() + done, into.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) raiseErrno(errno);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  // The kernel may take only part of the bytes, so the rest is offered again. After an error, what
  // was already written stays in the file.
  void write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) raiseErrno(errno);
      done += static_cast<std::size_t>(put);
    }
  }

  std::uint64_t length() override {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) raiseErrno(errno);
    return static_cast<std::uint64_t>(info.st_size);
  }

  void sync() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) raiseErrno(errno);
    }
  }

  // Reports a failed close, which the destructor ignores. fd_ becomes -1 first, so a second call
  // or the destructor can't close a number the system may have given to another file.
  void close() override {
    if (fd_ < 0) return;
    int fd = fd_;
    fd_ = -1;
    // After close() the descriptor is gone whatever it reports, so EINTR is not retried.
    if (::close(fd) != 0 && errno != EINTR) raiseErrno(errno);
  }

 private:
  [[noreturn]] void raiseErrno(int err) const { throw fileError(err, name_); }

  int fd_;
  std::string name_;  // as the program named it, for the messages
};

class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;
  ~PosixFileLock() override { ::close(fd_); }  // the lock goes with the descriptor

 private:
  int fd_;
};

// Monotonic, so setting the system's date doesn't stretch or cut a wait.
double secondsNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Another holder is a program saving a line, done within milliseconds; one that holds the
// lock longer is no trainer, and is not waited for.
constexpr double kLockWaitSeconds = 2.0;

}  // namespace

PosixFileSystem::PosixFileSystem(std::string root) : root_(std::move(root)) {}

// With root "/data", "a.txt" becomes "/data/a.txt"; "/tmp/a.txt" stays as it is, and so does every
// path when the root is empty.
std::string PosixFileSystem::resolve(const std::string& path) const {
  if (root_.empty() || (!path.empty() && path[0] == '/')) return path;
  return root_ + "/" + path;
}

std::unique_ptr<File> PosixFileSystem::open(const std::string& path, OpenMode mode) {
  if (path.empty()) throw RunError(52);
  std::string real = resolve(path);
  // Without O_NONBLOCK a FIFO would block the open until a writer (or reader) comes.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::Read:
      flags |= O_RDONLY;
      break;
    case OpenMode::Write:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::CreateNew:
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
  }
  if (mode != OpenMode::Read) {
    // Emptying a device or opening a FIFO for writing is refused before it is tried.
    struct stat info {};
    if (::stat(real.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
      if (mode == OpenMode::CreateNew) throw fileError(EEXIST, path);
      throw notARegularFileError(path);
    }
  }
  int fd;
  do {
    fd = ::open(real.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    int err = errno;
    // ENOENT can mean a missing file or a missing folder; the last argument tells them apart.
    throw fileError(err, path, err == ENOENT && !folderExists(real));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    int err = errno;
    ::close(fd);
    throw fileError(err, path);
  }
  // Checked on the descriptor itself: reading skipped the check above, and the path may have
  // changed since.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    throw notARegularFileError(path);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixFile>(fd, path);
}

void PosixFileSystem::replace(const std::string& path, std::string_view bytes) {
  if (path.empty()) throw RunError(52);
  replaceFileContent(resolve(path), bytes, path);
}

// Returns null when the lock can't be had: no name, no regular file to open, an flock error, or
// time run out. Callers must expect it.
std::unique_ptr<FileLock> PosixFileSystem::lock(const std::string& path) {
  if (path.empty()) return nullptr;
  const std::string real = resolve(path);
  const double giveUpAt = secondsNow() + kLockWaitSeconds;
  for (;;) {
    int fd;
    do {
      fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return nullptr;
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    // Tries every 5 ms without blocking, so that the deadline, shared by all rounds of the outer
    // loop, is still noticed.
    for (;;) {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) break;
      if (errno != EWOULDBLOCK && errno != EINTR) {
        ::close(fd);
        return nullptr;
      }
      if (secondsNow() >= giveUpAt) {
        ::close(fd);
        return nullptr;
      }
      const timespec pause{0, 5'000'000};
      ::nanosleep(&pause, nullptr);
    }
    // The holder may have renamed a new file over the one locked here: lock that one.
    struct stat now {};
    // Same device and inode means the path still names the locked file. Otherwise the lock guards
    // a replaced file, and the outer loop opens the path again.
    if (::stat(real.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino)
      return std::make_unique<PosixFileLock>(fd);
    ::close(fd);
    if (secondsNow() >= giveUpAt) return nullptr;
  }
}

// A file already missing counts as removed.
void PosixFileSystem::remove(const std::string& path) {
  if (::unlink(resolve(path).c_str()) != 0 && errno != ENOENT) throw fileError(errno, path);
}
