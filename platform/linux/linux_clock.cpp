/*
 * Converts between kernel nanoseconds and cycles, rounding now() down and sleepUntil() up so that
 * a sleeper does not wake early.
 */
#include "platform/linux/linux_clock.h"

#include <cerrno>
#include <ctime>

namespace {
long long monotonicNanoseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}
}  // namespace

LinuxClock::LinuxClock() : startNanoseconds_(monotonicNanoseconds()) {}

Cycles LinuxClock::now() {
  long long elapsed = monotonicNanoseconds() - startNanoseconds_;
  // Whole seconds and the remainder are scaled apart: multiplying all the nanoseconds at once
  // would overflow 64 bits after about two hours.
  return elapsed / 1000000000 * kCyclesPerSecond +
         elapsed % 1000000000 * kCyclesPerSecond / 1000000000;
}

TimeOfDay LinuxClock::timeOfDay() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  tm local{};
  localtime_r(&t.tv_sec, &local);
  // The last field is in hundredths: 250000000 ns gives 25.
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(t.tv_nsec / 10000000)};
}

void LinuxClock::sleepUntil(Cycles t) {
  if (t == kNoDeadline) t = now() + 3600 * kCyclesPerSecond;  // callers loop on their condition
  // Round up so that the wake-up is never before t.
  long long ns = t / kCyclesPerSecond * 1000000000 +
                 (t % kCyclesPerSecond * 1000000000 + kCyclesPerSecond - 1) / kCyclesPerSecond +
                 startNanoseconds_;
  timespec until{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
  // The deadline is absolute, so a sleep cut short by a signal resumes with the same value.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}
