/*
 * Counts how often sent characters were missed and picks out the weak ones. characterStatsOf
 * passes rows to add, which aligns each counted answer with its callsign and updates the totals by
 * character, position, slash and fade in one pass. ranked, missRate and weakest work from those
 * totals alone, so the order of the rows does not matter.
 */
#include "tools/history/character_stats.h"

#include <algorithm>
#include <cmath>

#include "files/band_column.h"
#include "tools/history/edit_alignment.h"

// 2 misses in 4 give about 0.15 and 20 in 60 about 0.23: few trials widen the spread and pull the
// bound down.
double wilsonLowerBound(int successes, int trials) {
  if (trials <= 0) return 0;
  constexpr double z = 1.959963984540054;  // the two-sided 95 % quantile
  const double n = trials, p = successes / n, z2 = z * z;
  const double centre = p + z2 / (2 * n);
  const double spread = z * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
  // With no misses centre and spread are equal, and rounding could leave a tiny negative
  // difference.
  return std::max(0.0, (centre - spread) / (1 + z2 / n));
}

std::size_t fadeClassOf(double gainDb) {
  if (gainDb >= -6) return 0;
  return gainDb >= -12 ? 1 : 2;
}

double CharacterRecord::missLowerBound() const { return wilsonLowerBound(missed, sent); }

void CharacterStats::add(const HistoryRow& row) {
  if (row.rep != 1 || row.sent.empty()) return;
  ++answers;
  const bool slash = row.sent.find('/') != std::string::npos;
  MissCount& group = slash ? withSlash : withoutSlash;
  // A figure that does not read counts in no class (the reader has said so).
  const std::vector<std::optional<double>> fades =
      row.band ? characterGainsIn(*row.band, row.sent.size()).gainsDb
               : std::vector<std::optional<double>>();
  bool faded = false;
  std::size_t position = 0;
  for (const AlignedPair& pair : alignAnswer(row.sent, row.typed)) {
    // Skipped before position moves on, so an extra typed character does not shift the later ones
    // to wrong positions or fades.
    if (!pair.sent) continue;  // an inserted character belongs to no sent one
    // A dropped character has an empty typed, which differs from any sent one and so counts as a
    // miss.
    const bool miss = pair.typed != pair.sent;
    CharacterRecord& record = byCharacter[*pair.sent];
    record.character = *pair.sent;
    ++record.sent;
    if (byPosition.size() <= position) byPosition.resize(position + 1);
    ++byPosition[position].sent;
    ++group.sent;
    if (miss) {
      ++record.missed;
      ++record.confusions[pair.typed.value_or('\0')];
      ++byPosition[position].missed;
      ++group.missed;
    }
    if (position < fades.size() && fades[position]) {
      const std::size_t fade = fadeClassOf(*fades[position]);
      for (MissCount* count : {&record.byFade[fade], &byFade[fade]}) {
        ++count->sent;
        count->missed += miss;
      }
      faded = true;
    }
    ++position;
  }
  answersWithFades += faded;
}

std::vector<CharacterRecord> CharacterStats::ranked() const {
  std::vector<CharacterRecord> all;
  for (const auto& [c, record] : byCharacter) all.push_back(record);
  // The sort is stable and the map yields characters in code order, which settles the remaining
  // ties.
  std::stable_sort(all.begin(), all.end(), [](const CharacterRecord& a, const CharacterRecord& b) {
    if (a.missLowerBound() != b.missLowerBound()) return a.missLowerBound() > b.missLowerBound();
    return a.missed > b.missed;
  });
  return all;
}

double CharacterStats::missRate() const {
  const int sent = withSlash.sent + withoutSlash.sent;
  return sent ? static_cast<double>(withSlash.missed + withoutSlash.missed) / sent : 0;
}

std::string CharacterStats::weakest(std::size_t count) const {
  const double average = missRate();
  std::string weak;
  for (const CharacterRecord& record : ranked())
    if (record.missed > 0 && record.missLowerBound() > average && weak.size() < count)
      weak += record.character;
  return weak;
}

CharacterStats characterStatsOf(const std::vector<HistoryRow>& rows) {
  CharacterStats stats;
  for (const HistoryRow& row : rows) stats.add(row);
  return stats;
}
