#pragma once

#include <exception>
#include <string>

// A run-time error of the trainer. Every operation that can fail raises one with its
// error number (53 "File non trovato", 5 "Chiamata di funzione non lecita", ...); raising it
// abandons the current step. The exercise has one handler that decides what follows.
// A few errors carry a line of explanation for the user (`detail`), shown under the number.
class RunError : public std::exception {
 public:
  explicit RunError(int number, std::string detail = {})
      : number_(number),
        detail_(std::move(detail)),
        what_("run-time error " + std::to_string(number)) {}
  int number() const { return number_; }
  const std::string& detail() const { return detail_; }
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  int number_;
  std::string detail_;
  std::string what_;
};

// The program's end, with its exit status. Thrown by the endings once they have closed files
// and silenced the sound; main (or a test) catches it after the stack has unwound, so that
// every owner of a terminal, device or file releases it on the way out.
struct ProgramExit {
  int status;
};

// Exit statuses of the trainer.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

[[noreturn]] inline void exitProgram(int status) { throw ProgramExit{status}; }
