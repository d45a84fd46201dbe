#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "exercise/attempt.h"
#include "platform/answer_history.h"
#include "platform/system_clock.h"

// Turns the exercise's answers into rows of the answer history. A row the history cannot
// take at once (held by another program) is kept and written with the next; after a failed
// write it records nothing more and keeps the reason for the report after the exercise.
class HistoryRecorder : public AttemptObserver {
 public:
  // `options` names the opt-in options in force ("-" for none), for every row.
  HistoryRecorder(AnswerHistory& history, long processId, std::string options)
      : history_(history), processId_(processId), options_(std::move(options)) {}

  // Under band conditions: what the sending answered met in the band, for each row's band
  // column. The rows of such a session go under a header that names the column, and the
  // header of the file comes again after them, so that rows written by a trainer without
  // the band (another at the same time, or a later one) still read by the file's own header.
  // A fist's sending adds the ratio it drew to the column («ratio=3.21»), with or without
  // the band.
  void setSendingMet(std::function<std::string()> sendingMet) {
    sendingMet_ = std::move(sendingMet);
  }

  // The attempt cycle begins: a new session on the list at `callsignPath`.
  void cycleStarts(std::string_view callsignPath, std::string_view maxErrorsText) override;
  // Takes the wall-clock time of the Enter, for the row's time.
  void answerEntered(const Attempt& attempt) override;
  // Writes the answer's row (or keeps it, when the history is held).
  void answerMarked(const Attempt& attempt) override;
  // Writes the rows still kept, giving the history up to `tries` more chances; true when
  // none is left. For the end of the program.
  bool writeKept(int tries);
  bool failed() const { return failed_; }
  // The rows kept and not written yet.
  int keptRows() const { return keptRows_; }

 private:
  AnswerHistory& history_;
  long processId_;
  std::string options_;
  std::function<std::string()> sendingMet_;
  bool bandColumn_ = false;  // the rows have a band column
  std::string session_;
  std::string list_;
  std::string maxErrors_;
  std::int64_t enterMillis_ = 0;  // of the answer being marked, UTC
  bool failed_ = false;
  std::string kept_;
  int keptRows_ = 0;
};
