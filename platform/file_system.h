#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

enum class OpenMode {
  Read,       // reading only; a missing file is error 53
  Write,      // writing only; a missing file is created, an existing one emptied
  CreateNew,  // writing only; the file must not exist yet (for temporary files)
};

// An open file. Every failure raises RunError with the trainer's file error numbers.
// Owns its descriptor: closed by close() or at the latest by the destructor.
class File {
 public:
  virtual ~File() = default;
  // Reads up to into.size() bytes from the byte position; fewer at the end of the file.
  virtual std::size_t readAt(std::uint64_t position, std::span<std::uint8_t> into) = 0;
  // Reads on from the current position; fewer bytes (0 at the end) when the file ends.
  virtual std::size_t read(std::span<std::uint8_t> into) = 0;
  // Writes every byte or raises (61 for a full disk).
  virtual void write(std::span<const std::uint8_t> bytes) = 0;
  virtual std::uint64_t length() = 0;
  // Flushes what was written to the disk.
  virtual void sync() = 0;
  virtual void close() = 0;
};

// An exclusive lock on a file, shared by every program of the user that takes it through
// FileSystem::lock; released when destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// Files by path. Relative paths are taken from the current directory (in the simulation,
// from its own temporary directory). Every failure raises RunError.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a regular file. A folder, a FIFO or a device is refused with 75 without waiting
  // for it (a FIFO without a writer would block the open), and never read.
  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  // Replaces the whole content of the file at `path` by `bytes` in one step, creating a
  // missing file. A symbolic link is written through; the file keeps its mode, owner and
  // hard links; a read-only file or one that is not a regular file is refused and kept. On a
  // failure the file is left as it was and nothing else remains. See replaceFileContent.
  virtual void replace(const std::string& path, std::string_view bytes) = 0;
  // Takes the exclusive lock of the file at `path` (through a symbolic link), so that a
  // read, a change and a replace of it are not mixed with another program's. The lock stays
  // with the file that is at `path` when it is had: a file renamed over the old one while
  // waiting is locked anew. Waits for another holder at most about two seconds, then goes on
  // without: null then, and when there is no file to lock (missing, unreadable, not a
  // regular file: the reading that follows says why). Never raises.
  virtual std::unique_ptr<FileLock> lock(const std::string& path) = 0;
  // Removes a file; a missing one is no error.
  virtual void remove(const std::string& path) = 0;
};
