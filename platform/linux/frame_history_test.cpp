#include "platform/linux/frame_history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A frame told apart from its neighbours and from the frames a history's size before it.
std::int16_t frameValue(std::int64_t frame) { return static_cast<std::int16_t>(frame * 7 - 3000); }

// Writes of every kind into a history of 10 frames: short ones, ones that wrap, one of
// exactly its size, and ones longer than it; after each, what it gives back from any frame on
// is what was written there, as far back as it holds.
TEST(FrameHistory, GivesBackTheLastFramesWrittenWhereverTheWritesWrap) {
  FrameHistory history(10);
  std::vector<std::int16_t> written;
  for (const std::int64_t count : {3, 7, 4, 9, 10, 1, 25, 2, 13}) {
    const auto first = static_cast<std::int64_t>(written.size());
    std::vector<std::int16_t> data;
    for (std::int64_t f = first; f < first + count; ++f) data.push_back(frameValue(f));
    history.keep(data.data(), count, first);
    written.insert(written.end(), data.begin(), data.end());
    const auto to = static_cast<std::int64_t>(written.size());
    for (std::int64_t from = std::max<std::int64_t>(0, to - 14); from <= to; ++from) {
      const std::int64_t kept = std::max(from, to - 10);
      const std::vector<std::int16_t> expected(written.begin() + kept, written.end());
      EXPECT_EQ(history.between(from, to), expected)
          << "after writing " << count << " at " << first << ", from " << from;
    }
  }
}

}  // namespace
