#pragma once

#include <cstdint>
#include <optional>

#include "platform/queued_sounds.h"
#include "platform/system_clock.h"

// The stream's shape and the pacing margins, in frames at the stream's rate.
struct PaceFrames {
  unsigned rate = 48000;
  std::int64_t period = 1024;
  std::int64_t buffer = 4096;
  std::int64_t step = 82;  // one tone step
  // Once less than this is queued ahead of the ear the stream is padded with silence, so
  // that it never runs dry.
  std::int64_t padAhead = 960;
  // The program may queue its next sound early, whatever the two-ahead rule says, while
  // less than this is queued ahead of what the stream may have taken (mostTaken).
  std::int64_t fedAhead = 4800;
};

// What a stream answered when it was last asked: the frames it can take, whether it is
// consuming, and its delay when it gave one.
struct StreamReport {
  std::int64_t avail = 0;
  bool running = false;
  std::optional<std::int64_t> delay;
};

// What the audio thread does next.
struct PaceStep {
  enum class Kind {
    kWrite,      // render and write `frames`
    kSleep,      // wait `wait` cycles, or until a sound is queued
    kAwaitRoom,  // wait until the stream has room
    kStop,       // stop the stream: the last sound has been heard and no other came
  };
  Kind kind = Kind::kSleep;
  std::int64_t frames = 0;
  Cycles wait = 0;
};

// The rules that keep a playback stream fed and the program in step with what is heard:
// what is heard now, whether the program may queue its next sound (two ahead of the ear),
// when its waits are over, when the stream is padded with silence and how much, and when an
// idle stream is stopped. No stream, lock or thread of its own: it is told what was written,
// what the stream reported, the ends of the queued sounds and the time. Frames are numbered
// as the synthesiser numbers them; every frame rendered is written.
class SoundPacer {
 public:
  explicit SoundPacer(const PaceFrames& frames, Cycles now = 0);

  const PaceFrames& frames() const { return frames_; }
  Cycles framesToCycles(std::int64_t frames) const;

  // The program's side.
  // A sound was queued that ends at frame `end`.
  void queued(std::int64_t end) { schedule_.queued(end); }
  // Every queued sound was dropped.
  void cleared() { schedule_.clear(-1); }
  std::int64_t lastEnd() const { return schedule_.lastEnd(); }
  // The frame being heard now (estimated between the stream's reports).
  std::int64_t heardFrame(Cycles now) const;
  // The frame up to which the stream may have passed its sound on: what is heard, or, while a
  // running stream tells no delay, what the clock since its start allows.
  std::int64_t mostTaken(Cycles now) const;
  // The end of the sound a wait for room that begins now is about.
  std::int64_t roomGate(Cycles now) const { return schedule_.gate(heardFrame(now)); }
  bool mayQueue(std::int64_t gate, Cycles now) const;
  bool idle(Cycles now) const;
  // How long a wait may sleep before it looks again, when nothing wakes it sooner.
  Cycles roomWait(std::int64_t gate, Cycles now) const;
  Cycles idleWait(Cycles now) const;

  // The audio thread's side.
  // A run of sounds begins on a stopped stream.
  void starts() { dryAt_ = -1; }
  // What the stream can take when a write has just told it (asking again would go through a
  // sound server's locks for nothing); otherwise the stream is to be measured.
  std::optional<std::int64_t> knownRoom(Cycles now);
  // Takes in what the stream reported and returns the frames it can take.
  std::int64_t measured(const StreamReport& report, Cycles now);
  // What to do next, with `framesLeft` of sound still to render and `room` in the stream.
  PaceStep next(std::int64_t framesLeft, std::int64_t room, Cycles now);
  // `frames` were written into a stream that had `room`.
  void wrote(std::int64_t frames, std::int64_t room, Cycles now);
  // Whether a write of `frames` into `room` left less than a period free.
  bool fullAfter(std::int64_t frames, std::int64_t room) const {
    return room - frames < frames_.period;
  }
  // The stream was stopped (or lost): nothing of it is playing.
  void stopped(Cycles now);
  std::int64_t written() const { return written_; }

 private:
  void report(std::int64_t pending, bool running, bool delayKnown, Cycles now);
  // A wait of `wait` cycles for the sleeps of the program, within their bounds.
  static Cycles programWait(Cycles wait);

  PaceFrames frames_;
  QueuedSounds schedule_;
  std::int64_t written_ = 0;  // frames written to the stream
  std::int64_t pending_ = 0;  // frames written but not yet heard, at reportedAt_
  Cycles reportedAt_ = 0;
  bool running_ = false;              // the stream is consuming frames
  bool delayKnown_ = false;           // the running stream told its delay at the last report
  Cycles startedAt_ = -1;             // when the stream started playing; -1 while it is stopped
  std::int64_t startFrame_ = 0;       // the first frame it held then
  Cycles dryAt_ = -1;                 // when no sound was last found to render; -1 while there is
  std::int64_t roomAfterWrite_ = -1;  // what the stream could still take after the last write
  Cycles wroteAt_ = 0;
};
