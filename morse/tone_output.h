#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/queued_sounds.h"
#include "platform/screen.h"
#include "platform/tone_device.h"

// The tone steps that a duration in tone ticks is queued as: n + n/2 for n = durationTicks x
// 22 rounded half to even, each held at 65535; 0 for a duration that queues nothing. For
// the durations ToneOutput::tone accepts (0 up to 65535.5 ticks); the one rule every
// sender and every test of the timing uses.
std::uint16_t toneStepsFor(float durationTicks);

// The tone output of the keyer: durations in tone ticks (33 steps of 2048/1193180 s, about
// 56.64 ms), resolved to 1/22 of a tick, queued on the tone device at most two sounds ahead
// of what is heard. Main thread only.
class ToneOutput {
 public:
  ToneOutput(ToneDevice& device, Screen& console) : device_(device), console_(console) {}

  // Queues a square wave of `frequency` Hz lasting `durationTicks`. Raises RunError(5) for a
  // negative duration (negative zero too) or one that rounds to 65536 ticks or more. A
  // duration of exactly 0 stops all sound at once. A duration of at most 1/44 tick queues
  // nothing. Otherwise it waits for room in the queue, then raises RunError(5) for a
  // frequency of 1 to 36 or below 0 (0 and 32767 are silent), and queues
  // toneStepsFor(durationTicks) steps.
  void tone(std::int16_t frequency, float durationTicks);
  // A run of tones and silences, each (frequency, durationTicks).
  struct Sound {
    std::int16_t frequency = 0;
    float durationTicks = 0;
  };
  // Sends `sounds` as tone() for each in turn would: the same sounds queued, the same errors
  // raised, returning at the same moment; the device is given them together (see
  // ToneDevice::enqueueRun), so that it need not wake the program for each.
  void run(std::span<const Sound> sounds);
  // Sends sounds whose lengths the caller worked out on the step grid itself (a fist's), as
  // run() does: a sound of 0 steps queues nothing, and a refused frequency raises
  // RunError(5) once there is room for it.
  void runSteps(std::span<const ToneRequest> sounds);
  // The steps a duration is queued as, with tone()'s checks: RunError(5) for a negative
  // duration or one that rounds to 65536 ticks or more; 0 for one that queues nothing (and
  // for exactly 0, which tone() takes as a stop).
  static std::uint16_t checkedSteps(float durationTicks);
  // A silent interval: tone(kSilence, durationTicks).
  void silence(float durationTicks) { tone(kSilence, durationTicks); }
  // Waits until every queued sound has been heard, then rings the console's bell.
  void beep();
  // Drops every queued sound and falls silent at once (the endings of the program).
  void stopAll() { device_.stopAll(); }

 private:
  // Adds a sound to the run being gathered: none of 0 steps; RunError(5), after what came
  // before it, for a refused frequency.
  void add(const ToneRequest& sound);
  // Hands the run gathered so far to the device.
  void handOver();

  ToneDevice& device_;
  Screen& console_;
  std::vector<ToneRequest> pending_;  // a run's sounds not yet handed to the device
};
