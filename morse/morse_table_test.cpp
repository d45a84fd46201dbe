/*
 * Checks the loaded table against patterns typed out by hand, then probes codes on both sides of
 * its range. Each test loads its own table, so neither depends on the other.
 */
#include "morse/morse_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Callers keep the returned table in a local, because patternFor gives views into its strings.
MorseTable loaded() {
  MorseTable table;
  table.load();
  return table;
}

TEST(MorseTable, EveryCharacterFromSlashToZHasItsPattern) {
  // The international patterns, written out independently of the built-in text.
  const std::pair<char, const char*> expected[] = {
      {'/', "-..-."}, {'0', "-----"}, {'1', ".----"}, {'2', "..---"}, {'3', "...--"},
      {'4', "....-"}, {'5', "....."}, {'6', "-...."}, {'7', "--..."}, {'8', "---.."},
      {'9', "----."}, {':', "n"},     {';', "n"},     {'<', "n"},     {'=', "n"},
      {'>', "n"},     {'?', "n"},     {'@', "n"},     {'A', ".-"},    {'B', "-..."},
      {'C', "-.-."},  {'D', "-.."},   {'E', "."},     {'F', "..-."},  {'G', "--."},
      {'H', "...."},  {'I', ".."},    {'J', ".---"},  {'K', "-.-"},   {'L', ".-.."},
      {'M', "--"},    {'N', "-."},    {'O', "---"},   {'P', ".--."},  {'Q', "--.-"},
      {'R', ".-."},   {'S', "..."},   {'T', "-"},     {'U', "..-"},   {'V', "...-"},
      {'W', ".--"},   {'X', "-..-"},  {'Y', "-.--"},  {'Z', "--.."},
  };
  // The loop checks only the rows listed, so a dropped row would pass unnoticed without this
  // count: codes 47 to 90 make 44.
  ASSERT_EQ(std::size(expected), 44u);
  const MorseTable table = loaded();
  for (const auto& [c, pattern] : expected) {
    EXPECT_EQ(table.patternFor(c), pattern) << "character " << c;
  }
}

TEST(MorseTable, CharactersOutsideTheTableHaveNoPattern) {
  const MorseTable table = loaded();
  // 46 and 91 sit just outside the table. Codes from 128 up are negative where char is signed, so
  // they exercise the cast to unsigned char in patternFor.
  for (int code : {0, 32, 46, 91, 97, 122, 127, 128, 0x85, 0x8A, 255}) {
    EXPECT_EQ(table.patternFor(static_cast<char>(code)), "") << "code " << code;
  }
}

}  // namespace
