/*
 * Turns a wrong answer into hint text in two steps: hintEntries describes the differences from the
 * callsign, and hintRows packs those entries into a fixed block of rows. Neither keeps any state.
 */
#include "exercise/answer_hint.h"

namespace {

// The character and its pattern, or the character alone when it has none.
std::string withPattern(char c, const MorseTable& table) {
  std::string text(1, c);
  const std::string_view pattern = table.patternFor(c);
  // "n" stands for the codes between the digits and the letters, which sound as nothing.
  if (!pattern.empty() && pattern != "n") {
    text += ' ';
    text += pattern;
  }
  return text;
}

}  // namespace

std::vector<std::string> hintEntries(std::string_view callsign, std::string_view answer,
                                     const MorseTable& table, const HintWords& words) {
  std::vector<std::string> entries;
  for (std::size_t i = 0; i < callsign.size(); ++i) {
    // Positions are compared without realigning, so one dropped character makes the rest wrong:
    // Q1BCD for QA1BCD gives five entries, the last one "D -..  missing".
    if (i < answer.size() && answer[i] == callsign[i]) continue;
    std::string entry = withPattern(callsign[i], table) + "  ";
    if (i < answer.size()) {
      entry += std::string(words.typed) + " " + withPattern(answer[i], table);
    } else {
      entry += words.missing;
    }
    entries.push_back(entry);
  }
  for (std::size_t i = callsign.size(); i < answer.size(); ++i)
    entries.push_back(std::string(words.extra) + " " + withPattern(answer[i], table));
  return entries;
}

std::vector<std::string> hintRows(const std::vector<std::string>& entries, std::size_t rows,
                                  std::size_t width) {
  const std::string separator = "   ";
  std::vector<std::string> out(1);
  for (const std::string& entry : entries) {
    // An entry wider than a row is skipped, and later ones are still placed.
    if (entry.size() > width) continue;
    std::string& row = out.back();
    if (row.empty()) {
      row = entry;
    } else if (row.size() + separator.size() + entry.size() <= width) {
      row += separator + entry;
    } else if (out.size() < rows) {
      // This may move the rows in memory, so the reference `row` must not be used after it.
      out.push_back(entry);
    } else {
      // Stops at the first entry without room, even if a shorter one would still fit, to keep the
      // order unbroken.
      break;
    }
  }
  // Adds empty rows up to the count, or drops the initial one when `rows` is 0.
  out.resize(rows);
  for (std::string& row : out) row.resize(width, ' ');
  return out;
}
