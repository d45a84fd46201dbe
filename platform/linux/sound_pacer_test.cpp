#include "platform/linux/sound_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/tone_synthesiser.h"

// The pacer driven as the audio thread and the main thread drive it, over simulated streams
// on a virtual clock that moves in steps of a tenth of a millisecond. Every stream plays at
// 48 kHz; what the ear hears is the stream's own account, not the pacer's estimate.

namespace {

constexpr unsigned kRate = 48000;
constexpr Cycles kTick = kCyclesPerSecond / 10000;

Cycles ms(double m) { return static_cast<Cycles>(m * kCyclesPerSecond / 1000); }
std::int64_t framesIn(Cycles t) { return t * kRate / kCyclesPerSecond; }

// How a simulated stream consumes what it is given.
enum class Consumer {
  kAtOnce,   // takes every write at once into a pipe drained at the rate, and tells neither
             // that it plays nor a delay (ALSA's file device)
  kStrides,  // a server that takes `stride` frames whenever it holds less than `lead`
};

struct StreamBehaviour {
  Consumer consumer = Consumer::kStrides;
  std::int64_t period = 1024;
  std::int64_t buffer = 4096;
  std::int64_t stride = 1024;
  std::int64_t lead = 1024;    // what the server keeps queued ahead of the ear
  Cycles delayFromStart = -1;  // the delay reads 0 until this long after a start; -1: never
  Cycles roomLag = 0;          // the room shows what the server took this long ago
};

// A playback stream: the client's buffer, the server behind it, and the ear.
class SimStream {
 public:
  explicit SimStream(const StreamBehaviour& b) : b_(b) {}

  bool broken = false;
  int underruns = 0;
  int drops = 0;

  void advance(Cycles now) {
    if (b_.consumer == Consumer::kAtOnce) {
      // The pipe: a write returns once its frames are drained, the last one as it begins.
      taken_ = written_;
      if (running_) ear_ = std::min(written_, earAtStart_ + framesIn(now - startedAt_));
      return;
    }
    if (!running_) return;
    const std::int64_t playing = earAtStart_ + framesIn(now - startedAt_);
    for (;;) {
      ear_ = std::min(playing, taken_);
      const std::int64_t held = written_ - taken_;
      if (taken_ - ear_ >= b_.lead || held == 0) break;
      if (held < b_.stride && taken_ > ear_) break;  // a partial stride only when starving
      taken_ += std::min(b_.stride, held);
      takes_.push_back({now, taken_});
    }
    if (ear_ == taken_ && written_ == taken_ && playing > ear_) {
      ++underruns;
      running_ = false;
      xrun_ = true;
    }
  }
  std::int64_t room(Cycles now) const {
    std::int64_t shown = b_.consumer == Consumer::kAtOnce ? taken_ : 0;
    for (const auto& [at, taken] : takes_)
      if (at <= now - b_.roomLag) shown = taken;
    return b_.buffer - (written_ - shown);
  }
  bool measure(StreamReport& r, Cycles now) {
    if (broken) return false;
    xrun_ = false;  // recovered: prepared again, what it held was played
    r.avail = room(now);
    // ALSA's file device never tells it plays: its null output stays prepared.
    r.running = running_ && b_.consumer != Consumer::kAtOnce;
    r.delay.reset();
    if (r.running) {
      const bool timed = b_.delayFromStart >= 0 && now - startedAt_ >= b_.delayFromStart;
      timed_ = timed_ || timed;
      r.delay = timed ? written_ - ear_ : 0;
    }
    return true;
  }
  // Writes `frames` of synthesiser frames from `first`; false when the stream is broken.
  bool write(std::int64_t first, std::int64_t frames, Cycles now) {
    if (broken) return false;
    for (std::int64_t f = first; f < first + frames; ++f) frameAt_.push_back(f);
    written_ += frames;
    if (b_.consumer == Consumer::kAtOnce) taken_ = written_;
    if (!running_ && (b_.consumer == Consumer::kAtOnce || written_ - taken_ >= b_.buffer)) {
      running_ = true;
      startedAt_ = now;
      earAtStart_ = ear_;
    }
    return true;
  }
  // When the pipe of a stream that takes every write at once begins to drain the last frame
  // written: a write returns then.
  Cycles lastDrainingAt() const {
    return startedAt_ + (written_ - 1 - earAtStart_) * kCyclesPerSecond / kRate;
  }
  void drop() {
    ++drops;
    running_ = false;
    written_ = taken_ = ear_;
    frameAt_.resize(static_cast<std::size_t>(ear_));
    takes_.assign(1, {std::numeric_limits<Cycles>::min() / 2, taken_});
  }
  bool running() const { return running_; }
  // The synthesiser's frame after the last the ear has heard; `slop` frames further while
  // the stream has told no delay (what its server holds is unknown until then).
  std::int64_t heardUpTo(std::int64_t slop = 0) const {
    const std::int64_t ear = std::max<std::int64_t>(0, ear_ + (timed_ ? 0 : slop));
    if (ear == 0) return 0;
    return frameAt_[static_cast<std::size_t>(std::min(ear, written_) - 1)] + 1;
  }

