/*
 * Sleeps until input arrives or a clock deadline passes, leaving any input unread.
 */
#include "platform/linux/input_wait.h"

#include <algorithm>
#include <cerrno>
#include <ctime>

int pollFor(std::span<pollfd> descriptors, Cycles wait) {
  // Rounds up before adding the microsecond: at 1193180 cycles a second, one cycle is 838.1 ns, so
  // 839 + 1000 = 1839.
  const long long nanoseconds =
      (static_cast<long long>(std::max<Cycles>(wait, 0)) * 1000000000 + kCyclesPerSecond - 1) /
          kCyclesPerSecond +
      1000;
  const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                         static_cast<long>(nanoseconds % 1000000000)};
  return ppoll(descriptors.data(), descriptors.size(), &timeout, nullptr);
}

bool InputWait::operator()(Cycles until) {
  while (!hungUp_) {
    // Recomputed on each pass, so signals do not push the deadline back.
    const Cycles left = until - clock_->now();
    if (left <= 0) return false;
    pollfd input{descriptor_, POLLIN, 0};
    const int ready = pollFor(std::span(&input, 1), left);
    if (ready < 0 && errno == EINTR) continue;  // a signal (a resize): sleep on
    if (ready <= 0) return false;
    if (input.revents & kHungUp) {
      hungUp_ = true;
      break;
    }
    return true;
  }
  clock_->sleepUntil(until);
  return false;
}
