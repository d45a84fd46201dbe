#pragma once

#include <stdexcept>
#include <string>

#include "tools/mkped/callsign_collector.h"

// An input that cannot be read as what it claims to be. Ends the conversion: nothing is
// written. `what()` is the whole report, "NAME:LINE: MESSAGE" (without a line when 0).
class InputError : public std::runtime_error {
 public:
  InputError(const SourcePlace& place, const std::string& message)
      : std::runtime_error(place.name + (place.line > 0 ? ":" + std::to_string(place.line) : "") +
                           ": " + message),
        place_(place) {}
  // A report that names its input in its own words.
  explicit InputError(const std::string& report) : std::runtime_error(report) {}
  const SourcePlace& place() const { return place_; }

 private:
  SourcePlace place_;
};
