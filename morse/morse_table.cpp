#include "morse/morse_table.h"

#include <cstddef>

namespace {

// The patterns of "/", "0" to "9", the seven placeholders ":" to "@" and "A" to "Z", in entry
// order, as five lines of quoted patterns.
constexpr std::string_view kPatternText =
    " \"-..-.\",\"-----\",\".----\",\"..---\",\"...--\",\"....-\",\".....\"\n"
    " \"-....\",\"--...\",\"---..\",\"----.\",\"n\",\"n\",\"n\",\"n\",\"n\",\"n\",\"n\"\n"
    " \".-\",\"-...\",\"-.-.\",\"-..\",\".\",\"..-.\",\"--.\",\"....\",\"..\",\".---\",\"-.-\"\n"
    " \".-..\",\"--\",\"-.\",\"---\",\".--.\",\"--.-\",\".-.\",\"...\",\"-\",\"..-\",\"...-\"\n"
    " \".--\",\"-..-\",\"-.--\",\"--..\"\n";

constexpr unsigned char kFirstCode = 47;  // "/"
constexpr unsigned char kLastCode = 90;   // "Z"

}  // namespace

void MorseTable::load() {
  // Each pattern: blanks skipped, the text between two double quotes, then a comma or the
  // end of the line.
  std::size_t at = 0;
  for (std::string& entry : entries_) {
    while (at < kPatternText.size() && kPatternText[at] != '"') ++at;
    std::size_t close = kPatternText.find('"', at + 1);
    entry = std::string(kPatternText.substr(at + 1, close - at - 1));
    at = close + 2;  // past the closing quote and the comma or line end
  }
}

std::string_view MorseTable::patternFor(char c) const {
  auto code = static_cast<unsigned char>(c);
  if (code < kFirstCode || code > kLastCode) return {};
  return entries_[code - kFirstCode];
}
