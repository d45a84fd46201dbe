#include "platform/linux/input_wait.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

bool InputWait::operator()(Cycles until) {
  while (!hungUp_) {
    const Cycles left = until - clock_->now();
    if (left <= 0) return false;
    const long long nanoseconds = static_cast<long long>(left) * 1000000000 / kCyclesPerSecond + 1;
    const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000),
                           static_cast<long>(nanoseconds % 1000000000)};
    pollfd input{descriptor_, POLLIN, 0};
    const int ready = ppoll(&input, 1, &timeout, nullptr);
    if (ready < 0 && errno == EINTR) continue;  // a signal (a resize): sleep on
    if (ready <= 0) return false;
    if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hungUp_ = true;
      break;
    }
    return true;
  }
  clock_->sleepUntil(until);
  return false;
}
