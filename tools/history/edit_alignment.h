#pragma once

#include <optional>
#include <string_view>
#include <vector>

// One step of an alignment of a sent callsign with the answer typed for it: a sent
// character with what was typed in its place (nothing when it was dropped), or a typed
// character with no sent one (an insertion).
struct AlignedPair {
  std::optional<char> sent;
  std::optional<char> typed;
  friend bool operator==(const AlignedPair&, const AlignedPair&) = default;
};

// The alignment with the fewest edits (substitutions, drops, insertions, each counted 1), so
// that one dropped character does not make every later one wrong. Among equal ones, a
// character typed in place of a sent one is preferred to a drop and an insertion.
std::vector<AlignedPair> alignAnswer(std::string_view sent, std::string_view typed);
