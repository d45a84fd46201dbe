/*
 * Turns an answer history into material for practice files. The history is streamed row by row
 * through one reader, which feeds both the character statistics and the list of missed callsigns.
 * The weighting side works on a callsign list and a set of weak characters: one formula gives the
 * copies of a callsign, the slot source counts and deals them out, and the advice tries smaller
 * settings with the same counts.
 */
#include "tools/mkped/weak_practice.h"

#include <cstdint>
#include <cstdio>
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
    // Callers then have one error type to handle for every kind of input.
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
  // Adds one for each weak character found, however often the callsign repeats it: HB9BH with weak
  // BH and weight 2 gives 1 + 2 x 2 = 5.
  for (char c : weak) held += callsign.find(c) != std::string_view::npos;
  return 1 + weight * held;
}

WeightedSlots::WeightedSlots(const CallsignList& callsigns, std::string weak, int weight)
    : callsigns_(callsigns), weak_(std::move(weak)), weight_(weight) {
  // Totals are counted here without dealing out a slot, so the size can be checked before anything
  // is built.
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
  // Only slot 0 is looked at, as a rewind; other numbers are ignored, so calls must come in turn
  // and go back to 0 after the last slot. With 3 copies of the first callsign, slots 0 to 2 give
  // it and slot 3 moves on to the second.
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

namespace {

// Whether the callsigns holding a weak character take more than kCrowdedShare of the slots:
// holding / slots > 4 / 5, in whole numbers.
bool crowded(std::uint64_t holding, std::uint64_t slots) { return 5 * holding > 4 * slots; }

std::string percentText(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", share * 100);
  return text;
}

}  // namespace

std::string crowdingAdvice(const CallsignList& callsigns, const std::string& weak, int weight) {
  const WeightedSlots slots(callsigns, weak, weight);
  if (!crowded(slots.holdingSlots(), slots.size())) return "";
  std::string advice = percentText(slots.weakShare()) +
                       " of the draws hold a weak character, too many for the weak ones to "
                       "stand out; ";
  // Crowded draws need at least one weak character, so the size is not zero here and the
  // subtraction cannot wrap. Counting down makes the first fit the largest, and cutting from the
  // end keeps the weakest characters.
  for (std::size_t fewer = weak.size() - 1; fewer > 0; --fewer) {
    const WeightedSlots tried(callsigns, weak.substr(0, fewer), weight);
    if (!crowded(tried.holdingSlots(), tried.size()))
      return advice + "--weak " + std::to_string(fewer) + " would leave " +
             percentText(tried.weakShare());
  }
  // With weight K the callsigns holding one take holding + K x held slots of
  // plain + holding + K x held: not crowded while K <= (4 x plain - holding) / held.
  std::uint64_t holding = 0, held = 0;
  for (std::size_t i = 0; i < callsigns.size(); ++i) {
    // At weight 1 the copies are 1 + held, so taking one off leaves the number of weak characters
    // held.
    const auto n = static_cast<std::uint64_t>(copiesOf(callsigns[i], weak, 1) - 1);
    holding += n > 0;
    held += n;
  }
  const std::uint64_t plain = callsigns.size() - holding;
  // True just when a weight of at least 1 fits; it also keeps the unsigned subtraction below from
  // wrapping. For K1BX and W1AW with weak B, plain, holding and held are all 1, so the weight is
  // (4 - 1) / 1 = 3: 4 of 5 slots.
  if (4 * plain >= holding + held) {
    const auto lighter = static_cast<int>((4 * plain - holding) / held);
    return advice + "--weight " + std::to_string(lighter) + " would leave " +
           percentText(WeightedSlots(callsigns, weak, lighter).weakShare());
  }
  return advice + "most callsigns of the inputs hold one even without weights";
}

std::vector<std::string> missedCallsigns(const std::string& path, std::ostream& messages) {
  std::vector<std::string> missed;
  std::unordered_set<std::string> seen;
  readHistoryInput(path, messages, [&](const HistoryRow& row) {
    // The set only tells whether a callsign is new, while the vector keeps the order; rows without
    // errors never reach the set.
    if (row.errors > 0 && seen.insert(row.sent).second) missed.push_back(row.sent);
  });
  return missed;
}