 private:
  StreamBehaviour b_;
  bool running_ = false;
  bool xrun_ = false;
  bool timed_ = false;  // a delay has been told
  Cycles startedAt_ = 0;
  std::int64_t earAtStart_ = 0;
  std::int64_t written_ = 0;
  std::int64_t taken_ = 0;
  std::int64_t ear_ = 0;
  std::vector<std::int64_t> frameAt_;  // the synthesiser's frame of every frame written
  std::vector<std::pair<Cycles, std::int64_t>> takes_;  // when the server took up to a frame
};

struct Row {
  std::string name;
  StreamBehaviour stream;
  Cycles mainHeldAfterFirst = 0;  // the main thread is held up after queueing the first sound
  Cycles audioHeldAt = -1;        // the audio thread is held up then, for audioHeldFor
  Cycles audioHeldFor = 0;
  Cycles breaksAt = -1;  // the stream breaks then, and is opened again
  int underruns = 0;
  // The stream tells what is heard late (no delay, room freed late): the waits for the ear
  // end late by as much, and the stream may run dry after the last sound, before its stop.
  bool tellsLate = false;
  // The render stage sounds on for this many frames after the last sound (the band's tail).
  std::int64_t stageTail = 0;
};

// What a run of one sending showed.
struct Outcome {
  int mostAhead = 0;    // sounds queued and not yet heard, at the most, when one was queued
  Cycles idleLate = 0;  // how long after the ear heard the last sound the wait for idle ended
  Cycles stoppedAfterIdle = -1;
  std::int64_t paddedBetween = 0;  // silence written between the first and the last sound
  std::int64_t replayMissed = 0;   // frames a reopened stream skipped
  int underruns = 0;
  int underrunsInSound = 0;  // before the ear had the last sound
  int writesWhileStopped = 0;
  Cycles lastQueuedAt = -1;         // when the program queued the last sound: the keyer's return
  int wakes = 0;                    // turns of the audio thread that measured or wrote
  int partialWrites = 0;            // writes of sound shorter than a period, before the last sound
  int writes = 0;                   // writes into the stream
  std::int64_t framesWritten = 0;   // the frames they held
  int underrunsInStage = 0;         // after the last sound, before the ear had the stage's end
  Cycles stoppedAfterStage = -1;    // how long after the ear had the stage's end it stopped
  std::int64_t stageMostAhead = 0;  // frames written past the ear while the stage padded
};

// A callsign's worth of sounds: elements and gaps of 50 to 150 ms.
std::vector<std::pair<std::int16_t, std::uint16_t>> sending() {
  std::vector<std::pair<std::int16_t, std::uint16_t>> sounds;
  const std::uint16_t lengths[] = {30, 90, 30, 30, 90, 90, 30, 60, 90, 30, 30, 30};
  for (std::size_t i = 0; i < std::size(lengths); ++i)
    sounds.push_back({i % 2 == 0 ? std::int16_t{750} : kSilence, lengths[i]});
  sounds.push_back({750, 60});
  return sounds;
}

// One sending played through the pacer: the main thread queues the sounds as the pacer
// lets it and then waits for idle; the audio thread does what the pacer says, as the
// device's loop does.
class Sending {
 public:
  // `wholeRun`: the program queues the sounds before the last together and waits only for
  // the last, and the audio thread sleeps between refills, as the device does with a run.
  explicit Sending(const Row& row, bool wholeRun = false)
      : row_(row), wholeRun_(wholeRun), stream_(row.stream) {
    PaceFrames frames;
    frames.rate = kRate;
    frames.period = row.stream.period;
    frames.buffer = row.stream.buffer;
    frames.step = synth_.framesForSteps(1);
    frames.padAhead = kRate * 20 / 1000;
    frames.fedAhead = kRate * 100 / 1000;
    pacer_ = SoundPacer(frames, 0);
  }

