#pragma once

#include <cstdint>
#include <stdexcept>

// The sound went away for good while the program was sending (the sound server stopped, the
// card was unplugged) and could not be had back. Raised by waitForRoom, enqueue and waitIdle
// once the device has given up; the message says what happened, in words for the user.
class ToneDeviceLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The tone generator: a queue of sounds, each a frequency and a length in tone steps of
// 2048/1193180 s, played one after the other with no gap. A frequency of 0 or 32767 is
// silent and only takes its time; any other is a square wave.
//
// Main thread only; implementations play the queue on their own timing.
class ToneDevice {
 public:
  virtual ~ToneDevice() = default;
  // Waits while more than one sound is waiting to start or the playing sound has more than
  // one step left to be heard: the program runs at most two sounds ahead of the ear.
  // These three raise ToneDeviceLost once the sound cannot be played any more.
  virtual void waitForRoom() = 0;
  // Queues a sound of `steps` (1 to 65535) steps behind the ones already queued.
  virtual void enqueue(std::int16_t frequency, std::uint16_t steps) = 0;
  // Waits until every queued sound has been heard.
  virtual void waitIdle() = 0;
  // Drops every queued sound and falls silent at once. Never raises.
  virtual void stopAll() = 0;
};
