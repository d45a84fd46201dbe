/*
 * Pins the text form of the character gains and the tolerance of their reader. One test writes a
 * list and reads it back from behind other items; the other runs a table of columns through the
 * reader and compares both the figures and the exact fault text.
 */
#include "files/band_column.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Gains = std::vector<std::optional<double>>;

TEST(BandColumn, CharacterGainsAreWrittenToATenthInTheCallsignsOrder) {
  const Gains gains{-0.04, -6.04, std::nullopt, -13.14, 2.56, -12};
  EXPECT_EQ(characterGainsItem(gains), "g_char=0:-6:-:-13.1:2.6:-12");
  EXPECT_EQ(characterGainsItem(Gains{}), "g_char=");
  // What is written reads back as written, after the column's other items.
  const CharacterGains back =
      characterGainsIn("g_min=-14.2,g_mean=-1.1,crash=2," + characterGainsItem(gains), 6);
  // The figures come back as rounded, so -13.14 is expected as -13.1 and -0.04 as 0.
  EXPECT_EQ(back.gainsDb, (Gains{0, -6, std::nullopt, -13.1, 2.6, -12}));
  EXPECT_FALSE(back.fault);
}

TEST(BandColumn, CharacterGainsReadFromTheColumnOrSayWhatIsWrong) {
  struct Case {
    const char* column;
    std::size_t characters;
    Gains gains;
    const char* fault;  // "" for none
  };
  // The two kinds of fault differ in what survives: a wrong count leaves no figures, a bad figure
  // leaves a gap. In -1:x:-3:-4e figures 2 and 4 both become nothing, but the fault names only
  // figure 2.
  const Case cases[] = {
      {"g_min=-1,g_mean=0,crash=0", 3, {}, ""},  // a row of before the item
      {"-", 3, {}, ""},                          // nothing met
      {"", 3, {}, ""},
      {"g_char=-6:-12:-12.1", 3, {-6, -12, -12.1}, ""},
      {"qrm=2,g_char=1.5:-,g_mean=0", 2, {1.5, std::nullopt}, ""},  // anywhere among others
      {"g_chars=-1:-2", 2, {}, ""},                                 // another key
      {"g_char=-1:x:-3:-4e",
       4,
       {-1, std::nullopt, -3, std::nullopt},
       "g_char figure 2 'x' is no number"},
      {"g_char=-1::-3", 3, {-1, std::nullopt, -3}, "g_char figure 2 '' is no number"},
      {"g_char=nan:inf", 2, {std::nullopt, std::nullopt}, "g_char figure 1 'nan' is no number"},
      {"g_char=-1:-2", 3, {}, "g_char has 2 figures for the 3 characters sent"},
      {"g_char=", 2, {}, "g_char has 1 figures for the 2 characters sent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    const CharacterGains read = characterGainsIn(c.column, c.characters);
    EXPECT_EQ(read.gainsDb, c.gains);
    EXPECT_EQ(read.fault.value_or(""), c.fault);
  }
}

}  // namespace