  Outcome run() {
    for (Cycles now = 0; now < ms(3000) && !spinning_; now += kTick) {
      const int underrunsBefore = stream_.underruns;
      stream_.advance(now);
      if (stream_.underruns > underrunsBefore &&
          (ends_.empty() || stream_.heardUpTo() < ends_.back()))
        ++out_.underrunsInSound;
      else if (stream_.underruns > underrunsBefore && stream_.heardUpTo() < stageEnd()) {
        ++out_.underrunsInStage;
      }
      if (stageEnd() > 0 && earStageAt_ < 0 && stream_.heardUpTo() >= stageEnd()) earStageAt_ = now;
      if (row_.breaksAt >= 0 && now >= row_.breaksAt && !broke_) stream_.broken = broke_ = true;
      mainThread(now);
      audioThread(now);
    }
    out_.underruns = stream_.underruns;
    // The sounds took as many frames as the grid gives them: no silence went in between.
    std::int64_t steps = 0;
    for (const auto& s : sounds_) steps += s.second;
    const std::int64_t firstSound = row_.stream.buffer;  // after the run's lead
    out_.paddedBetween = lastSoundFrame_ + 1 - firstSound - synth_.framesForSteps(steps);
    EXPECT_GE(idleAt_, 0) << row_.name << ": the wait for idle never returned";
    // Short writes before the sound ahead of the last: the lead's, filling a stream that has
    // not started, or short of room.
    const std::int64_t beforeLast = ends_.size() >= 2 ? ends_[ends_.size() - 2] : 0;
    for (std::int64_t end : partialEnds_) out_.partialWrites += end < beforeLast;
    out_.idleLate = idleAt_ - earDoneAt_;
    return out_;
  }

 private:
  void mainThread(Cycles now) {
    if (now >= mainFreeAt_ && nextSound_ < sounds_.size()) {
      if (!gate_) gate_ = pacer_.roomGate(now);
      if (!pacer_.mayQueue(*gate_, now)) return;
      gate_.reset();
      if (wholeRun_ && nextSound_ == 0) {
        // The run but its last sound, together; the wait is for the last.
        while (nextSound_ + 1 < sounds_.size()) {
          const auto [frequency, steps] = sounds_[nextSound_++];
          ends_.push_back(synth_.enqueue(frequency, steps));
          pacer_.queued(ends_.back(), now);
        }
        if (sleeping_) audioFreeAt_ = now;
        return;
      }
      int ahead = 0;
      for (std::int64_t end : ends_) ahead += end > stream_.heardUpTo(row_.stream.lead);
      out_.mostAhead = std::max(out_.mostAhead, ahead);
      const auto [frequency, steps] = sounds_[nextSound_++];
      ends_.push_back(synth_.enqueue(frequency, steps));
      pacer_.queued(ends_.back(), now);
      if (nextSound_ == 1) mainFreeAt_ = now + row_.mainHeldAfterFirst;
      if (sleeping_) audioFreeAt_ = now;  // a sound queued wakes the audio thread
      waitingIdle_ = nextSound_ == sounds_.size();
      if (waitingIdle_) out_.lastQueuedAt = now;
    } else if (waitingIdle_ && pacer_.idle(now)) {
      waitingIdle_ = false;
      idleAt_ = now;
    }
    if (nextSound_ == sounds_.size() && earDoneAt_ < 0 && stream_.heardUpTo() >= ends_.back())
      earDoneAt_ = now;
  }

  void audioThread(Cycles now) {
    if (row_.audioHeldAt >= 0 && now >= row_.audioHeldAt &&
        now < row_.audioHeldAt + row_.audioHeldFor)
      return;
    if (awaitingRoom_ && (stream_.room(now) >= row_.stream.period || now >= audioFreeAt_)) {
      awaitingRoom_ = false;
      audioFreeAt_ = std::min(audioFreeAt_, now);
    }
    for (int turns = 0; now >= audioFreeAt_ && !awaitingRoom_; ++turns) {
      spinning_ = turns >= 100;
      EXPECT_FALSE(spinning_) << row_.name << ": the audio thread spins at " << now;
      if (spinning_ || !audioTurn(now)) return;
    }
  }

