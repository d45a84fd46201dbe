#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mkped/callsign_list.h"

// Where a candidate callsign came from: the input's name and its line (from 1).
struct SourcePlace {
  std::string name;
  std::size_t line = 0;
};

// A line or record that gave no usable callsign, kept for the report.
struct Rejection {
  SourcePlace place;
  std::string text;
};

// The callsigns the trainer can send, in this form: letters a to z upper-cased, then 1 to 12
// characters of "/", digits and capital letters. Anything else gives the empty string.
std::string sendableCallsign(std::string_view candidate);

// Gathers the callsigns of all inputs in the order met. Each candidate is made sendable or
// rejected; repeats are dropped unless they are to be kept. Counts every rejection and keeps
// the first `kKeptRejections` of them with their place, for the report.
class CallsignCollector {
 public:
  static constexpr std::size_t kKeptRejections = 5;

  explicit CallsignCollector(bool keepDuplicates = false) : keepDuplicates_(keepDuplicates) {}

  void add(std::string_view candidate, const SourcePlace& place);
  // Counts a line or record that held no candidate at all (an ADIF record without CALL).
  void reject(std::string_view text, const SourcePlace& place);

  const CallsignList& callsigns() const { return callsigns_; }
  // Gives back the memory that finds repeats, once every callsign has been added.
  void endAdding() { seen_.clear(); }
  std::size_t rejectedCount() const { return rejectedCount_; }
  const std::vector<Rejection>& firstRejections() const { return firstRejections_; }
  std::size_t duplicateCount() const { return duplicateCount_; }

 private:
  bool keepDuplicates_;
  CallsignList callsigns_;
  CallsignIndex seen_;
  std::size_t rejectedCount_ = 0;
  std::vector<Rejection> firstRejections_;
  std::size_t duplicateCount_ = 0;
};
