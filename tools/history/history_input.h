#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "files/history_format.h"

// The answer history as its readers (the statistics and the practice files) take it: a
// regular file only, read as a stream, every row checked before it is counted.

// A history that cannot be read; what() is the whole message.
class HistoryInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a row cannot be counted with the trainer's arithmetic, or nothing: a maxerr beyond the
// numbers it reads, an errors count outside its 16-bit totals, a callsign longer than a slot
// of the callsign file, an answer longer than its answer line.
std::optional<std::string> rowFault(const HistoryRow& row);

class HistoryInput {
 public:
  using Warn = std::function<void(const std::string&)>;
  using OnRow = std::function<void(const HistoryRow&)>;

  // Opens the history at `path` without waiting (a FIFO never blocks). No file there is no
  // error: missing() says so. Anything but a regular file (a folder, a FIFO, a device) is
  // refused with HistoryInputError, as the trainer refuses it.
  explicit HistoryInput(const std::string& path);
  ~HistoryInput();
  HistoryInput(const HistoryInput&) = delete;
  HistoryInput& operator=(const HistoryInput&) = delete;

  bool missing() const { return fd_ < 0; }
  // Reads the rows from the start, giving each countable one to `onRow`; each line skipped
  // (torn, too long, or a row with a fault) is said once through `warn`, and so is a row
  // given without the fades of its band column that do not read. A later read covers
  // the very bytes of the first, though the trainer may be appending meanwhile, and says
  // nothing: it sees the same rows. Raises HistoryInputError when the file cannot be read.
  void read(const Warn& warn, const OnRow& onRow);

 private:
  std::string path_;
  int fd_ = -1;
  std::optional<std::uint64_t> length_;  // the bytes the first read took
};