  // One turn of the device's loop; false when it waits for a sound.
  bool audioTurn(Cycles now) {
    sleeping_ = false;
    if (draining_) {
      pacer_.wrote(draining_->first, draining_->second, now);
      draining_.reset();
    }
    if (!active_) {
      if (synth_.framesLeft() == 0) {
        sleeping_ = true;
        audioFreeAt_ = now + ms(1000);
        return false;
      }
      active_ = true;
      pacer_.starts();
    }
    ++out_.wakes;
    const std::int64_t heardBefore = pacer_.heardFrame(now);
    std::optional<std::int64_t> room = pacer_.knownRoom(now);
    if (!room) {
      StreamReport report;
      if (!stream_.measure(report, now)) {
        reopen(heardBefore, pacer_.written(), now);
        stream_.measure(report, now);
      }
      room = pacer_.measured(report, now);
    }
    const PaceStep step =
        pacer_.next(synth_.framesLeft(), *room, now, stageEnd(), gate_.has_value());
    if (step.kind == PaceStep::Kind::kStop) {
      if (out_.stoppedAfterStage < 0 && earStageAt_ >= 0)
        out_.stoppedAfterStage = now - earStageAt_;
      stream_.drop();
      active_ = false;
      pacer_.stopped(now);
      synth_.clear();
      if (out_.stoppedAfterIdle < 0 && idleAt_ >= 0) out_.stoppedAfterIdle = now - idleAt_;
    } else if (step.kind == PaceStep::Kind::kSleep) {
      sleeping_ = true;
      audioFreeAt_ = now + step.wait;
    } else if (step.kind == PaceStep::Kind::kAwaitRoom) {
      awaitingRoom_ = true;
      audioFreeAt_ = now + ms(100);
    } else {
      write(step.frames, *room, heardBefore, now);
    }
    return true;
  }

  void write(std::int64_t frames, std::int64_t room, std::int64_t heardBefore, Cycles now) {
    const std::int64_t first = synth_.renderedFrames();
    block_.resize(static_cast<std::size_t>(frames));
    synth_.render(block_);
    if (out_.stoppedAfterIdle >= 0) ++out_.writesWhileStopped;
    if (frames < row_.stream.period) partialEnds_.push_back(first + frames);
    ++out_.writes;
    out_.framesWritten += frames;
    for (std::size_t i = 0; i < block_.size(); ++i)
      if (block_[i] != 0) lastSoundFrame_ = first + static_cast<std::int64_t>(i);
    if (!stream_.write(first, frames, now)) reopen(heardBefore, first + frames, now);
    if (stageEnd() > 0 && first >= ends_.back())
      out_.stageMostAhead = std::max(out_.stageMostAhead, first + frames - stream_.heardUpTo());
    if (row_.stream.consumer == Consumer::kAtOnce) {
      // The pipe takes the frames at the rate: the write returns, and the pacer is told, as
      // the last of them is drained.
      draining_ = {frames, room};
      audioFreeAt_ = stream_.lastDrainingAt();
      return;
    }
    pacer_.wrote(frames, room, now);
    if (pacer_.fullAfter(frames, room)) {
      if (wholeRun_ && pacer_.refillWait() > 0) {
        sleeping_ = true;
        audioFreeAt_ = now + pacer_.refillWait();
        return;
      }
      awaitingRoom_ = true;
      audioFreeAt_ = now + ms(100);
    }
  }

  // Where the stage falls silent, once the last sound is queued; 0 before, or without a stage.
  std::int64_t stageEnd() const {
    return row_.stageTail > 0 && nextSound_ == sounds_.size() ? ends_.back() + row_.stageTail : 0;
  }

  // Opens the stream again and writes again what it held unheard.
  void reopen(std::int64_t from, std::int64_t to, Cycles now) {
    out_.replayMissed = std::max<std::int64_t>(0, from - stream_.heardUpTo());
    stream_ = SimStream(row_.stream);
    stream_.write(from, to - from, now);
  }

