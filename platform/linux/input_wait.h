#pragma once

#include <poll.h>

#include <span>

#include "platform/system_clock.h"

// Sleeps in ppoll() on `descriptors` for `wait` cycles at most (none when negative), a
// microsecond more than the clock needs to have reached the end; what ppoll() returns.
int pollFor(std::span<pollfd> descriptors, Cycles wait);
// What a descriptor the keys come from tells once it has hung up: it stays readable for good.
inline constexpr short kHungUp = POLLHUP | POLLERR | POLLNVAL;

// A wait on a descriptor the keys come from (the terminal's), for a tone device that sleeps on
// the clock: it sleeps until input is there to read or `until` has come, whichever is first,
// and tells which (true for input). It does not read: the caller's hook must, or the next
// wait ends at once. A descriptor that hangs up stays readable, so from then on the wait only
// sleeps: the keyboard's own wait ends the program.
class InputWait {
 public:
  InputWait(int descriptor, SystemClock& clock) : descriptor_(descriptor), clock_(&clock) {}
  bool operator()(Cycles until);

 private:
  int descriptor_;
  SystemClock* clock_;
  bool hungUp_ = false;
};
