#pragma once

#include <stdexcept>
#include <string>

#include "platform/answer_history.h"

// The answer history as a file shared by every trainer of the user: opened for appending,
// each row one write on an O_APPEND descriptor under an exclusive flock, so rows of trainers
// running at once never interleave. A new (empty) file gets the format line and the header
// first; a file that begins otherwise (another format, another program's file) is refused,
// and after a torn last line (a disk that filled up) the next row starts on a line of its own.
// A file that is not there yet is made with the first row. The lock is waited for a moment
// only: a history held longer by another program is busy.
class HistoryFile : public AnswerHistory {
 public:
  // Raised by the constructor with a message naming the file and the reason.
  struct OpenFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Opens `path` for appending, creating its missing folders, and writes `preamble` when
  // the file is empty. A file that is not empty must begin with the lines of `preamble`
  // (each may end in CR LF); anything but a regular file is refused without waiting for it
  // (a FIFO). For a missing file, whether one can be made in its folder is only tried: the
  // first append makes it.
  HistoryFile(const std::string& path, std::string preamble);
  ~HistoryFile() override;
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  std::int64_t utcMillisNow() override;
  Outcome append(std::string_view preamble, std::string_view lines) override;
  // Why the last append failed or found the history busy.
  const std::string& failure() const { return failure_; }
  const std::string& path() const { return path_; }

  // $XDG_DATA_HOME/dovivod2/history.tsv, or ~/.local/share/dovivod2/history.tsv when the
  // variable is unset or empty (or not an absolute path, as the base directory rules say).
  static std::string defaultPath();

 private:
  // Writes the lines, with the preamble first when the file is empty; the lock is held.
  bool writeLocked(std::string_view preamble, std::string_view lines);
  // Whether the file is empty or begins with the lines of `preamble`; a file that is a
  // part of them counts only when `whole` (the lock is held, so no writer is half-way).
  bool beginsWith(std::string_view preamble, bool whole);
  // Opens the file, made when `create`; false with errno when it cannot be opened. Raises
  // OpenFailed for one that is not a regular file.
  bool openFile(bool create);

  std::string path_;
  int fd_ = -1;
  bool readable_ = true;
  std::string failure_;
};