  const Row& row_;
  const bool wholeRun_;
  ToneSynthesiser synth_{kRate, row_.stream.buffer};
  SoundPacer pacer_{PaceFrames{}};
  SimStream stream_;
  Outcome out_;
  bool broke_ = false;
  bool spinning_ = false;

  const std::vector<std::pair<std::int16_t, std::uint16_t>> sounds_ = sending();
  std::vector<std::int64_t> ends_;
  std::size_t nextSound_ = 0;
  std::optional<std::int64_t> gate_;  // the main thread's wait for room
  Cycles mainFreeAt_ = 0;
  bool waitingIdle_ = false;
  Cycles idleAt_ = -1;
  Cycles earDoneAt_ = -1;   // when the ear had heard the last sound
  Cycles earStageAt_ = -1;  // and the stage's end

  bool active_ = false;  // the stream is started or being filled
  Cycles audioFreeAt_ = 0;
  bool sleeping_ = false;  // woken early by a sound queued
  bool awaitingRoom_ = false;
  std::optional<std::pair<std::int64_t, std::int64_t>> draining_;  // a write's frames and room
  std::vector<std::int16_t> block_;
  std::int64_t lastSoundFrame_ = -1;
  std::vector<std::int64_t> partialEnds_;  // where each write shorter than a period ended
};

Outcome runSending(const Row& row, bool wholeRun = false) { return Sending(row, wholeRun).run(); }

const StreamBehaviour kFileDevice{Consumer::kAtOnce, 1024, 4096, 0, 0, -1};
const StreamBehaviour kPulsePlugIn{Consumer::kStrides, 4096, 12288, 4096, 4096, ms(250)};
const StreamBehaviour kPipeWireQuantum{Consumer::kStrides, 1024, 4096, 1024, 1024, 0};
// The pulse plug-in on a sink at a desktop's long latency: no delay for the first second and
// more, and the room freed only as the server's requests arrive, two periods after it took.
const StreamBehaviour kPulseDesktop{Consumer::kStrides, 4096, 12288, 4096, 4096, -1, ms(170)};

std::vector<Row> rows() {
  return {
      {"file device", kFileDevice},
      {"pulse plug-in", kPulsePlugIn},
      {"PipeWire quantum", kPipeWireQuantum},
      {"pulse plug-in at a desktop's latency", kPulseDesktop, 0, -1, 0, -1, 0, true},
      {"main thread held up 40 ms at the start", kPipeWireQuantum, ms(40)},
      {"main thread held up 40 ms on the pulse plug-in", kPulsePlugIn, ms(40)},
      {"underrun and its recovery", kPipeWireQuantum, 0, ms(400), ms(150), -1, 1},
      {"reopened with the unheard replayed", kPipeWireQuantum, 0, -1, 0, ms(500)},
  };
}

TEST(SoundPacer, KeepsTheStreamFedAndTheProgramTwoSoundsAheadOfTheEar) {
  for (const Row& row : rows()) {
    const Outcome out = runSending(row);
    EXPECT_EQ(out.underrunsInSound, row.underruns) << row.name;
    if (!row.tellsLate) {
      EXPECT_EQ(out.underruns, row.underruns) << row.name;
    }
    if (row.underruns == 0 && row.breaksAt < 0) {
      EXPECT_EQ(out.paddedBetween, 0) << row.name << ": silence went in between the sounds";
    }
    EXPECT_LE(out.mostAhead, 2) << row.name;
    EXPECT_EQ(out.replayMissed, 0) << row.name;
  }
}

TEST(SoundPacer, WaitForIdleReturnsAsTheEarHearsTheLastSound) {
  for (const Row& row : rows()) {
    if (row.tellsLate) continue;
    const Outcome out = runSending(row);
    EXPECT_GE(out.idleLate, 0) << row.name << ": returned before the ear had it all";
    EXPECT_LE(out.idleLate, ms(5)) << row.name << ": returned late";
  }
}

TEST(SoundPacer, StopsAnIdleStreamAfterATenthOfASecond) {
  for (const Row& row : rows()) {
    if (row.tellsLate) continue;
    const Outcome out = runSending(row);
    EXPECT_GE(out.stoppedAfterIdle, 0) << row.name << ": never stopped";
    EXPECT_LE(out.stoppedAfterIdle, ms(100) + ms(25)) << row.name;
    EXPECT_EQ(out.writesWhileStopped, 0) << row.name;
  }
}

// The sounds handed over together, the program waiting only for the last, and the audio
// thread sleeping between refills: the program goes on at the same moment as when it queued
// them one by one, the stream is as well fed, and the audio thread writes whole periods and
// wakes a few times a period at the most, not for every sound, with one write a refill.
TEST(SoundPacer, ARunHandedOverTogetherIsReleasedAtTheSameMomentAndWrittenInWholePeriods) {
  for (const Row& row : rows()) {
    if (row.mainHeldAfterFirst > 0) continue;  // a run has no wait after its first sound
    const Outcome inTurn = runSending(row);
    const Outcome run = runSending(row, true);
    EXPECT_EQ(run.underrunsInSound, row.underruns) << row.name;
    if (row.underruns == 0 && row.breaksAt < 0) {
      // Where the stream plays alike (an underrun or a reopening moves the ear).
      EXPECT_LE(std::abs(run.lastQueuedAt - inTurn.lastQueuedAt), kTick)
          << row.name << ": released at " << run.lastQueuedAt << ", not " << inTurn.lastQueuedAt;
      EXPECT_EQ(run.paddedBetween, 0) << row.name << ": silence went in between the sounds";
      EXPECT_EQ(run.partialWrites, 0) << row.name;
      EXPECT_LE(run.wakes, inTurn.wakes) << row.name;
      // A refill (half the buffer in whole periods, a period at the least) is one write: every
      // write is a call into the plug-in, whatever its length.
      const std::int64_t period = row.stream.period;
      const std::int64_t refill = std::max(period, row.stream.buffer / 2 / period * period);
      EXPECT_LE(run.writes, (run.framesWritten + refill - 1) / refill + 1)
          << row.name << ": " << run.framesWritten << " frames in " << run.writes << " writes";
    }
    EXPECT_EQ(run.replayMissed, 0) << row.name;
    if (!row.tellsLate) {
      EXPECT_GE(run.idleLate, 0) << row.name;
      EXPECT_LE(run.idleLate, ms(5)) << row.name;
    }
  }
}

// A stage that sounds on after the last sound (the band's half second of tail): the stream
// plays it to its end without running dry (padded little at a time, a server that frees room
// late ran dry, and started again only a second and more later, the stream held on all that
// time), no more than a buffer ahead of the ear where the stream takes everything at once,
// and is stopped once the ear has had it.
TEST(SoundPacer, AStageSoundingAfterTheLastSoundPlaysToItsEndAndThenStops) {
  const std::int64_t tail = kRate / 2;
  for (Row row : {Row{"file device", kFileDevice}, Row{"pulse plug-in", kPulsePlugIn},
                  Row{"PipeWire quantum", kPipeWireQuantum},
                  Row{"pulse plug-in at a desktop's latency", kPulseDesktop}}) {
    row.stageTail = tail;
    const Outcome out = runSending(row);
    EXPECT_EQ(out.underrunsInSound, 0) << row.name;
    EXPECT_EQ(out.underrunsInStage, 0) << row.name;
    EXPECT_GE(out.stoppedAfterStage, 0) << row.name << ": not stopped after the stage's end";
    // Within a period of the ear, as the stream tells it (a stream that frees room late tells
    // it late).
    EXPECT_LE(out.stoppedAfterStage,
              row.stream.period * kCyclesPerSecond / kRate + row.stream.roomLag + ms(5))
        << row.name;
    // Ahead of the ear by what the stream holds (a server its lead as well), never more.
    EXPECT_LE(out.stageMostAhead, row.stream.buffer + row.stream.lead + row.stream.period)
        << row.name;
  }
}

}  // namespace

