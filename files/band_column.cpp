/*
 * Turns the fades of a callsign's characters into one key=value item for a comma-separated column,
 * and finds and parses that item again. Writing rounds each figure and joins them with colons;
 * reading splits at commas to find the item, then at colons. Trouble in the item comes back as a
 * fault text beside whatever figures could be read.
 */
#include "files/band_column.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Tenths of a dB as the shortest text that reads back, never "-0".
std::string tenthsText(double db) {
  // -0.04 is scaled to -0.4 and rounds to -0, which compares equal to 0, so the next line replaces
  // it with a plain 0.
  double rounded = std::round(db * 10) / 10;
  if (rounded == 0) rounded = 0;
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, rounded);
  return error == std::errc() ? std::string(text, end) : std::string("-");
}

std::optional<double> figureIn(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use and accepts nan and inf, hence all three
  // checks: -4e reads as -4 but leaves the e over.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

std::string characterGainsItem(std::span<const std::optional<double>> gainsDb) {
  std::string item(kCharacterGainsKey);
  item += '=';
  for (std::size_t k = 0; k < gainsDb.size(); ++k) {
    if (k > 0) item += ':';
    item += gainsDb[k] && std::isfinite(*gainsDb[k]) ? tenthsText(*gainsDb[k]) : "-";
  }
  return item;
}

CharacterGains characterGainsIn(std::string_view bandColumn, std::size_t characters) {
  CharacterGains gains;
  std::string_view list;
  bool found = false;
  // A missing comma counts as the column's size, so the last item is still examined before start
  // passes the size and ends the loop.
  for (std::size_t start = 0; start <= bandColumn.size();) {
    const std::size_t comma = std::min(bandColumn.find(',', start), bandColumn.size());
    const std::string_view item = bandColumn.substr(start, comma - start);
    if (item.size() > kCharacterGainsKey.size() && item.starts_with(kCharacterGainsKey) &&
        item[kCharacterGainsKey.size()] == '=') {
      list = item.substr(kCharacterGainsKey.size() + 1);
      found = true;
      break;
    }
    start = comma + 1;
  }
  if (!found) return gains;
  std::vector<std::string_view> figures;
  for (std::size_t start = 0;;) {
    const std::size_t colon = std::min(list.find(':', start), list.size());
    figures.push_back(list.substr(start, colon - start));
    if (colon == list.size()) break;
    start = colon + 1;
  }
  const std::string key(kCharacterGainsKey);
  // An empty list still splits into one empty figure. With a wrong count no figure can be matched
  // to its character, so none is returned.
  if (figures.size() != characters) {
    gains.fault = key + " has " + std::to_string(figures.size()) + " figures for the " +
                  std::to_string(characters) + " characters sent";
    return gains;
  }
  for (std::size_t k = 0; k < figures.size(); ++k) {
    if (figures[k] == "-") {
      gains.gainsDb.emplace_back();
      continue;
    }
    std::optional<double> figure = figureIn(figures[k]);
    // The first bad figure alone is reported; a bad one still takes its place as nothing, which
    // keeps the later figures aligned.
    if (!figure && !gains.fault)
      gains.fault = key + " figure " + std::to_string(k + 1) + " '" + std::string(figures[k]) +
                    "' is no number";
    gains.gainsDb.push_back(figure);
  }
  return gains;
}
