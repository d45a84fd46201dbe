#include "tools/mkped/mkped_files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Closes a descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close (a full disk on some file systems) is seen.
  int close() {
    int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

std::string directoryOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void failOutput(const std::string& path, const char* doing, int err) {
  throw OutputError("cannot " + std::string(doing) + " " + path + ": " + std::strerror(err));
}

// Holds back the signals that end a program from the keyboard or the session while the
// temporary file exists, so that an interrupt cannot leave it behind; they arrive after.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
    ::sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;
  ~HeldSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

mode_t newFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void writeAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) failOutput(name, "write", errno);
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

namespace {

// The path with every symbolic link at its end followed. Raises OutputError for a loop.
std::string followLinks(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::vector<char> target(PATH_MAX + 1);
    ssize_t n = ::readlink(current.c_str(), target.data(), target.size() - 1);
    if (n < 0) failOutput(path, "follow the link", errno);
    std::string next(target.data(), static_cast<std::size_t>(n));
    current = next[0] == '/' ? next : directoryOf(current) + "/" + next;
  }
  failOutput(path, "follow the link", ELOOP);
}

}  // namespace

void replaceFile(const std::string& path, std::string_view bytes) {
  // Through a link to the file it names; anything but a regular file (a device, a FIFO, a
  // folder, a link to nothing) is left alone.
  const std::string target = followLinks(path);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (!S_ISREG(info.st_mode)) {
      throw OutputError("will not replace " + path + ": not a regular file");
    }
  } else if (target != path) {
    throw OutputError("will not write " + path + ": a symbolic link to nothing (" + target + ")");
  }
  const std::string directory = directoryOf(target);
  std::string temporary = directory + "/." + baseOf(target) + ".XXXXXX";
  HeldSignals held;
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) failOutput(path, "create a temporary file for", errno);
  Descriptor file(fd);
  try {
    if (::fchmod(file.get(), newFileMode()) != 0) failOutput(temporary, "set the mode of", errno);
    writeAll(file.get(), bytes, temporary);
    if (::fsync(file.get()) != 0) failOutput(temporary, "flush", errno);
    if (file.close() != 0) failOutput(temporary, "close", errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) failOutput(path, "replace", errno);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
  // The rename is done; flushing the folder only makes it survive a crash.
  int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool sameFile(int fd, const std::string& path) {
  struct stat first {
  }, second{};
  return ::fstat(fd, &first) == 0 && ::stat(path.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