namespace {

// A stream that keeps its buffer full of a long sound, its server stopping and going on
// as a row says, and what the pacer makes of it: when it takes the stream for lost, and
// when the device is to be given up.
struct StallRow {
  std::string name;
  Cycles queueAt = 0;          // the long sound is queued then
  Cycles freezeAt = -1;        // the server stops consuming then
  Cycles resumeAt = -1;        // and goes on then; -1: never
  bool reportsStop = false;    // from freezeAt on the audio thread tells nothing at all
  bool reopens = false;        // the stream is opened again each time it is taken for lost
  bool reopenedMoves = false;  // and the stream opened again moves
  Cycles lostAt = -1;          // expected: the first time it is taken for lost; -1: never
  Cycles givenUpAt = -1;       // expected: when the device is given up; -1: never
};

struct StallSeen {
  Cycles lostAt = -1;
  Cycles givenUpAt = -1;
  int reopenings = 0;
};

StallSeen runStall(const StallRow& row) {
  constexpr Cycles kStep = kCyclesPerSecond / 100;
  PaceFrames frames;
  SoundPacer pacer(frames, 0);
  StallSeen seen;
  std::int64_t heard = 0;  // the ear's frame on the stream
  bool moving = true;
  bool queued = false;
  for (Cycles now = 0; now <= 16 * kCyclesPerSecond; now += kStep) {
    if (!queued && now >= row.queueAt) {
      pacer.queued(20 * frames.rate, now);  // twenty seconds of sound
      queued = true;
    }
    if (row.freezeAt >= 0 && now >= row.freezeAt && (row.resumeAt < 0 || now < row.resumeAt) &&
        (seen.reopenings == 0 || !row.reopenedMoves))
      moving = false;
    else
      moving = true;
    if (queued && moving) heard = std::min(heard + framesIn(kStep), pacer.written());
    // The audio thread sleeps while nothing is queued, and tells nothing.
    if (!queued) continue;
    if (!row.reportsStop || row.freezeAt < 0 || now < row.freezeAt) {
      const std::int64_t room = frames.buffer - (pacer.written() - heard);
      if (room > 0) pacer.wrote(room, room, now);
      const std::int64_t held = pacer.written() - heard;
      pacer.measured({frames.buffer - held, true, held}, now);
      if (pacer.lost(now)) {
        if (seen.lostAt < 0) seen.lostAt = now;
        if (row.reopens) {
          ++seen.reopenings;
          pacer.reopened(now);
        }
      }
    } else if (seen.lostAt < 0 && pacer.lost(now)) {
      seen.lostAt = now;
    }
    if (seen.givenUpAt < 0 && pacer.givenUp(now)) seen.givenUpAt = now;
  }
  return seen;
}

}  // namespace

