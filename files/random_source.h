#pragma once

#include <cstdint>

#include "platform/system_clock.h"

// The 24-bit pseudo-random sequence behind the callsign draw:
// s := (s x 16598013 + 12820163) mod 2^24, u = s / 2^24.
class RandomSource {
 public:
  // Seeds from the seconds since midnight, with hundredths, held in single precision: bits
  // 8 to 23 of the state become the exclusive-or of the two upper 16-bit words of that
  // value widened to double; bits 0 to 7 stay.
  void seedFromClock(const TimeOfDay& timeOfDay);
  // The next value u, 0 <= u < 1, an exact multiple of 1/2^24.
  float nextUnit();
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = 327680;
};
