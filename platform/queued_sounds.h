#pragma once

#include <algorithm>
#include <cstdint>

// The frequency that asks for a silent interval.
inline constexpr std::int16_t kSilence = 32767;

// Whether a sound of `frequency` is heard: 1 to 32766 sound, 0, kSilence and the negative
// frequencies only take their time.
constexpr bool soundsAloud(std::int16_t frequency) { return frequency > 0 && frequency < kSilence; }

// The schedule of the sounds queued on a tone device, in one unit of time (cycles, or the
// frames of a stream): sounds play back to back, and one queued on an idle device starts when
// it is queued. It keeps the ends of the last two, which is all the two-ahead rule needs.
class QueuedSounds {
 public:
  // `start`: where the schedule stands before the first sound (the end of none).
  explicit QueuedSounds(std::int64_t start = -1) : previous_(start), last_(start) {}

  // Queues a sound of `length` at `now` and returns its end.
  std::int64_t queue(std::int64_t now, std::int64_t length) {
    return queued(std::max(last_, now) + length);
  }
  // Records a sound queued that ends at `end` (placed by its caller), and returns it.
  std::int64_t queued(std::int64_t end) {
    previous_ = last_;
    last_ = end;
    return end;
  }
  // Forgets every queued sound, as if the last had ended at `now`.
  void clear(std::int64_t now) { previous_ = last_ = now; }

  // The end of the last sound queued.
  std::int64_t lastEnd() const { return last_; }
  // The sound a wait for room is about, chosen as the program asks at `heard`: the one
  // before the last, or the last when it is the only one still to be heard. The program may
  // go on once that sound is down to its last step (see mayQueue).
  std::int64_t gate(std::int64_t heard) const { return previous_ > heard ? previous_ : last_; }
  // Whether at `heard` the program may queue its next sound, waiting on the sound that ends
  // at `gate`: it is in its last `step`, or past it.
  static bool gateOpen(std::int64_t gate, std::int64_t heard, std::int64_t step) {
    return gate - heard <= step;
  }

 private:
  std::int64_t previous_;
  std::int64_t last_;
};
