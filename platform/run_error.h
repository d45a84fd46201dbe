#pragma once

#include <exception>
#include <string>

// A run-time error of the trainer. Every operation that can fail raises one with its
// error number (53 "File non trovato", 5 "Chiamata di funzione non lecita", ...); raising it
// abandons the current step. The exercise has one handler that decides what follows.
// A few errors carry a line or two of explanation for the user (`detail`, "\n" between the
// lines), shown under the number.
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
