#pragma once

#include <array>
#include <string>
#include <string_view>

// The dot-and-dash patterns of the characters "/" (code 47) to "Z" (code 90), entry number =
// code - 46. The seven codes between the digits and the letters hold the placeholder "n",
// which the keyer sends as silence only. Filled once by load(), read-only afterwards.
class MorseTable {
 public:
  // Fills the 44 entries from the built-in text. Cannot fail.
  void load();
  // The pattern of a character of code 47 to 90; the empty text for any other character,
  // so that no lookup reads outside the table.
  std::string_view patternFor(char c) const;

 private:
  std::array<std::string, 44> entries_;
};
