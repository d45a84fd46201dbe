#include "platform/linux/sound_pacer.h"

#include <algorithm>

namespace {

// How long the queue may stay empty before the stream is padded with silence (time for the
// program to queue the next sound, which it does at once unless it has stopped sending) and
// before the stream is stopped (well past any hiccup of the program).
constexpr Cycles kPadGrace = kCyclesPerSecond / 500;  // 2 ms
constexpr Cycles kStopGrace = kCyclesPerSecond / 10;

// How much later than the estimate a full stream is measured again, so that it is found
// with the room the estimate gave it (a server frees room in its own steps).
constexpr Cycles kRefillLate = kCyclesPerSecond / 500;

// A write this recent has told what the stream can take.
constexpr Cycles kRoomKnownFor = kCyclesPerSecond / 200;

}  // namespace

SoundPacer::SoundPacer(const PaceFrames& frames, Cycles now)
    : frames_(frames), reportedAt_(now), progressAt_(now) {}

void SoundPacer::queued(std::int64_t end, Cycles now) {
  // Sound queued on a stream that held none the program waits for: the wait for it to move
  // begins now, not at the last report.
  if (!holding()) progressAt_ = now;
  schedule_.queued(end);
}

Cycles SoundPacer::framesToCycles(std::int64_t frames) const {
  return frames * kCyclesPerSecond / frames_.rate;
}

std::int64_t SoundPacer::heardFrame(Cycles now) const {
  std::int64_t heard = written_ - pending_;
  if (running_) {
    // Between reports the stream plays on at its rate.
    heard += (now - reportedAt_) * frames_.rate / kCyclesPerSecond;
  }
  return std::min(heard, written_);
}

std::int64_t SoundPacer::mostTaken(Cycles now) const {
  std::int64_t taken = heardFrame(now);
  if (running_ && !delayKnown_ && startedAt_ >= 0) {
    // A stream that tells no delay yet (the pulse plug-in while its server's timing has not
    // come) shows what its server took only as the server's requests arrive, and at the
    // start of a stream they arrive two periods and more behind: fed by that measure, the
    // server ran dry after the first element, and the rest of the callsign came after the
    // second and a half the server takes to start a stream again. The server cannot have
    // played faster than the clock since the start.
    taken = std::max(taken, startFrame_ + (now - startedAt_) * frames_.rate / kCyclesPerSecond);
  }
  return std::min(taken, written_);
}

bool SoundPacer::mayQueue(std::int64_t gate, Cycles now) const {
  // Too little queued ahead of what the stream may have taken to keep it fed: go on at once.
  if (schedule_.lastEnd() - mostTaken(now) < frames_.fedAhead) return true;
  return QueuedSounds::gateOpen(gate, heardFrame(now), frames_.step);
}

bool SoundPacer::idle(Cycles now) const { return schedule_.lastEnd() <= heardFrame(now); }

Cycles SoundPacer::programWait(Cycles wait) {
  return std::clamp<Cycles>(wait, 1000, kCyclesPerSecond / 2);
}

Cycles SoundPacer::roomWait(std::int64_t gate, Cycles now) const {
  // The estimate of when the ear reaches the gate, or falls short of the fed margin.
  const std::int64_t heard = heardFrame(now);
  const std::int64_t toGate = gate - frames_.step - heard;
  const std::int64_t toFed = schedule_.lastEnd() - frames_.fedAhead - mostTaken(now);
  return programWait(framesToCycles(std::min(toGate, toFed)));
}

Cycles SoundPacer::idleWait(Cycles now) const {
  return programWait(framesToCycles(schedule_.lastEnd() - heardFrame(now)));
}

Cycles SoundPacer::stalledFor(Cycles now) const {
  return holding() ? std::max<Cycles>(0, now - progressAt_) : 0;
}

bool SoundPacer::lost(Cycles now) const {
  const Cycles since = reopenedAt_ > progressAt_ ? reopenedAt_ : progressAt_;
  return holding() && now - since >= kLostAfter + (moved_ ? 0 : kFirstMoveGrace);
}

bool SoundPacer::givenUp(Cycles now) const { return stalledFor(now) >= kLostAfter + kReopenWithin; }

void SoundPacer::reopened(Cycles now) {
  reopenedAt_ = now;
  moved_ = false;
  progressFrame_ = -1;  // the stream opened again tells its own position from the replay on
}

void SoundPacer::report(std::int64_t pending, bool running, bool delayKnown, Cycles now) {
  pending_ = std::clamp<std::int64_t>(pending, 0, written_);
  const std::int64_t heard = written_ - pending_;
  if (progressFrame_ < 0) {
    progressFrame_ = heard;
  } else if (heard > progressFrame_ || !holding()) {
    moved_ = moved_ || heard > progressFrame_;
    progressFrame_ = heard;
    progressAt_ = now;
  }
  running_ = running;
  delayKnown_ = running && delayKnown;
  if (!running) startedAt_ = -1;
  reportedAt_ = now;
}

std::optional<std::int64_t> SoundPacer::knownRoom(Cycles now) {
  std::optional<std::int64_t> room;
  if (roomAfterWrite_ >= 0 && now - wroteAt_ < kRoomKnownFor) room = roomAfterWrite_;
  roomAfterWrite_ = -1;
  return room;
}

