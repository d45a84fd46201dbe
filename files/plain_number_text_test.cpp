/*
 * Checks plainNumberText for integers and floats: exact texts at the edges between fixed and
 * exponent form, the error for values that are not finite, and length and precision over many
 * random floats.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "files/settings_file.h"
#include "files/settings_items.h"
#include "platform/run_error.h"
#include "testing/raised_number.h"

namespace {

TEST(PlainNumberText, IntegersHaveASignPosition) {
  EXPECT_EQ(plainNumberText(std::int16_t{800}), " 800");
  EXPECT_EQ(plainNumberText(std::int16_t{-999}), "-999");
  EXPECT_EQ(plainNumberText(std::int16_t{0}), " 0");
  // The two ends of the 16-bit range.
  EXPECT_EQ(plainNumberText(std::int16_t{-32768}), "-32768");
  EXPECT_EQ(plainNumberText(std::int16_t{32767}), " 32767");
}

TEST(PlainNumberText, SinglesKeepSevenDigitsInFixedOrExponentForm) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {
      {0.5f, " .5"},
      {0.99f, " .99"},
      {1.5f, " 1.5"},
      {87.5f, " 87.5"},
      {109.2f / 0.99f, " 110.303"},
      {-0.5f, "-.5"},
      {1234567.0f, " 1234567"},
      {12345678.0f, " 1.234568E+07"},
      {10000000.0f, " 1E+07"},
      {0.00001f, " .00001"},
      {0.00000012f, " 1.2E-07"},
      {1.0f / 3.0f, " .3333333"},
      {0.0f, " 0"},
      {-0.0f, " 0"},
      {100.0f, " 100"},
      {1234.567f, " 1234.567"},
      {123456.75f, " 123456.8"},           // the eighth digit 5 raises the seventh
      {1e-7f, " .0000001"},                // e + n = -6: still fixed
      {1.5e-7f, " 1.5E-07"},               // e = -8: exponent form
      {9.999999682655225e-23f, " 1E-22"},  // 9999999|68...: the carry runs out of all nines
      {-3000000.0f, "-3000000"},
      {FLT_MAX, " 3.402823E+38"},
      {-FLT_TRUE_MIN, "-1.401298E-45"},
  };
  // The value is streamed so that a failure names its row of the table.
  for (const Case& c : cases) EXPECT_EQ(plainNumberText(c.value), c.text) << c.value;
}

TEST(PlainNumberText, InfiniteValuesAreAnOverflow) {
  for (float value : {INFINITY, -INFINITY, NAN})
    EXPECT_EQ(raisedNumber([&] { plainNumberText(value); }), 6) << value;
}

// Any single value fits 13 characters and reads back as itself or a close neighbour.
TEST(PlainNumberText, TextsFitThirteenCharactersAndReadBack) {
  // The fixed seed gives the same values on every run.
  std::mt19937 bits(12345);
  for (int i = 0; i < 200000; ++i) {
    // Random bit patterns, unlike random numbers from a range, reach all magnitudes, subnormal
    // values included.
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits()));
    if (!std::isfinite(value)) continue;
    const std::string text = plainNumberText(value);
    // The longest form is a sign, a digit, the point, six digits and an exponent such as E-45: 1 +
    // 8 + 4 = 13.
    ASSERT_LE(text.size(), 13u) << value;
    const float back = singleFromItem(text.substr(text[0] == ' ' ? 1 : 0));  // items hold no blank
    // Rounding to seven digits moves a value by at most 5e-7 of itself, and reading back into a
    // float adds a little; FLT_TRUE_MIN covers the smallest values, where neighbours lie
    // relatively far apart.
    ASSERT_LE(std::fabs(back - value), std::fabs(value) * 6e-7f + FLT_TRUE_MIN) << text;
  }
}

}  // namespace
