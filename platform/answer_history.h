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
  enum class Outcome {
    kWritten,
    // Another program held the history for more than a moment: nothing was written, and the
    // lines can be given again with the next.
    kBusy,
    // The write failed: nothing more should be attempted.
    kFailed,
  };
  // Appends whole lines as one write, so that writers sharing the history never interleave,
  // with `preamble` in front when the history is still empty. Never waits long: the
  // keyboard is read on the same thread.
  virtual Outcome append(std::string_view preamble, std::string_view lines) = 0;
};
