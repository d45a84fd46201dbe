/*
 * Sorts each candidate into kept, repeated or rejected, after bringing it into sendable form. The
 * index of repeats holds only places in the list, so a callsign is appended to the list before its
 * place is inserted.
 */
#include "tools/mkped/callsign_collector.h"

namespace {

constexpr std::size_t kLongestCallsign = 12;

bool isSendable(char c) { return c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::string sendableCallsign(std::string_view candidate) {
  if (candidate.empty() || candidate.size() > kLongestCallsign) return {};
  std::string callsign(candidate);
  for (char& c : callsign) {
    // Upper-casing comes before the check, so "k1bx" passes as "K1BX", while one other character,
    // as in "K1-BX", drops the whole candidate.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!isSendable(c)) return {};
  }
  return callsign;
}

void CallsignCollector::add(std::string_view candidate, const SourcePlace& place) {
  std::string callsign = sendableCallsign(candidate);
  if (callsign.empty()) {
    reject(candidate, place);
    return;
  }
  if (!keepDuplicates_ && seen_.contains(callsigns_, callsign)) {
    ++duplicateCount_;
    return;
  }
  callsigns_.push_back(callsign);
  if (!keepDuplicates_) seen_.insert(callsigns_, callsigns_.size() - 1);
}

void CallsignCollector::reject(std::string_view text, const SourcePlace& place) {
  ++rejectedCount_;
  if (firstRejections_.size() < kKeptRejections) {
    firstRejections_.push_back({place, std::string(text)});
  }
}
