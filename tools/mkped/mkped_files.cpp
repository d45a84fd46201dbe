#include "tools/mkped/mkped_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "tools/mkped/input_error.h"

namespace {

std::string inputName(const std::string& path) { return path == "-" ? "<stdin>" : path; }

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

std::string readAll(int fd, const std::string& name) {
  std::string content;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw InputError({name, 0}, std::string("cannot read: ") + std::strerror(errno));
    if (got == 0) return content;
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
}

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

std::string readInput(const std::string& path, int standardInput) {
  const std::string name = inputName(path);
  if (path == "-") return readAll(standardInput, name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw InputError({name, 0}, std::string("cannot open: ") + std::strerror(errno));
  Descriptor file(fd);
  return readAll(file.get(), name);
}

void writeAll(int fd, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    ssize_t done = ::write(fd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) failOutput(name, "write", errno);
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

void replaceFile(const std::string& path, std::string_view bytes) {
  const std::string directory = directoryOf(path);
  std::string temporary = directory + "/." + baseOf(path) + ".XXXXXX";
  HeldSignals held;
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) failOutput(path, "create a temporary file for", errno);
  Descriptor file(fd);
  try {
    if (::fchmod(file.get(), newFileMode()) != 0) failOutput(temporary, "set the mode of", errno);
    writeAll(file.get(), bytes, temporary);
    if (::fsync(file.get()) != 0) failOutput(temporary, "flush", errno);
    if (file.close() != 0) failOutput(temporary, "close", errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) failOutput(path, "replace", errno);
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

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
