#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The item of the history's band column that holds the fade each character of the callsign
// met: «g_char=-0.3:-7.5:-:-13.1», one figure per character in the callsign's order, in dB
// to a tenth, "-" for a character that met none (sent as silence, or answered before it
// sounded). It comes after the column's other items; readers that do not know it pass over
// it, as over every key they do not know.

inline constexpr std::string_view kCharacterGainsKey = "g_char";

// The item of the figures given, each rounded to a tenth of a dB.
std::string characterGainsItem(std::span<const std::optional<double>> gainsDb);

// The figures of the item in a band column, for a callsign of `characters` characters.
struct CharacterGains {
  // One per character, or none at all: without the item, or with it unreadable as a whole.
  // A figure that is no number is left out (nothing) where the others still read.
  std::vector<std::optional<double>> gainsDb;
  // What was wrong with the item, for a warning; nothing when it read whole or was not there.
  std::optional<std::string> fault;
};
CharacterGains characterGainsIn(std::string_view bandColumn, std::size_t characters);
