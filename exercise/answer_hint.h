#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "morse/morse_table.h"

// The words of the hint rows, in the user's language.
struct HintWords {
  const char* typed;    // before the character typed in place of the one sent
  const char* missing;  // after a character sent but not typed
  const char* extra;    // before a character typed beyond the end of the callsign
};

// One entry per wrong character of `answer`, compared by position with `callsign` as the
// marking does: «D -..  typed B -...», «D -..  missing», «extra E .». A character without
// a Morse pattern is shown alone.
std::vector<std::string> hintEntries(std::string_view callsign, std::string_view answer,
                                     const MorseTable& table, const HintWords& words);

// The entries laid out on `rows` rows of `width` columns, separated by three blanks; an
// entry that does not fit on a row starts the next one, and those beyond the last row are
// left out. Every row is exactly `width` long.
std::vector<std::string> hintRows(const std::vector<std::string>& entries, std::size_t rows,
                                  std::size_t width);
