#pragma once

#include <stdexcept>
#include <string>

#include "platform/answer_history.h"

// The answer history as a file shared by every trainer of the user: opened for appending,
// each row one write on an O_APPEND descriptor under an exclusive flock, so rows of trainers
// running at once never interleave. A new (empty) file gets the format line and the header
// first; a file that is not there yet is made with the first row.
class HistoryFile : public AnswerHistory {
 public:
  // Raised by the constructor with a message naming the file and the reason.
  struct OpenFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Opens `path` for appending, creating its missing folders; for a missing file, whether
  // one can be made in its folder is only tried, and the first append makes it.
  explicit HistoryFile(const std::string& path);
  ~HistoryFile() override;
  HistoryFile(const HistoryFile&) = delete;
  HistoryFile& operator=(const HistoryFile&) = delete;

  std::int64_t utcMillisNow() override;
  bool append(std::string_view preamble, std::string_view lines) override;
  // Why the last append failed.
  const std::string& failure() const { return failure_; }
  const std::string& path() const { return path_; }

  // $XDG_DATA_HOME/dovivod2/history.tsv, or ~/.local/share/dovivod2/history.tsv when the
  // variable is unset or empty (or not an absolute path, as the base directory rules say).
  static std::string defaultPath();

 private:
  // Writes the lines, with the preamble first when the file is empty; the lock is held.
  bool writeLocked(std::string_view preamble, std::string_view lines);
  // Opens the file when it exists (false with errno otherwise); raises OpenFailed for one
  // that is not a regular file.
  bool openExisting();

  std::string path_;
  int fd_ = -1;
  std::string failure_;
};