std::int64_t SoundPacer::measured(const StreamReport& stream, Cycles now) {
  const std::int64_t room = std::min(stream.avail, frames_.buffer);
  const std::int64_t held = frames_.buffer - room;
  std::int64_t pending = held;
  // The delay adds the latency beyond the buffer. The pulse plug-in reports 0 until the
  // server's timing information has come (and fails while it has none): then what the buffer
  // holds is all there is to go by. Once it has come the delay is the measure, and the
  // buffer's fill only its floor less a period: the plug-in frees room only as its server
  // asks for a period or more, so the fill it shows runs up to a period behind (trusted in
  // full, the stream was padded too late and ran dry).
  const bool delayKnown = stream.running && stream.delay.value_or(0) > 0;
  if (delayKnown) pending = std::max(held - frames_.period, *stream.delay);
  report(pending, stream.running, delayKnown, now);
  if (delayKnown) timedHeard_ = std::max(timedHeard_, written_ - pending_);
  return room;
}

std::int64_t SoundPacer::mostInOneWrite(std::int64_t room) const {
  if (running_) return std::max(frames_.period, room);
  return std::max(frames_.period, std::min(room, frames_.buffer - frames_.period));
}

PaceStep SoundPacer::next(std::int64_t framesLeft, std::int64_t room, Cycles now,
                          std::int64_t stageEnd, bool waitsForRoom) {
  std::int64_t frames = std::min(mostInOneWrite(room), framesLeft);
  if (frames == 0) {
    if (dryAt_ < 0) dryAt_ = now;
    // No more of the program's sound is coming (or all of it has been heard): what the stage
    // makes after it is written as a sound of its own (padded little at a time, as silence
    // is, a stream whose server told no delay ran dry in the band's tail), and its end heard
    // stops the stream.
    const bool programDone = !waitsForRoom || written_ - pending_ >= schedule_.lastEnd();
    if (stageEnd > schedule_.lastEnd() && programDone && now - dryAt_ >= kPadGrace)
      return padStage(stageEnd, room, now);
    stagePadAt_ = -1;
    // The last sound has been heard and no other came: stop rather than play silence.
    if (written_ - pending_ >= schedule_.lastEnd() && now - dryAt_ >= kStopGrace)
      return {PaceStep::Kind::kStop};
    // Silence is written only when the program has had its moment to queue more and the
    // stream needs it: a running stream about to run dry, or one not yet started that holds
    // what it was given (it starts when full). Silence written early would open a gap. A
    // stream that holds nothing still to be heard, running or not, consumes at once (a file,
    // or a pipe that paces the writes): it cannot run dry, and silence would only open a gap
    // where the program was slow. It is left alone until stopped.
    Cycles wait = dryAt_ + kPadGrace - now;
    if (pending_ == 0) {
      wait = dryAt_ + kStopGrace - now;
    } else if (running_ && pending_ > frames_.padAhead) {
      wait = std::max(wait, framesToCycles(pending_ - frames_.padAhead));
    }
    if (wait > 0)
      return {PaceStep::Kind::kSleep, 0,
              std::clamp<Cycles>(wait, 100, framesToCycles(frames_.period))};
    // Little at a time: a program that is only late opens a short gap.
    frames = std::min(frames_.padAhead, room > 0 ? room : frames_.padAhead);
  } else {
    dryAt_ = -1;
    stagePadAt_ = -1;
  }
  // A stream not yet started takes what fills its buffer, so that it starts.
  if (room < frames && !running_ && room > 0) frames = room;
  if (room < frames) return {PaceStep::Kind::kAwaitRoom};
  return {PaceStep::Kind::kWrite, frames};
}

PaceStep SoundPacer::padStage(std::int64_t end, std::int64_t room, Cycles now) {
  const std::int64_t heard = heardFrame(now);
  if (end <= heard) {
    stagePadAt_ = -1;
    return {PaceStep::Kind::kStop};
  }
  if (stagePadAt_ < 0) {
    stagePadAt_ = now;
    stagePadFrom_ = written_;
  }
  // The ear as the clock has moved on since the padding began.
  std::int64_t ear = stagePadFrom_ + (now - stagePadAt_) * frames_.rate / kCyclesPerSecond;
  if (written_ > heard) ear = std::max(ear, heard);
  const std::int64_t frames =
      std::min({ear + frames_.buffer - written_, end - written_, frames_.period});
  if (frames <= 0) {
    // All of it written, or a buffer ahead of the clock: wait for the ear.
    const std::int64_t wait =
        written_ >= end ? end - heard : written_ - ear - frames_.buffer + frames_.period / 2;
    return {PaceStep::Kind::kSleep, 0,
            std::clamp<Cycles>(framesToCycles(wait), 100, framesToCycles(frames_.period))};
  }
  if (room <= 0) return {PaceStep::Kind::kAwaitRoom};
  return {PaceStep::Kind::kWrite, std::min(frames, room)};
}

void SoundPacer::wrote(std::int64_t frames, std::int64_t room, Cycles now) {
  written_ += frames;
  pending_ += frames;  // written, not yet heard
  if (!running_ && startedAt_ < 0 && room - frames <= 0) {
    // A full buffer starts the stream (its start threshold).
    startedAt_ = now;
    startFrame_ = written_ - frames_.buffer;
  }
  roomAfterWrite_ = room - frames;
  wroteAt_ = now;
}

Cycles SoundPacer::refillWait() const {
  // A stream that is not playing frees no room as time goes by: one that takes what it is
  // given at once (a pipe that paces the writes), or one that starts now that it is full.
  if (!running_) return 0;
  const std::int64_t periods = std::max<std::int64_t>(1, frames_.buffer / 2 / frames_.period);
  const std::int64_t toFree = periods * frames_.period - std::max<std::int64_t>(0, roomAfterWrite_);
  return std::max<Cycles>(framesToCycles(toFree), kRefillLate) + kRefillLate;
}

void SoundPacer::stopped(Cycles now) { report(0, false, false, now); }
