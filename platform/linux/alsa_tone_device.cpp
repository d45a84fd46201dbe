#include "platform/linux/alsa_tone_device.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <span>

#include "platform/linux/input_wait.h"
#include "platform/linux/sound.h"
#include "platform/linux/terminating_signals.h"

namespace {

// ALSA reports its errors on stderr, which in a full-screen program is the terminal.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsaMessages() {
  static const bool once = [] {
    snd_lib_error_set_handler(quietAlsa);
    return true;
  }();
  (void)once;
}

// The margins, in milliseconds of sound ahead of what is heard, whatever the period: the
// stream is padded below the first, and the program may queue early below the second. The
// difference, 80 ms, is the time the main thread has to react, about twice what three
// periods of 1024 frames gave it.
constexpr unsigned kPadAheadMs = 20;
constexpr unsigned kFedAheadMs = 100;

// How long the main thread waits for a drop before it goes on without it (the audio thread
// drops the stream when it can), and how long sound that does not move holds a wait before
// the stall watch is called: past any hiccup, short of the second a key may take. (The pulse
// plug-in at a long latency shows no movement for the first 1.8 s of a stream: a Ctrl+C then
// interrupts there, not once the callsign has been sent.)
constexpr Cycles kDropWithin = kCyclesPerSecond * 3 / 10;
constexpr Cycles kWatchAfter = kCyclesPerSecond / 2;
constexpr Cycles kWatchEvery = kCyclesPerSecond / 10;
// How long the opening of a broken stream may take before the device is given up.
constexpr Cycles kBrokenWithin = 2 * kCyclesPerSecond;

}  // namespace

AlsaToneDevice::AlsaToneDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape,
                               RenderStage& stage)
    : deviceName_(deviceName), clock_(clock), stage_(stage) {
  silenceAlsaMessages();
  std::string problem = stream_.open();
  if (!problem.empty()) throw SoundUnavailable(problem);
  rate_ = stream_.rate();
  stage_.setSampleRate(rate_);
  periodFrames_ = stream_.periodFrames();
  bufferFrames_ = stream_.bufferFrames();
  // Every run of sounds begins with a buffer of silence: the stream, which starts only when
  // its buffer is full (AlsaStream's start threshold), starts on that silence, and the run's
  // first element follows it whole.
  synth_ = ToneSynthesiser(rate_, bufferFrames_, shape);
  PaceFrames frames;
  frames.rate = rate_;
  frames.period = periodFrames_;
  frames.buffer = bufferFrames_;
  frames.step = synth_.framesForSteps(1);
  frames.padAhead = static_cast<std::int64_t>(rate_) * kPadAheadMs / 1000;
  frames.fedAhead = static_cast<std::int64_t>(rate_) * kFedAheadMs / 1000;
  pacer_ = SoundPacer(frames, clock_.now());
  wakeEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] {
    leaveSignalsToTheMainThread();  // whose handler gives the terminal back
    run();
  });
}

AlsaToneDevice::~AlsaToneDevice() {
  close(-1);
  if (wakeEvent_ >= 0) ::close(wakeEvent_);
}

bool AlsaToneDevice::close(Cycles within) {
  if (!thread_.joinable()) return true;
  {
    MutexLock lock(mutex_);
    quit_ = true;
    halt_ = true;
    synth_.clear();
    audioWake_.notify_all();
    const Cycles deadline = clock_.now() + within;
    while (!finished_) {
      if (within < 0) {
        mutex_.wait(mainWake_);
        continue;
      }
      const Cycles now = clock_.now();
      if (now >= deadline) break;
      sleepFor(mainWake_, deadline - now);
    }
    if (!finished_) {
      thread_.detach();
      return false;
    }
  }
  thread_.join();
  return true;
}

void AlsaToneDevice::sleepFor(std::condition_variable& wake, Cycles wait) {
  mutex_.waitFor(wake, std::chrono::microseconds(wait * 1000000 / kCyclesPerSecond + 1));
}

void AlsaToneDevice::keysArriveOn(int descriptor) {
  keyDescriptor_ = descriptor;
  keysHungUp_ = false;
}

bool AlsaToneDevice::callOnKeysDuringWaits(std::function<void()> hook) {
  if (hook && (keyDescriptor_ < 0 || wakeEvent_ < 0)) return false;
  keyHook_ = std::move(hook);
  return true;
}

