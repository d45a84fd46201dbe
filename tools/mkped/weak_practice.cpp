#include "tools/mkped/weak_practice.h"

#include <unordered_set>

#include "tools/history/history_input.h"
#include "tools/mkped/input_error.h"

void readHistoryInput(const std::string& path, std::ostream& messages,
                      const std::function<void(const HistoryRow&)>& onRow) {
  try {
    HistoryInput input(path);
    if (input.missing()) throw InputError({path, 0}, "cannot read the history");
    input.read(
        [&](const std::string& warning) {
          messages << "dovivod2-mkped: " << path << ": " << warning << "\n";
        },
        onRow);
  } catch (const HistoryInputError& error) {
    throw InputError(error.what());
  }
}

CharacterStats historyCharacterStats(const std::string& path, std::ostream& messages) {
  CharacterStats stats;
  readHistoryInput(path, messages, [&](const HistoryRow& row) { stats.add(row); });
  return stats;
}

int copiesOf(std::string_view callsign, const std::string& weak, int weight) {
  int held = 0;
  for (char c : weak) held += callsign.find(c) != std::string_view::npos;
  return 1 + weight * held;
}

WeightedSlots::WeightedSlots(const CallsignList& callsigns, std::string weak, int weight)
    : callsigns_(callsigns), weak_(std::move(weak)), weight_(weight) {
  for (std::size_t i = 0; i < callsigns_.size(); ++i) {
    const auto n = static_cast<std::size_t>(copies(i));
    slots_ += n;
    if (!weak_.empty() && callsigns_[i].find_first_of(weak_) != std::string_view::npos) {
      holdingSlots_ += n;
      ++holdingCallsigns_;
    }
  }
}

std::string_view WeightedSlots::operator()(std::size_t slot) {
  if (slot == 0) {
    callsign_ = 0;
    copiesLeft_ = copies(0);
  }
  while (copiesLeft_ == 0) copiesLeft_ = copies(++callsign_);
  --copiesLeft_;
  return callsigns_[callsign_];
}

double WeightedSlots::weakShare() const {
  return slots_ ? static_cast<double>(holdingSlots_) / static_cast<double>(slots_) : 0;
}

double WeightedSlots::weakShareWithoutWeights() const {
  return callsigns_.empty()
             ? 0
             : static_cast<double>(holdingCallsigns_) / static_cast<double>(callsigns_.size());
}

std::vector<std::string> missedCallsigns(const std::string& path, std::ostream& messages) {
  std::vector<std::string> missed;
  std::unordered_set<std::string> seen;
  readHistoryInput(path, messages, [&](const HistoryRow& row) {
    if (row.errors > 0 && seen.insert(row.sent).second) missed.push_back(row.sent);
  });
  return missed;
}
