#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/answer_history.h"
#include "platform/system_clock.h"

// What the exercise knows of one typed answer when it is marked.
struct AnswerRecord {
  int attempt = 0;
  int rep = 1;
  std::string sent;
  std::string typed;
  int errors = 0;
  bool final = false;
  float dotTicks = 0;
  float cpm = 0;
  int tone = 0;
  std::optional<float> points;
  std::int64_t enterMillis = 0;  // wall clock, UTC
  // On the steady clock: the Enter, the first key, the end of the last tone heard.
  Cycles enterAt = 0;
  std::optional<Cycles> firstKeyAt;
  std::optional<Cycles> lastToneEndAt;
  // What band conditions did to the sending; empty without them.
  std::string band;
};

// Turns the exercise's answers into rows of the answer history. After a failed write it
// records nothing more and keeps the reason for the report after the exercise.
class HistoryRecorder {
 public:
  // `options` names the opt-in options in force ("-" for none), for every row; `withBand`
  // adds the column of what band conditions did to each callsign.
  HistoryRecorder(AnswerHistory& history, long processId, std::string options,
                  bool withBand = false)
      : history_(history),
        processId_(processId),
        options_(std::move(options)),
        withBand_(withBand) {}

  // The attempt cycle begins: a new session on the list at `callsignPath`.
  void startSession(std::string_view callsignPath, std::string_view maxErrorsText);
  void record(const AnswerRecord& answer);
  std::int64_t utcMillisNow() { return history_.utcMillisNow(); }
  bool failed() const { return failed_; }

 private:
  AnswerHistory& history_;
  long processId_;
  std::string options_;
  bool withBand_;
  std::string session_;
  std::string list_;
  std::string maxErrors_;
  bool failed_ = false;
};
