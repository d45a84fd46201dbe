#pragma once

#include <cstdint>
#include <limits>

// Time inside the trainer is counted in cycles of the PC timer's 1193180 Hz oscillator: a
// tone step is exactly 2048 cycles and a clock tick 65536, so no unit of the system rounds.
using Cycles = std::int64_t;

inline constexpr Cycles kCyclesPerSecond = 1193180;
inline constexpr Cycles kCyclesPerTick = 65536;  // one SystemClock tick, about 54.93 ms
inline constexpr Cycles kCyclesPerStep = 2048;   // one tone step, about 1.716 ms
inline constexpr Cycles kNoDeadline = std::numeric_limits<Cycles>::max();

// The number of the steady clock tick that contains the moment t.
constexpr std::int64_t tickAt(Cycles t) { return t / kCyclesPerTick; }

// The clock ticks of a wait of `seconds` (1 or more): 18 a second and seconds / 5 rounded to
// the nearest, the clock's 18.2 ticks a second as whole ticks (1 s is 18, 3 s 55, 5 s 91).
constexpr std::int64_t ticksOfSeconds(int seconds) {
  return std::int64_t{seconds} * 18 + (std::int64_t{seconds} + 2) / 5;
}

struct TimeOfDay {
  int hours = 0;  // 0 to 23
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// The steady clock and the time of day. The real one follows CLOCK_MONOTONIC and local time;
// the simulated one is virtual time that moves only when the program waits.
class SystemClock {
 public:
  virtual ~SystemClock() = default;
  // Monotonic time since an arbitrary start, never negative.
  virtual Cycles now() = 0;
  virtual TimeOfDay timeOfDay() = 0;
  // Returns at the moment t (at once when t has passed).
  virtual void sleepUntil(Cycles t) = 0;
};
