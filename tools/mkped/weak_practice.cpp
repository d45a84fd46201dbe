#include "tools/mkped/weak_practice.h"

#include <fstream>
#include <unordered_set>

#include "tools/mkped/input_error.h"

std::vector<HistoryRow> readHistoryInput(const std::string& path, std::ostream& messages) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError({path, 0}, "cannot read the history");
  std::vector<HistoryRow> rows = readHistory(in, [&](const std::string& warning) {
    messages << "dovivod2-mkped: " << path << ": " << warning << "\n";
  });
  if (in.bad()) throw InputError({path, 0}, "cannot read the history");
  return rows;
}

int copiesOf(const std::string& callsign, const std::string& weak, int weight) {
  int held = 0;
  for (char c : weak) held += callsign.find(c) != std::string::npos;
  return 1 + weight * held;
}

std::uint64_t weightedSlotCount(const std::vector<std::string>& callsigns, const std::string& weak,
                                int weight) {
  std::uint64_t slots = 0;
  for (const std::string& callsign : callsigns)
    slots += static_cast<std::uint64_t>(copiesOf(callsign, weak, weight));
  return slots;
}

std::vector<std::string> weightedCallsigns(const std::vector<std::string>& callsigns,
                                           const std::string& weak, int weight) {
  std::vector<std::string> slots;
  for (const std::string& callsign : callsigns)
    for (int k = copiesOf(callsign, weak, weight); k > 0; --k) slots.push_back(callsign);
  return slots;
}

double weakShare(const std::vector<std::string>& slots, const std::string& weak) {
  if (slots.empty()) return 0;
  std::size_t holding = 0;
  for (const std::string& callsign : slots)
    holding += callsign.find_first_of(weak) != std::string::npos && !weak.empty();
  return static_cast<double>(holding) / static_cast<double>(slots.size());
}

std::vector<std::string> missedCallsigns(const std::vector<HistoryRow>& rows) {
  std::vector<std::string> missed;
  std::unordered_set<std::string> seen;
  for (const HistoryRow& row : rows)
    if (row.errors > 0 && seen.insert(row.sent).second) missed.push_back(row.sent);
  return missed;
}
