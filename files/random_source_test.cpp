#include "files/random_source.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(RandomSource, FirstValueWithoutSeedingIsFixed) {
  RandomSource random;
  EXPECT_EQ(random.nextUnit(), 11837123.0f / 16777216.0f);
  EXPECT_EQ(random.state(), 11837123u);
}

TEST(RandomSource, RunsThroughEvery24BitStateOnceAndStaysBelowOne) {
  RandomSource random;
  const std::uint32_t start = random.state();
  std::uint32_t steps = 0;
  float largest = 0;
  do {
    const float u = random.nextUnit();
    ASSERT_EQ(u * 16777216.0f, static_cast<float>(random.state()));  // exact multiple of 2^-24
    largest = std::max(largest, u);
    ++steps;
  } while (random.state() != start && steps <= (1u << 24));
  EXPECT_EQ(steps, 1u << 24);
  EXPECT_EQ(largest, 16777215.0f / 16777216.0f);
}

TEST(RandomSource, SeedXorsTheUpperWordsOfTheWidenedSecondsIntoBits8To23) {
  struct Case {
    TimeOfDay time;
    std::uint32_t upperBits;  // bits 8-23 of the state after seeding
  } cases[] = {
      {{12, 0, 0, 0}, 0x58E500},     // 43200.0 = 0x40E51800'00000000
      {{23, 59, 59, 99}, 0x570A00},  // 86399.99 as a float: 0x40F517FF'E0000000
      {{0, 0, 0, 1}, 0x456500},      // 0.01 as a float: 0x3F847AE1'40000000
      {{12, 34, 56, 78}, 0x5EFF00},  // 45296.78 as a float: 0x40E61E19'00000000
      {{0, 0, 0, 0}, 0x000000},
  };
  for (const Case& c : cases) {
    RandomSource random;
    random.nextUnit();  // state 0xB49EC3: its low byte must survive the seeding
    random.seedFromClock(c.time);
    EXPECT_EQ(random.state(), c.upperBits | 0xC3) << c.time.hours << ":" << c.time.minutes << ":"
                                                  << c.time.seconds << "." << c.time.hundredths;
  }
}

}  // namespace
