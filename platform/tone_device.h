#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>

// The sound went away for good while the program was sending (the sound server stopped, the
// card was unplugged) and could not be had back. Raised by waitForRoom, enqueue and waitIdle
// once the device has given up; the message says what happened, in words for the user.
class ToneDeviceLost : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One sound of a run handed to the tone device together: a frequency and its steps.
struct ToneRequest {
  std::int16_t frequency = 0;
  std::uint16_t steps = 0;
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
  // Queues `sounds` as waitForRoom and enqueue for each in turn would, returning (or raising)
  // when the last of those calls would: the sounds are heard the same, and the moment the
  // program goes on is the same. A device that plays on its own timing may take them sooner,
  // so that it need not wake the program for each; this one does them in turn.
  virtual void enqueueRun(std::span<const ToneRequest> sounds) {
    for (const ToneRequest& sound : sounds) {
      waitForRoom();
      enqueue(sound.frequency, sound.steps);
    }
  }
  // Waits until every queued sound has been heard.
  virtual void waitIdle() = 0;
  // Has the waits (waitForRoom, enqueueRun's and waitIdle) call `hook` as soon as a key is
  // typed while they sleep, and then go on to end when they would have; what the hook raises
  // comes out of the wait. The hook must read what was typed (as Keyboard::noteArrivals
  // does), or it is called again. Empty: nothing is called. False when the device cannot
  // (this one): it then never calls the hook, and keys typed meanwhile are seen only after
  // each wait.
  virtual bool callOnKeysDuringWaits(std::function<void()> hook) {
    (void)hook;
    return false;
  }
  // Drops every queued sound and falls silent at once. Never raises.
  virtual void stopAll() = 0;

 protected:
  // enqueueRun for a device that takes sounds ahead of the waits. Each wait between the
  // first and the last is about an earlier sound than the last one's, and ends no later: the
  // sounds before the last are queued together by `queue` after the first wait, and the
  // last after the wait for it, which is the moment the program goes on.
  void enqueueRunAhead(std::span<const ToneRequest> sounds,
                       const std::function<void(std::span<const ToneRequest>)>& queue) {
    if (sounds.empty()) return;
    waitForRoom();
    if (sounds.size() > 1) {
      queue(sounds.first(sounds.size() - 1));
      waitForRoom();
    }
    queue(sounds.last(1));
  }
};
