#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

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

// Files by path. Relative paths are taken from the current directory (in the simulation,
// from its own temporary directory). Every failure raises RunError.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<File> open(const std::string& path, OpenMode mode) = 0;
  // Replaces `to` by `from` in one step.
  virtual void rename(const std::string& from, const std::string& to) = 0;
  // Removes a file; a missing one is no error.
  virtual void remove(const std::string& path) = 0;
  // Flushes the directory holding `path`, so that a rename in it survives a crash.
  virtual void syncDirectoryOf(const std::string& path) = 0;
};
