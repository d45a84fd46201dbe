#pragma once

#include <cstdint>
#include <string_view>

// Where the trainer keeps its history of answers when asked to: an append-only file on
// Linux, a list of lines in the simulation. Main thread only.
class AnswerHistory {
 public:
  virtual ~AnswerHistory() = default;
  // The wall-clock time now, in milliseconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t utcMillisNow() = 0;
  // Appends whole lines as one write, so that writers sharing the history never interleave,
  // with `preamble` in front when the history is still empty; false when the write failed
  // (nothing more should be attempted then).
  virtual bool append(std::string_view preamble, std::string_view lines) = 0;
};
