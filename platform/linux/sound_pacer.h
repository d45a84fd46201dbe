#pragma once

#include <algorithm>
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
  // A sound was queued at `now` that ends at frame `end`.
  void queued(std::int64_t end, Cycles now);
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
  // How long the stream has held sound still to be heard without its heard position moving
  // (or without a report at all, from an audio thread held up in the sound library); 0
  // while it moves or holds nothing the program waits for.
  Cycles stalledFor(Cycles now) const;
  // Whether a stream that has not moved for too long is to be taken for lost and opened
  // again: after kLostAfter without progress, and again every kLostAfter that a stream
  // opened again does not move either. A stream that has not moved yet since its start gets
  // kFirstMoveGrace more: the pulse plug-in at a desktop's long latency shows nothing for
  // the first 1.8 s and more of every stream.
  bool lost(Cycles now) const;
  // Whether the device is to be given up: the sound has not moved since long enough for a
  // stream opened again to have played (kLostAfter + kReopenWithin), whatever the audio
  // thread is doing. The main thread's waits end there.
  bool givenUp(Cycles now) const;
  static constexpr Cycles kLostAfter = 2 * kCyclesPerSecond;
  static constexpr Cycles kReopenWithin = 6 * kCyclesPerSecond;
  static constexpr Cycles kFirstMoveGrace = 2 * kCyclesPerSecond;

  // The audio thread's side.
  // A run of sounds begins on a stopped stream.
  void starts() {
    dryAt_ = -1;
    moved_ = false;
  }
  // What the stream can take when a write has just told it (asking again would go through a
  // sound server's locks for nothing); otherwise the stream is to be measured.
  std::optional<std::int64_t> knownRoom(Cycles now);
  // Takes in what the stream reported and returns the frames it can take.
  std::int64_t measured(const StreamReport& report, Cycles now);
  // What to do next, with `framesLeft` of sound still to render and `room` in the stream, and
  // the render stage making sound of its own until frame `stageEnd` (0: none). Once the
  // program's sound has all been rendered and the program has had its moment to queue more,
  // unless it `waitsForRoom` (more of its sound is coming: padding the stage's sound then would
  // open a gap in it), a stage that sounds on past it is padded as padStage says, and the
  // stream stops once the ear has had both.
  PaceStep next(std::int64_t framesLeft, std::int64_t room, Cycles now, std::int64_t stageEnd = 0,
                bool waitsForRoom = false);
  // The stage's padding: what to do while the render stage makes sound of its own until frame
  // `end` (the band's tail, or its pause before a callsign), or kStop once the ear has heard
  // `end`. The stream is kept as full as a continuous sound keeps it
  // (a server that is given only a little ahead of its ear runs dry, and a stream that
  // ran dry starts again only when full, a server's start latency later), and a stream not
  // started is filled at once; but never more than a buffer ahead of the clock since the
  // stage's padding began, as a stream that takes everything at once (a file, a pipe that
  // paces the writes) would take the stage's frames as fast as they are made.
  PaceStep padStage(std::int64_t end, std::int64_t room, Cycles now);

  // `frames` were written into a stream that had `room`.
  void wrote(std::int64_t frames, std::int64_t room, Cycles now);
  // After a write that left the stream full: how long the audio thread may sleep before it
  // measures again, for the stream to have room for whole periods by then (half its buffer,
  // a period at the least), its room growing at the rate. 0 for a stream that is not
  // playing: its room is to be waited for on the stream.
  Cycles refillWait() const;
  // Whether a write of `frames` into `room` left less than a period free.
  bool fullAfter(std::int64_t frames, std::int64_t room) const {
    return room - frames < frames_.period;
  }
  // The stream was stopped (or lost): nothing of it is playing.
  void stopped(Cycles now);
  // The stream was closed and opened again at `now`, and what it held unheard written again:
  // its heard position starts afresh.
  void reopened(Cycles now);
  std::int64_t written() const { return written_; }
  // The frame the stream has played up to at the least, by its reports: the last one, or the
  // last one that told a delay, whichever is further (the ear never goes back, but a stream
  // whose server stopped answering tells no delay any more, and its buffer's fill alone
  // would put the ear a buffer back).
  std::int64_t heardAtLeast() const { return std::max(written_ - pending_, timedHeard_); }

 private:
  // The most of the program's sound one write gives a stream that can take `room`. Every
  // write is a call into the plug-in whatever its length (a sound server's plug-in wakes its
  // thread for it, ALSA's file device makes a write of its own), so a playing stream gets all
  // it has room for. One not playing gets up to a period less than its buffer: a card then
  // starts on a period of its own, as it always has, and ALSA's file device, which takes every
  // write at once and never starts (a write of its whole buffer would start its null output),
  // is written a buffer in two writes and measured after them, as after four of a period.
  std::int64_t mostInOneWrite(std::int64_t room) const;
  void report(std::int64_t pending, bool running, bool delayKnown, Cycles now);
  // Whether sound the program waits for is still to be heard, by the last report.
  bool holding() const { return schedule_.lastEnd() > written_ - pending_; }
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
  Cycles progressAt_ = 0;            // when the heard position last moved (or nothing was held)
  std::int64_t progressFrame_ = -1;  // the heard position then; -1 after a reopening
  Cycles reopenedAt_ = -1;           // when the stream was last opened again for not moving
  std::int64_t timedHeard_ = 0;      // the heard frame at the last report that told a delay
  bool moved_ = false;               // the stream has moved since it started or was reopened
  // When the stage's padding began (-1 while the program's sound is written) and the frames
  // written then.
  Cycles stagePadAt_ = -1;
  std::int64_t stagePadFrom_ = 0;
};
