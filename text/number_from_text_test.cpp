/*
 * Runs numberFromText over two tables, one pairing texts with the value they read as, the other
 * with the number of the RunError they raise.
 */
#include "text/number_from_text.h"

#include <gtest/gtest.h>

#include "platform/run_error.h"
#include "testing/raised_number.h"

namespace {

TEST(NumberFromText, ReadsTheNumbersPeopleType) {
  // "1.2.3" stops at its second point, "1E" drops an exponent without digits, and "&H" with no
  // digits reads as 0.
  const std::pair<const char*, double> cases[] = {
      {"60", 60},       {"abc", 0},        {"", 0},       {"S", 0},       {"&H10", 16},
      {"&h1f", 31},     {"&O17", 15},      {"&17", 15},   {"1E2", 100},   {"1d2", 100},
      {"2.5e-1", 0.25}, {"1 00", 100},     {"1 20", 120}, {"60 cpm", 60}, {"  \t\n37", 37},
      {"-12.5", -12.5}, {"+7", 7},         {".5", 0.5},   {"1.2.3", 1.2}, {"1E", 1},
      {"E5", 0},        {"- 3", -3},       {"3%", 3},     {"12#", 12},    {"1E300", 1e300},
      {"7!x", 7},       {"70000&", 70000}, {"&H", 0},
  };
  for (auto [text, expected] : cases) EXPECT_DOUBLE_EQ(numberFromText(text), expected) << text;
}

TEST(NumberFromText, OverflowAndTypeMismatch) {
  // "&H1FFFFFFFF" is 8589934591, above the 32-bit limit of 4294967295.
  const std::pair<const char*, int> cases[] = {
      {"1E400", 6}, {"1D999", 6},        {"&H1FFFFFFFF", 6}, {"40000%", 13},
      {"1.5%", 13}, {"3000000000&", 13}, {"0.5&", 13},
  };
  for (const auto& c : cases)
    EXPECT_EQ(raisedNumber([&] { numberFromText(c.first); }), c.second) << c.first;
}

}  // namespace
