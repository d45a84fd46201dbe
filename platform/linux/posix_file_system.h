#pragma once

#include <string>

#include "platform/file_system.h"

// Files through POSIX calls. EINTR is retried here and never seen above; every other failure
// becomes RunError through fileError, with a line that names the file and the reason. Relative
// paths are taken from `root` when it is given (the simulation's temporary directory), otherwise
// from the current directory.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string root = {});
  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  void replace(const std::string& path, std::string_view bytes) override;
  std::unique_ptr<FileLock> lock(const std::string& path) override;
  void remove(const std::string& path) override;

  // The path the operating system is given for `path`.
  std::string resolve(const std::string& path) const;

 private:
  std::string root_;
};
