#include "platform/linux/input_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/linux/linux_clock.h"

namespace {

constexpr Cycles ms(int n) { return kCyclesPerSecond * n / 1000; }

struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(ends), 0); }
  ~Pipe() {
    for (int end : ends)
      if (end >= 0) ::close(end);
  }
  void closeWriter() {
    ::close(ends[1]);
    ends[1] = -1;
  }
  int ends[2] = {-1, -1};
};

// Input ends the wait as it comes; without any the wait lasts to its end, never less; a
// descriptor that has hung up (always readable) is slept past, not spun on.
TEST(InputWait, EndsAsInputComesAndOtherwiseSleepsToItsEnd) {
  LinuxClock clock;
  {
    Pipe keys;
    InputWait wait(keys.ends[0], clock);
    const Cycles start = clock.now();
    std::thread typist([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_EQ(::write(keys.ends[1], "k", 1), 1);
    });
    EXPECT_TRUE(wait(start + ms(5000)));
    const Cycles took = clock.now() - start;
    typist.join();
    EXPECT_GE(took, ms(100));
    EXPECT_LT(took, ms(2000)) << "the key did not end the wait";
  }
  for (bool hangsUp : {false, true}) {
    Pipe keys;
    if (hangsUp) keys.closeWriter();
    InputWait wait(keys.ends[0], clock);
    for (int round = 0; round < 2; ++round) {
      const Cycles until = clock.now() + ms(150);
      EXPECT_FALSE(wait(until)) << (hangsUp ? "hung up" : "quiet");
      EXPECT_GE(clock.now(), until) << (hangsUp ? "hung up" : "quiet") << ": ended early";
    }
  }
}

}  // namespace
