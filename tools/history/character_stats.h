#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "files/history_format.h"

// Misses against sent characters for one class of characters or positions.
struct MissCount {
  int sent = 0;
  int missed = 0;
  double rate() const { return sent ? static_cast<double>(missed) / sent : 0; }
};

// The classes of the fade a character met, by its figure in the band column (the mean power
// gain of its tones in dB): from -6 up (peaks over 0 too), below -6 down to -12, and below
// -12. A figure on a boundary belongs to the shallower class.
inline constexpr std::size_t kFadeClasses = 3;
std::size_t fadeClassOf(double gainDb);

// How one character fared on first hearing (the first answer of each attempt), with the
// answers aligned to the callsigns by edit distance.
struct CharacterRecord {
  char character = 0;
  int sent = 0;    // times sent
  int missed = 0;  // typed wrong or dropped
  // What was typed in its place when missed: a character, or 0 for a drop.
  std::map<char, int> confusions;
  // Its sendings by the fade they met, of those with the band's figures.
  std::array<MissCount, kFadeClasses> byFade{};
  double missRate() const { return sent ? static_cast<double>(missed) / sent : 0; }
  // The lower bound of the 95 % Wilson interval of the miss rate: a character missed 2 times
  // in 4 ranks below one missed 20 times in 60.
  double missLowerBound() const;
};

struct CharacterStats {
  std::map<char, CharacterRecord> byCharacter;
  std::vector<MissCount> byPosition;  // position in the callsign, from 1 at index 0
  MissCount withSlash;                // characters of callsigns holding "/"
  MissCount withoutSlash;
  int answers = 0;  // first answers counted
  // Every character by the fade it met, and the first answers with a figure of the band.
  std::array<MissCount, kFadeClasses> byFade{};
  int answersWithFades = 0;

  void add(const HistoryRow& row);
  // The characters by missLowerBound, weakest first; ties by miss count, then by code.
  std::vector<CharacterRecord> ranked() const;
  // The miss rate of all the characters sent together.
  double missRate() const;
  // The characters surely weaker than one's own average, weakest first, at most `count`:
  // those whose missLowerBound is above missRate(), so that a character missed a little more
  // often than the rest by chance does not share the practice with the weak ones.
  std::string weakest(std::size_t count) const;
};

double wilsonLowerBound(int successes, int trials);

CharacterStats characterStatsOf(const std::vector<HistoryRow>& rows);
