#pragma once

#include <stdexcept>
#include <string>

#include "platform/answer_history.h"

// The answer history as a file shared by every trainer of the user: opened for appending,
// each row one write on an O_APPEND descriptor under an exclusive flock, so rows of trainers
// running at once never interleave. A new (empty) file gets the format line and the header
// first. Rows follow the header their preamble ends with: where the file's last header is
// another (a session with other columns wrote last), that header is written again first,
// so that readers, which go by the last header, read every row.
class HistoryFile : public AnswerHistory {
 public:
  // Raised by the constructor with a message naming the file and the reason.
  struct OpenFailed : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  // Opens `path` for appending, creating it and its missing folders, and writes `preamble`
  // when the file is empty.
  HistoryFile(const std::string& path, std::string preamble);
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
  // Reads what was added to the file since last time, up to `size`, for its last header.
  void followHeaders(std::int64_t size);

  std::string path_;
  int fd_ = -1;
  int readFd_ = -1;
  std::int64_t scanned_ = 0;  // bytes of whole lines read for headers
  std::string lastHeader_;    // the last header line of the file, without its end
  std::string failure_;
};
