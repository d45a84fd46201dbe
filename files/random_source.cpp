#include "files/random_source.h"

#include <bit>

namespace {
constexpr std::uint32_t kMultiplier = 16598013;
constexpr std::uint32_t kIncrement = 12820163;
constexpr std::uint32_t kStateMask = 0xFFFFFF;  // 24 bits
constexpr float kUnit = 16777216.0f;            // 2^24
}  // namespace

void RandomSource::seedFromClock(const TimeOfDay& timeOfDay) {
  const int hundredths =
      ((timeOfDay.hours * 60 + timeOfDay.minutes) * 60 + timeOfDay.seconds) * 100 +
      timeOfDay.hundredths;
  // The count of hundredths is exact in single precision; one float division then gives the
  // seconds rounded once to single precision, as the clock reports them.
  const float seconds = static_cast<float>(hundredths) / 100.0f;
  const auto bits = std::bit_cast<std::uint64_t>(static_cast<double>(seconds));
  const auto high = static_cast<std::uint32_t>((bits >> 48) & 0xFFFF);
  const auto middle = static_cast<std::uint32_t>((bits >> 32) & 0xFFFF);
  state_ = ((high ^ middle) << 8) | (state_ & 0xFF);
}

float RandomSource::nextUnit() {
  // 32-bit wrap-around keeps the low 24 bits of the product exact.
  state_ = (state_ * kMultiplier + kIncrement) & kStateMask;
  return static_cast<float>(state_) / kUnit;
}