void AlsaToneDevice::sleepInWait(Cycles wait) {
  if (!keyHook_ || keyDescriptor_ < 0 || keysHungUp_ || wakeEvent_ < 0) {
    sleepFor(mainWake_, wait);
    return;
  }
  if (pollForKeys(wait)) callFromWait(keyHook_);
}

bool AlsaToneDevice::pollForKeys(Cycles wait) {
  // The audio thread writes the event once the wait may be over, from the moment the flag is
  // up: a wake-up that comes before poll() is called is not lost, the event stays readable.
  waitPolls_ = true;
  mutex_.unlock();
  pollfd fds[2] = {{wakeEvent_, POLLIN, 0}, {keyDescriptor_, POLLIN, 0}};
  const int ready = pollFor(fds, wait);
  mutex_.lock();
  waitPolls_ = false;
  if (wakeEventSignalled_) {
    eventfd_t count = 0;
    (void)eventfd_read(wakeEvent_, &count);
    wakeEventSignalled_ = false;
  }
  if (ready <= 0) return false;
  // A terminal that hung up stays readable: the keyboard's own wait ends the program.
  if (fds[1].revents & kHungUp) keysHungUp_ = true;
  return (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void AlsaToneDevice::wakeMain() {
  mainWake_.notify_all();
  if (waitPolls_ && !wakeEventSignalled_) {
    (void)eventfd_write(wakeEvent_, 1);
    wakeEventSignalled_ = true;
  }
}

void AlsaToneDevice::callFromWait(const std::function<void()>& call) {
  mutex_.unlock();
  try {
    call();
  } catch (...) {
    mutex_.lock();
    waiting_ = Wait::kNothing;
    throw;
  }
  mutex_.lock();
}

bool AlsaToneDevice::waitIsOver() {
  if (lost_) return true;
  switch (waiting_) {
    case Wait::kRoom:
      return pacer_.mayQueue(roomGate_, clock_.now());
    case Wait::kIdle:
      return pacer_.idle(clock_.now());
    case Wait::kDrop:
      return !dropRequested_;
    case Wait::kNothing:
      return false;
  }
  return false;
}

void AlsaToneDevice::wakeMainIfDone() {
  if (waiting_ != Wait::kNothing && waitIsOver()) wakeMain();
}

void AlsaToneDevice::raiseIfLost() {
  if (lost_) {
    waiting_ = Wait::kNothing;
    throw ToneDeviceLost(lostReason_);
  }
}

void AlsaToneDevice::watchStall() {
  const Cycles now = clock_.now();
  // A broken stream is opened again within about a second, unless the open itself blocks
  // (ALSA's file device opening a pipe that has no reader).
  if (pacer_.givenUp(now) || (reopeningSince_ >= 0 && now - reopeningSince_ >= kBrokenWithin)) {
    giveUp();
    return;
  }
  if (!stallWatch_ || pacer_.stalledFor(now) < kWatchAfter) return;
  callFromWait(stallWatch_);
}

Cycles AlsaToneDevice::watchedWait(Cycles wait) {
  // The audio thread wakes the wait once its reports end it; the clock is looked at only as
  // the pacer's estimate says or as the stall watch is due, not at every report.
  const Cycles stalled = pacer_.stalledFor(clock_.now());
  return std::min(wait, stalled >= kWatchAfter ? kWatchEvery : kWatchAfter - stalled);
}

void AlsaToneDevice::waitForRoom() {
  MutexLock lock(mutex_);
  raiseIfLost();
  // The sound the wait is about is chosen as the call comes. The audio thread wakes this
  // wait when its reports open it; in between, the pacer's estimate ends it.
  const std::int64_t gate = pacer_.roomGate(clock_.now());
  roomGate_ = gate;
  waiting_ = Wait::kRoom;
  while (!pacer_.mayQueue(gate, clock_.now())) {
    sleepInWait(watchedWait(pacer_.roomWait(gate, clock_.now())));
    watchStall();
    raiseIfLost();
  }
  waiting_ = Wait::kNothing;
  roomGiven_ = true;
}

void AlsaToneDevice::enqueue(std::int16_t frequency, std::uint16_t steps) {
  const ToneRequest sound{frequency, steps};
  queue(std::span(&sound, 1));
}

void AlsaToneDevice::enqueueRun(std::span<const ToneRequest> sounds) {
  enqueueRunAhead(sounds, [this](std::span<const ToneRequest> run) { queue(run); });
}

void AlsaToneDevice::queue(std::span<const ToneRequest> sounds) {
  {
    MutexLock lock(mutex_);
    raiseIfLost();
    roomGiven_ = false;
    for (const ToneRequest& sound : sounds) {
      const std::int64_t end = synth_.enqueue(sound.frequency, sound.steps);
      pacer_.queued(end, clock_.now());
      stage_.queued(synth_.queuedStart(), end, sound.frequency);
    }
  }
  audioWake_.notify_all();
}

void AlsaToneDevice::sendingComes(int attempt, int rep, double pitchHz) {
  {
    MutexLock lock(mutex_);
    stage_.sendingComes(attempt, rep, pitchHz, 0);
  }
  audioWake_.notify_all();
}

void AlsaToneDevice::sendingAnswered() {
  MutexLock lock(mutex_);
  stage_.sendingAnswered();
}

void AlsaToneDevice::waitIdle() {
  MutexLock lock(mutex_);
  roomGiven_ = false;
  raiseIfLost();
  waiting_ = Wait::kIdle;
  while (!pacer_.idle(clock_.now())) {
    sleepInWait(watchedWait(pacer_.idleWait(clock_.now())));
    watchStall();
    raiseIfLost();
  }
  waiting_ = Wait::kNothing;
}

void AlsaToneDevice::stopAll() {
  MutexLock lock(mutex_);
  roomGiven_ = false;
  synth_.clear();
  pacer_.cleared();
  stage_.cleared();
  if (!streamActive_ || lost_) return;
  dropRequested_ = true;
  waiting_ = Wait::kDrop;
  audioWake_.notify_all();
  // An audio thread held up in the sound library drops the stream once it is back.
  const Cycles deadline = clock_.now() + kDropWithin;
  for (Cycles now = clock_.now(); dropRequested_ && !lost_ && now < deadline; now = clock_.now())
    sleepFor(mainWake_, deadline - now);
  waiting_ = Wait::kNothing;
}

void AlsaToneDevice::giveUp() {
  lostReason_ =
      "the sound device \"" + deviceName_ + "\" stopped working and could not be opened again";
  trace_.note("given up: %s", lostReason_.c_str());
  lost_ = true;
  halt_ = true;
  synth_.clear();
  pacer_.cleared();
  stage_.cleared();
  streamActive_ = false;
  dropRequested_ = false;
  pacer_.stopped(clock_.now());
  wakeMain();
}

bool AlsaToneDevice::reopen(std::int64_t from, std::int64_t to) {
  return stream_.reopen(from, to, halt_, clock_);
}

bool AlsaToneDevice::reopenBroken(std::int64_t from, std::int64_t to) {
  {
    MutexLock lock(mutex_);
    reopeningSince_ = clock_.now();
  }
  const bool ok = reopen(from, to);
  MutexLock lock(mutex_);
  reopeningSince_ = -1;
  return ok;
}

void AlsaToneDevice::stopStream() {
  mutex_.unlock();
  stream_.drop();
  mutex_.lock();
  if (lost_) return;
  streamActive_ = false;
  pacer_.stopped(clock_.now());
}

void AlsaToneDevice::awaitRoom() {
  mutex_.unlock();
  stream_.awaitRoom(100);
  mutex_.lock();
}

std::optional<std::int64_t> AlsaToneDevice::measure(std::int64_t heardBefore) {
  const std::int64_t writtenBefore = pacer_.written();
  StreamReport report;
  mutex_.unlock();
  bool ok = stream_.measure(report);
  if (!ok && reopenBroken(heardBefore, writtenBefore)) ok = stream_.measure(report);
  mutex_.lock();
  if (lost_) return std::nullopt;  // given up meanwhile by the main thread
  if (!ok) {
    giveUp();
    return std::nullopt;
  }
  std::int64_t room = pacer_.measured(report, clock_.now());
  if (pacer_.lost(clock_.now())) {
    // Sound held and not moving: the server stopped consuming. What it holds from the last
    // heard position on is written again into a stream opened anew.
    const std::int64_t heard = pacer_.heardAtLeast();
    trace_.note("no progress for %lld ms while holding sound",
                static_cast<long long>(pacer_.stalledFor(clock_.now()) * 1000 / kCyclesPerSecond));
    mutex_.unlock();
    ok = reopen(heard, writtenBefore) && stream_.measure(report);
    mutex_.lock();
    if (lost_) return std::nullopt;
    if (!ok) {
      giveUp();
      return std::nullopt;
    }
    pacer_.reopened(clock_.now());
    room = pacer_.measured(report, clock_.now());
  }
  wakeMainIfDone();
  return room;
}

void AlsaToneDevice::writeBlock(Block& block, std::int64_t frames, std::int64_t room,
                                std::int64_t heardBefore) {
  // A stream opened again may have been granted a longer buffer.
  const auto count = static_cast<std::size_t>(frames);
  if (block.out.size() < count) {
    block.wanted.resize(count);
    block.out.resize(count);
  }
  const std::int64_t first = synth_.renderedFrames();
  const std::span wanted = std::span(block.wanted).first(count);
  const std::span out = std::span(block.out).first(count);
  synth_.render(wanted);
  mutex_.unlock();
  stage_.process(wanted, out, first);
  bool ok = stream_.write(out.data(), frames, first, halt_);
  if (!ok) ok = reopenBroken(heardBefore, first + frames);
  mutex_.lock();
  if (lost_) return;  // given up meanwhile by the main thread
  if (!ok) {
    giveUp();
    return;
  }
  pacer_.wrote(frames, room, clock_.now());
  wakeMainIfDone();
  // The buffer is full: sleep until it should have room for whole periods again (a sound
  // queued, a drop or the end wakes it sooner), then measure again.
  if (pacer_.fullAfter(frames, room) && !dropRequested_ && !quit_) {
    if (const Cycles wait = pacer_.refillWait(); wait > 0) {
      sleepFor(audioWake_, wait);
    } else {
      awaitRoom();
    }
  }
}

bool AlsaToneDevice::stageSounds() const {
  return stage_.soundEnd() > pacer_.heardFrame(clock_.now());
}

void AlsaToneDevice::run() {
  Block block;
  // A write holds a buffer at the most.
  block.wanted.resize(static_cast<std::size_t>(bufferFrames_));
  block.out.resize(static_cast<std::size_t>(bufferFrames_));
  MutexLock lock(mutex_);
  while (!quit_) {
    if (lost_) {
      mutex_.wait(audioWake_);
      continue;
    }
    if (dropRequested_) {
      stopStream();
      dropRequested_ = false;
      wakeMainIfDone();
      continue;
    }
    if (!streamActive_) {
      if (synth_.framesLeft() == 0 && !stageSounds()) {
        mutex_.wait(audioWake_);
        continue;
      }
      streamActive_ = true;
      pacer_.starts();
    }
    // How much the stream can take and how much of what it holds is still to be heard.
    const std::int64_t heardBefore = pacer_.heardFrame(clock_.now());
    std::optional<std::int64_t> room = pacer_.knownRoom(clock_.now());
    if (!room && !(room = measure(heardBefore))) continue;
    // The stage's own sound plays on until it has been heard.
    const PaceStep step = pacer_.next(synth_.framesLeft(), *room, clock_.now(), stage_.soundEnd(),
                                      waiting_ == Wait::kRoom || roomGiven_);
    switch (step.kind) {
      case PaceStep::Kind::kStop:
        // What is dropped is silence only: the run ends before the stream is stopped, which
        // lets the main thread in (a sound server's drop takes a round trip to it), so that a
        // sound queued meanwhile begins the next run instead of being cleared with this one.
        synth_.clear();
        stopStream();
        wakeMainIfDone();
        break;
      case PaceStep::Kind::kSleep:
        sleepFor(audioWake_, step.wait);
        break;
      case PaceStep::Kind::kAwaitRoom:
        awaitRoom();
        break;
      case PaceStep::Kind::kWrite:
        writeBlock(block, step.frames, *room, heardBefore);
        break;
    }
  }
  // Closed here, not by the main thread: closing drops what the stream holds, which the
  // plug-ins do by asking their server and waiting for its answer.
  mutex_.unlock();
  stream_.close();
  mutex_.lock();
  finished_ = true;
  mainWake_.notify_all();
}