// Two seconds without the heard position moving while the stream holds sound take it for
// lost (four before it has first moved), whether the stream keeps telling the same position
// or the audio thread tells nothing; eight give the device up, however often the stream is
// opened again meanwhile.
TEST(SoundPacer, AStreamThatHoldsSoundAndDoesNotMoveForTwoSecondsIsLost) {
  const Cycles s = kCyclesPerSecond;
  const std::vector<StallRow> rows = {
      {"moves all along"},
      {"stops for 1.9 s", 0, 1 * s, 1 * s + 19 * s / 10},
      {"stops for good", 0, 1 * s, -1, false, false, false, 3 * s, 9 * s},
      {"opened again, moves", 0, 1 * s, -1, false, true, true, 3 * s},
      {"opened again, does not move", 0, 1 * s, -1, false, true, false, 3 * s, 9 * s},
      {"the audio thread held up", 0, 1 * s, -1, true, false, false, 3 * s, 9 * s},
      // A stream that has not moved since its start has two seconds more: the pulse
      // plug-in at a long latency shows nothing for the first 1.8 s and more.
      {"shows nothing for its first 3.5 s", 0, 0, 35 * s / 10},
      {"never moves", 0, 0, -1, false, false, false, 4 * s, 8 * s},
      // A server that stopped while nothing was queued: the time runs from the sound.
      {"stopped while idle", 5 * s, 0, -1, false, false, false, 9 * s, 13 * s},
  };
  for (const StallRow& row : rows) {
    const StallSeen seen = runStall(row);
    auto near = [](Cycles seenAt, Cycles expected) {
      return expected < 0 ? seenAt < 0 : seenAt >= expected && seenAt <= expected + ms(20);
    };
    EXPECT_TRUE(near(seen.lostAt, row.lostAt)) << row.name << ": lost at " << seen.lostAt;
    EXPECT_TRUE(near(seen.givenUpAt, row.givenUpAt))
        << row.name << ": given up at " << seen.givenUpAt;
    if (row.reopens && !row.reopenedMoves) {
      // Opened again every two seconds while it does not move, until given up.
      EXPECT_GE(seen.reopenings, 3) << row.name;
    }
  }
}
