#pragma once

#include <string>

#include "platform/file_system.h"

// Files through POSIX calls. EINTR is retried here and never seen above; every other failure
// becomes RunError through fileErrorNumber. Relative paths are taken from `root` when it is
// given (the simulation's temporary directory), otherwise from the current directory.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root = {});
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  void rename(const std::string& from, const std::string& to) override;
  void remove(const std::string& path) override;
  void syncDirectoryOf(const std::string& path) override;

  // The path the operating system is given for `path`.
  std::string resolve(const std::string& path) const;

 private:
  std::string root_;
};
