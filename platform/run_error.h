#pragma once

#include <exception>
#include <string>

// Why an error with a line of explanation happened, so that the line can be said in the
// user's language: the subject (a file name) and the reason are kept apart.
enum class ErrorReason {
  kNone,  // the detail as it is (the C library's words for a rare failure)
  kFileMissing,
  kFolderMissing,
  kNotAFolder,
  kTooManyLinks,
  kNameTooLong,
  kDiskFull,
  kQuotaFull,
  kFileTooLarge,
  kTooManyOpen,
  kReadOnly,
  kFileBusy,
  kNotPermitted,
  kAccessDenied,
  kIsAFolder,
  kMediumError,
  kNoDevice,
  kNotARegularFile,
  kNoWholeRecord,  // a callsign file without a whole 80-byte record
  kNothingToSend,  // a callsign file whose draws find nothing to send
};

// A run-time error of the trainer. Every operation that can fail raises one with its
// error number (53 "File non trovato", 5 "Chiamata di funzione non lecita", ...); raising it
// abandons the current step. The exercise has one handler that decides what follows.
// A few errors carry a line of explanation for the user (`detail`), shown under the number.
class RunError : public std::exception {
 public:
  explicit RunError(int number, std::string detail = {}, ErrorReason reason = ErrorReason::kNone,
                    std::string subject = {})
      : number_(number),
        detail_(std::move(detail)),
        reason_(reason),
        subject_(std::move(subject)),
        what_("run-time error " + std::to_string(number)) {}
  int number() const { return number_; }
  // The line in Italian: «SUBJECT: REASON», or the reason alone.
  const std::string& detail() const { return detail_; }
  ErrorReason reason() const { return reason_; }
  const std::string& subject() const { return subject_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  std::string detail_;
  ErrorReason reason_;
  std::string subject_;
  std::string what_;
};
