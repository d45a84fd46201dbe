#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/posix_file_system.h"

// Real files in a temporary directory of their own (removed with the object), with faults
// injected on demand: a chosen operation on a chosen path fails with a chosen error number,
// and every hit is counted. Paths in the fault table are as the program names them.
class SimFileSystem : public FileSystem {
 public:
  enum class Operation { Open, Read, Write, Length, Sync, Close, Replace };

  SimFileSystem();
  ~SimFileSystem() override;
  SimFileSystem(const SimFileSystem&) = delete;
  SimFileSystem& operator=(const SimFileSystem&) = delete;

  std::unique_ptr<File> open(const std::string& path, OpenMode mode) override;
  // The real replacement in the directory; a Replace fault fails it before it starts.
  void replace(const std::string& path, std::string_view bytes) override;
  // The real lock of the file in the directory.
  std::unique_ptr<FileLock> lock(const std::string& path) override;
  void remove(const std::string& path) override;

  // Makes `operation` on `path` raise RunError(errorNumber) from now on. For Write,
  // `afterBytes` lets that many bytes through first (a disk that fills up mid-write).
  void failOn(Operation operation, const std::string& path, int errorNumber,
              std::size_t afterBytes = 0);
  void clearFaults() { faults_.clear(); }
  int hits(Operation operation, const std::string& path) const;

  // Direct access for fixtures and assertions, outside the program's view.
  std::string directory() const { return root_; }
  std::string realPath(const std::string& path) const { return posix_.resolve(path); }
  void writeBytes(const std::string& path, const std::string& bytes);
  bool exists(const std::string& path) const;
  std::string readBytes(const std::string& path) const;
  // The names of the files in the directory, sorted.
  std::vector<std::string> listing() const;
  // Every successful open, as (path, mode), in order.
  const std::vector<std::pair<std::string, OpenMode>>& opens() const { return opens_; }

 private:
  friend class FaultyFile;
  struct Fault {
    int errorNumber;
    std::size_t afterBytes;
  };
  // Raises the fault set for (operation, path), if any, and counts the hit.
  void maybeFail(Operation operation, const std::string& path, std::size_t bytesSoFar = 0);

  std::string root_;
  PosixFileSystem posix_;
  std::map<std::pair<Operation, std::string>, Fault> faults_;
  std::map<std::pair<Operation, std::string>, int> hits_;
  std::vector<std::pair<std::string, OpenMode>> opens_;
};
