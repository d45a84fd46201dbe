#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "files/history_format.h"
#include "tools/history/character_stats.h"
#include "tools/mkped/callsign_list.h"

// Practice files drawn from the trainer's answer history: more draws for the callsigns that
// hold one's weakest characters, or the callsigns one has miscopied.

// Gives each answer of a history file to `onRow`, as a stream; a file that is missing,
// unreadable or not a regular file raises InputError, a torn or faulty line is skipped with a
// warning on `messages`.
void readHistoryInput(const std::string& path, std::ostream& messages,
                      const std::function<void(const HistoryRow&)>& onRow);
// The characters of a history file, as readHistoryInput reads it.
CharacterStats historyCharacterStats(const std::string& path, std::ostream& messages);

// How often each callsign is written: 1 + weight x the number of different weak characters
// it holds, so a callsign without one keeps a single slot and can still be drawn.
int copiesOf(std::string_view callsign, const std::string& weak, int weight);

// The slots of a practice file: each callsign of a list as often as copiesOf says, in order,
// given one at a time instead of being held.
class WeightedSlots {
 public:
  WeightedSlots(const CallsignList& callsigns, std::string weak, int weight);
  std::size_t size() const { return slots_; }
  // The slots of the callsigns that hold one of the weak characters.
  std::size_t holdingSlots() const { return holdingSlots_; }
  // The callsign of `slot`; the slots are asked for in turn from 0, and again from 0.
  std::string_view operator()(std::size_t slot);
  // The share of the slots that hold one of the weak characters, and of the callsigns.
  double weakShare() const;
  double weakShareWithoutWeights() const;

 private:
  int copies(std::size_t index) const { return copiesOf(callsigns_[index], weak_, weight_); }

  const CallsignList& callsigns_;
  std::string weak_;
  int weight_;
  std::size_t slots_ = 0, holdingSlots_ = 0, holdingCallsigns_ = 0;
  std::size_t callsign_ = 0;  // the callsign of the next slot in turn
  int copiesLeft_ = 0;        // its slots still to give
};

// Above this share of the draws, the callsigns holding a weak character crowd out the rest and
// the weak characters no longer stand out in the practice.
inline constexpr double kCrowdedShare = 0.8;

// What to change when the callsigns holding one of `weak` (weakest first) take more than
// kCrowdedShare of the slots at `weight`, as a sentence for the user; empty when they take no
// more. It names the largest --weak below the size of `weak` that leaves them no more, or
// else the largest --weight that does, or else says that most callsigns hold one of them.
std::string crowdingAdvice(const CallsignList& callsigns, const std::string& weak, int weight);

// Every callsign answered with an error at least once in a history file, as readHistoryInput
// reads it, once each, in the order first met.
std::vector<std::string> missedCallsigns(const std::string& path, std::ostream& messages);
