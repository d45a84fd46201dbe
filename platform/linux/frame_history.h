#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// The frames last written to a stream, by frame number: what a stream that broke may have held
// unheard, to be written again into the one opened in its place. Holds the last size() frames
// kept, each at its number modulo the size. One thread at a time.
class FrameHistory {
 public:
  explicit FrameHistory(std::int64_t size = 0) : frames_(static_cast<std::size_t>(size), 0) {}

  std::int64_t size() const { return static_cast<std::int64_t>(frames_.size()); }
  // Keeps `count` frames numbered from `firstFrame`: one copy, and a second where they wrap
  // (a division for every frame cost as much as the stream's own copy of them). Of more
  // frames than it holds, the last are kept.
  void keep(const std::int16_t* data, std::int64_t count, std::int64_t firstFrame) {
    const std::int64_t held = size();
    if (held == 0) return;
    std::int64_t at = firstFrame % held;
    for (std::int64_t done = 0; done < count;) {
      const std::int64_t run = std::min(count - done, held - at);
      std::copy_n(data + done, run, frames_.begin() + at);
      done += run;
      at = 0;
    }
  }
  // The frames from `from` to `to` (the last kept) that it still holds: those of the last
  // size() before `to`.
  std::vector<std::int16_t> between(std::int64_t from, std::int64_t to) const {
    std::vector<std::int16_t> out;
    const std::int64_t held = size();
    for (std::int64_t f = std::max(from, to - held); f < to; ++f)
      out.push_back(frames_[static_cast<std::size_t>(f % held)]);
    return out;
  }

 private:
  std::vector<std::int16_t> frames_;
};
