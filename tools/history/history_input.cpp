/*
 * Opens the answer history once and streams its rows to a callback, leaving out those rowFault
 * objects to. The constructor settles whether the file exists and is regular, and read rewinds
 * that same descriptor on each call. The first read to finish stores its byte count in length_;
 * later ones stop at that count and give no warnings.
 */
#include "tools/history/history_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/line_editor.h"
#include "files/band_column.h"
#include "files/callsign_file.h"
#include "platform/run_error.h"
#include "text/number_from_text.h"

std::optional<std::string> rowFault(const HistoryRow& row) {
  // Converted only for the error it may raise, as "1E400" does; the value is dropped.
  try {
    numberFromText(row.maxErrors);
  } catch (const RunError&) {
    return "maxerr is no number the trainer reads";
  }
  if (row.errors < 0 || row.errors > INT16_MAX) return "errors out of range";
  if (row.sent.size() > CallsignFile::kCallsignBytes) return "sent longer than a callsign";
  if (row.typed.size() > LineEditor::kMaxLength) return "typed longer than an answer";
  return std::nullopt;
}

HistoryInput::HistoryInput(const std::string& path) : path_(path) {
  do {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) {
    if (errno == ENOENT) return;
    throw HistoryInputError("cannot read " + path + ": " + std::strerror(errno));
  }
  struct stat info {};
  // Asked of the open descriptor, not the path, so the answer concerns the very file that will be
  // read. A throwing constructor gets no destructor call, hence the close by hand.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw HistoryInputError("the history file " + path + " is not a regular file");
  }
}

HistoryInput::~HistoryInput() {
  if (fd_ >= 0) ::close(fd_);
}

void HistoryInput::read(const Warn& warn, const OnRow& onRow) {
  if (fd_ < 0) return;
  if (::lseek(fd_, 0, SEEK_SET) != 0)
    throw HistoryInputError("cannot read " + path_ + ": " + std::strerror(errno));
  const bool again = length_.has_value();
  std::uint64_t taken = 0;
  HistoryReader reader(
      [&](char* buffer, std::size_t size) -> std::size_t {
        // With 100 bytes stored and 90 taken, a request for 64 is cut to 10 and the next to 0,
        // which reads as the end of the file. taken cannot pass length_, so the subtraction does
        // not wrap.
        if (again) size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *length_ - taken));
        if (size == 0) return 0;
        for (;;) {
          const ssize_t got = ::read(fd_, buffer, size);
          if (got < 0 && errno == EINTR) continue;
          if (got < 0)
            throw HistoryInputError("cannot read " + path_ + ": " + std::strerror(errno));
          taken += static_cast<std::uint64_t>(got);
          return static_cast<std::size_t>(got);
        }
      },
      [&](const std::string& warning) {
        if (!again) warn(warning);
      });
  HistoryRow row;
  while (reader.next(row)) {
    if (std::optional<std::string> fault = rowFault(row)) {
      if (!again) warn("line " + std::to_string(reader.line()) + ": " + *fault + "; skipped");
      continue;
    }
    // A band column whose fades do not read still counts, without them.
    if (row.band && !again) {
      if (std::optional<std::string> fault = characterGainsIn(*row.band, row.sent.size()).fault)
        warn("line " + std::to_string(reader.line()) + ": " + *fault + "; not counted by fade");
    }
    onRow(row);
  }
  // Set only after the last row: if a read throws before any has finished, the next one still
  // warns and measures.
  if (!again) length_ = taken;
}
