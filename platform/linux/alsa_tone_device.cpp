#include "platform/linux/alsa_tone_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <string_view>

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

constexpr unsigned kWantedRate = 48000;

// The stream's period and buffer, by the path the sound takes.
struct StreamShape {
  snd_pcm_uframes_t periodFrames;
  unsigned periods;
};
// A period of a power of two frames, about 21 ms at 48 kHz: PipeWire runs its graph in such
// quanta (1024 frames by default), and a client that asks for less makes the graph change
// its quantum while the stream plays, which cut 256 frames out of elements. Four periods
// make the buffer (about 85 ms). Sound cards take it as well.
constexpr StreamShape kCommonShape{1024, 4};
// The PulseAudio plug-in asks its server for data, and wakes its own thread and the audio
// thread, once a period: short periods cost four times the CPU of long ones there, and the
// server does not care for their length. Two periods of about 85 ms (it grants three).
constexpr StreamShape kPulseAudioShape{4096, 2};

// The margins, in milliseconds of sound ahead of what is heard, whatever the period. Once
// less than kPadAheadMs is queued the device pads with silence, so that the stream never
// runs dry. The program may queue its next sound early, whatever the two-ahead rule says,
// while less than kFedAheadMs is queued: the difference, 80 ms, is the time the main thread
// has to react, about twice what three periods of 1024 frames gave it.
constexpr unsigned kPadAheadMs = 20;
constexpr unsigned kFedAheadMs = 100;

// Attempts to open a broken device again, a tenth of a second apart.
constexpr int kReopenAttempts = 10;

const char* stateName(snd_pcm_t* pcm) { return snd_pcm_state_name(snd_pcm_state(pcm)); }

// Whether the stream ends in PulseAudio's plug-in, directly or behind other plug-ins: ALSA
// tells a plug-in's kind only in the description of the stream.
bool playsThroughPulseAudio(snd_pcm_t* pcm) {
  snd_output_t* out = nullptr;
  if (snd_output_buffer_open(&out) < 0) return false;
  snd_pcm_dump(pcm, out);
  char* text = nullptr;
  const std::size_t size = snd_output_buffer_string(out, &text);
  const bool pulse = std::string_view(text, size).find("PulseAudio") != std::string_view::npos;
  snd_output_close(out);
  return pulse;
}

}  // namespace

AlsaToneDevice::AlsaToneDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape,
                               const BandConditions& band)
    : deviceName_(deviceName), clock_(clock), bandConditions_(band) {
  silenceAlsaMessages();
  std::string problem = openStream();
  if (!problem.empty()) throw SoundUnavailable(problem);
  // The silence before a run fills the buffer: the stream starts on it (start threshold)
  // before the run's first element is due.
  synth_ = ToneSynthesiser(rate_, bufferFrames_, shape);
  if (band.on) band_.emplace(band, rate_);
  stepFrames_ = synth_.framesForSteps(1);
  history_.assign(static_cast<std::size_t>(bufferFrames_ + periodFrames_), 0);
  reportedAt_ = clock_.now();
  thread_ = std::thread([this] {
    leaveSignalsToTheMainThread();  // whose handler gives the terminal back
    run();
  });
}

std::string AlsaToneDevice::openStream() {
  int err = snd_pcm_open(&pcm_, deviceName_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    pcm_ = nullptr;
    return "sound device \"" + deviceName_ + "\" cannot be opened (" + snd_strerror(err) + ")";
  }
  std::string problem = configure();
  if (!problem.empty()) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    return "sound device \"" + deviceName_ + "\" cannot play: " + problem;
  }
  return {};
}

std::string AlsaToneDevice::configure() {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm_, hw);
  if (err < 0) return snd_strerror(err);
  if (snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0)
    return "no interleaved access";
  if (snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16) < 0) return "no 16-bit samples";
  if (snd_pcm_hw_params_set_channels(pcm_, hw, 1) < 0) return "no mono playback";
  unsigned rate = kWantedRate;
  if (snd_pcm_hw_params_set_rate_near(pcm_, hw, &rate, nullptr) < 0) return "no sample rate";
  const StreamShape shape = playsThroughPulseAudio(pcm_) ? kPulseAudioShape : kCommonShape;
  snd_pcm_uframes_t period = shape.periodFrames;
  snd_pcm_uframes_t buffer = shape.periodFrames * shape.periods;
  snd_pcm_hw_params_set_period_size_near(pcm_, hw, &period, nullptr);
  snd_pcm_hw_params_set_buffer_size_near(pcm_, hw, &buffer);
  err = snd_pcm_hw_params(pcm_, hw);
  if (err < 0) return snd_strerror(err);

  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  snd_pcm_hw_params_get_rate(hw, &rate, nullptr);
  if (rate == 0 || period == 0 || buffer < 2 * period) return "unusable buffer sizes";
  // A stream opened again must match the synthesiser's rate.
  if (thread_.joinable() && rate != rate_) return "the sample rate changed";
  rate_ = rate;
  periodFrames_ = static_cast<std::int64_t>(period);
  bufferFrames_ = static_cast<std::int64_t>(buffer);
  padAheadFrames_ = static_cast<std::int64_t>(rate) * kPadAheadMs / 1000;
  fedAheadFrames_ = static_cast<std::int64_t>(rate) * kFedAheadMs / 1000;

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  snd_pcm_sw_params_current(pcm_, sw);
  // Started only when full: PulseAudio waits for nearly a full buffer before it plays, and
  // a stream started on less ran dry at once and lost the beginning of the first element.
  snd_pcm_sw_params_set_start_threshold(pcm_, sw, buffer);
  snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
  err = snd_pcm_sw_params(pcm_, sw);
  if (err < 0) return snd_strerror(err);
  trace_.note("opened %s: rate %u period %lu buffer %lu", deviceName_.c_str(), rate, period,
              buffer);
  return {};
}

AlsaToneDevice::~AlsaToneDevice() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    synth_.clear();
    if (band_) band_->silence();
  }
  audioWake_.notify_all();
  thread_.join();
  if (pcm_ != nullptr) {
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
  }
}

Cycles AlsaToneDevice::framesToCycles(std::int64_t frames) const {
  return frames * kCyclesPerSecond / rate_;
}

std::int64_t AlsaToneDevice::heardFrame() {
  std::int64_t heard = written_ - pending_;
  if (running_) {
    // Between reports the device plays on at its rate.
    heard += (clock_.now() - reportedAt_) * rate_ / kCyclesPerSecond;
  }
  return std::min(heard, written_);
}

std::int64_t AlsaToneDevice::mostTaken() {
  std::int64_t taken = heardFrame();
  if (running_ && !delayKnown_ && startedAt_ >= 0) {
    // A stream that tells no delay yet (the pulse plug-in while its server's timing has not
    // come) shows what its server took only as the server's requests arrive, and at the
    // start of a stream they arrive two periods and more behind: a device that fed it by
    // that measure let the server run dry after the first element, and the rest of the
    // callsign came after the second and a half the server takes to start a stream again.
    // The server cannot have played faster than the clock since the start.
    taken = std::max(taken, startFrame_ + (clock_.now() - startedAt_) * rate_ / kCyclesPerSecond);
  }
  return std::min(taken, written_);
}

void AlsaToneDevice::report(std::int64_t pending, bool running, bool delayKnown) {
  pending_ = std::clamp<std::int64_t>(pending, 0, written_);
  running_ = running;
  delayKnown_ = running && delayKnown;
  if (!running) startedAt_ = -1;
  reportedAt_ = clock_.now();
}

bool AlsaToneDevice::mayQueue(std::int64_t gate) {
  // Too little queued ahead of what the stream may have taken to keep it fed: go on at once.
  if (lastEnd_ - mostTaken() < fedAheadFrames_) return true;
  return gate - heardFrame() <= stepFrames_;
}

bool AlsaToneDevice::waitIsOver() {
  if (lost_) return true;
  switch (waiting_) {
    case Wait::kRoom:
      return mayQueue(roomGate_);
    case Wait::kIdle:
      return lastEnd_ <= heardFrame();
    case Wait::kDrop:
      return !dropRequested_;
    case Wait::kNothing:
      return false;
  }
  return false;
}

void AlsaToneDevice::wakeMainIfDone() {
  if (waiting_ != Wait::kNothing && waitIsOver()) mainWake_.notify_all();
}

void AlsaToneDevice::raiseIfLost() {
  if (lost_) {
    waiting_ = Wait::kNothing;
    throw ToneDeviceLost(lostReason_);
  }
}

void AlsaToneDevice::waitForRoom() {
  std::unique_lock lock(mutex_);
  raiseIfLost();
  // The sound the wait is about, chosen as the call comes: the one before the last queued,
  // or the last when it is the only one still to be heard. The program goes on once that
  // sound is down to its last step, or past it: where the heard position moves in strides
  // longer than a step (a stream that only reports what it took), the step itself is seen
  // rarely, and waiting on for the next sound would return a whole sound late.
  const std::int64_t heardAtCall = heardFrame();
  const std::int64_t gate = previousEnd_ > heardAtCall ? previousEnd_ : lastEnd_;
  roomGate_ = gate;
  waiting_ = Wait::kRoom;
  while (!mayQueue(gate)) {
    // The audio thread wakes this wait when its reports open it; in between, the estimate
    // of when the ear reaches the gate (or falls short of the fed margin) ends it.
    const std::int64_t heard = heardFrame();
    const std::int64_t toGate = gate - stepFrames_ - heard;
    const std::int64_t toFed = lastEnd_ - fedAheadFrames_ - mostTaken();
    const Cycles wait =
        std::clamp<Cycles>(framesToCycles(std::min(toGate, toFed)), 1000, kCyclesPerSecond / 5);
    mainWake_.wait_for(lock, std::chrono::microseconds(wait * 1000000 / kCyclesPerSecond + 1));
    raiseIfLost();
  }
  waiting_ = Wait::kNothing;
}

void AlsaToneDevice::enqueue(std::int16_t frequency, std::uint16_t steps) {
  {
    std::lock_guard lock(mutex_);
    raiseIfLost();
    previousEnd_ = lastEnd_;
    lastEnd_ = synth_.enqueue(frequency, steps);
    if (band_ && frequency > 0 && frequency < 32767)
      band_->toneQueued(synth_.queuedStart(), lastEnd_, frequency);
  }
  audioWake_.notify_all();
}

void AlsaToneDevice::sendingStarts(int attempt, int rep) {
  std::lock_guard lock(mutex_);
  if (band_) band_->sendingStarts(attempt, rep);
}

void AlsaToneDevice::sendingAnswered(std::string_view, std::string_view, int) {
  std::lock_guard lock(mutex_);
  if (band_) band_->sendingEnds();
}

std::string AlsaToneDevice::sendingMet() const {
  std::lock_guard lock(mutex_);
  return band_ ? Band::metText(band_->lastMet()) : std::string();
}

bool AlsaToneDevice::bandHeard() const {
  return !band_ || band_->soundEnd() <= written_ - pending_;
}

void AlsaToneDevice::waitIdle() {
  std::unique_lock lock(mutex_);
  raiseIfLost();
  waiting_ = Wait::kIdle;
  for (;;) {
    const std::int64_t heard = heardFrame();
    if (lastEnd_ <= heard) break;
    const Cycles wait =
        std::clamp<Cycles>(framesToCycles(lastEnd_ - heard), 1000, kCyclesPerSecond / 5);
    mainWake_.wait_for(lock, std::chrono::microseconds(wait * 1000000 / kCyclesPerSecond + 1));
    raiseIfLost();
  }
  waiting_ = Wait::kNothing;
}

void AlsaToneDevice::stopAll() {
  std::unique_lock lock(mutex_);
  synth_.clear();
  if (band_) band_->silence();
  lastEnd_ = previousEnd_ = -1;
  if (!streamActive_ || lost_) return;
  dropRequested_ = true;
  waiting_ = Wait::kDrop;
  audioWake_.notify_all();
  mainWake_.wait(lock, [this] { return !dropRequested_ || lost_; });
  waiting_ = Wait::kNothing;
}

void AlsaToneDevice::stopStream() {
  trace_.note("stop");
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

bool AlsaToneDevice::measure(std::int64_t& avail, std::int64_t& pending, bool& running,
                             bool& delayKnown) {
  snd_pcm_sframes_t room = snd_pcm_avail(pcm_);
  if (room == -EPIPE || room == -ESTRPIPE) {
    // An underrun (or a suspend): what the stream held has been played.
    const int mended = snd_pcm_recover(pcm_, static_cast<int>(room), 1);
    trace_.note("avail %s, recovered %d, now %s", snd_strerror(static_cast<int>(room)), mended,
                stateName(pcm_));
    if (mended < 0) return false;
    room = snd_pcm_avail(pcm_);
  }
  if (room < 0) {
    trace_.note("avail %s in %s", snd_strerror(static_cast<int>(room)), stateName(pcm_));
    return false;
  }
  avail = std::min<std::int64_t>(room, bufferFrames_);
  const std::int64_t held = bufferFrames_ - avail;
  running = snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
  pending = held;
  delayKnown = false;
  if (running) {
    // The delay adds the latency beyond the buffer. The pulse plug-in reports 0 until the
    // server's timing information has come (and fails while it has none): then what the
    // buffer holds is all there is to go by. Once it has come the delay is the measure,
    // and the buffer's fill only its floor less a period: the plug-in frees room only as
    // its server asks for a period or more, so the fill it shows runs up to a period
    // behind (trusted in full, the device padded too late and the stream ran dry).
    snd_pcm_sframes_t delay = 0;
    const int err = snd_pcm_delay(pcm_, &delay);
    delayKnown = err == 0 && delay > 0;
    if (delayKnown) pending = std::max<std::int64_t>(held - periodFrames_, delay);
    trace_.note("RUNNING avail %ld delay %ld (%s)", room, delay, err ? snd_strerror(err) : "ok");
  } else {
    trace_.note("%s avail %ld", stateName(pcm_), room);
  }
  return true;
}

bool AlsaToneDevice::writeFrames(const std::int16_t* data, std::int64_t frames) {
  while (frames > 0) {
    snd_pcm_sframes_t done = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
    if (done == -EAGAIN) {
      if (snd_pcm_wait(pcm_, 100) < 0 && snd_pcm_state(pcm_) == SND_PCM_STATE_DISCONNECTED)
        return false;
      if (quit_) return true;
      continue;
    }
    if (done == -EPIPE || done == -ESTRPIPE) {
      // An underrun or a suspend: prepare again and go on with the rest.
      const int mended = snd_pcm_recover(pcm_, static_cast<int>(done), 1);
      trace_.note("write %s, recovered %d", snd_strerror(static_cast<int>(done)), mended);
      if (mended < 0) return false;
      continue;
    }
    if (done < 0) {
      trace_.note("write %s in %s", snd_strerror(static_cast<int>(done)), stateName(pcm_));
      return false;
    }
    data += done;
    frames -= done;
  }
  return true;
}

void AlsaToneDevice::keepHistory(const std::int16_t* data, std::int64_t frames,
                                 std::int64_t firstFrame) {
  const auto size = static_cast<std::int64_t>(history_.size());
  for (std::int64_t i = 0; i < frames; ++i)
    history_[static_cast<std::size_t>((firstFrame + i) % size)] = data[i];
}

bool AlsaToneDevice::reopen(std::int64_t from, std::int64_t to) {
  trace_.note("reopening; frames %lld to %lld unheard", static_cast<long long>(from),
              static_cast<long long>(to));
  snd_pcm_close(pcm_);
  pcm_ = nullptr;
  for (int attempt = 0; attempt < kReopenAttempts && !quit_; ++attempt) {
    if (attempt > 0) clock_.sleepUntil(clock_.now() + kCyclesPerSecond / 10);
    const std::string problem = openStream();
    trace_.note("open again: %s", problem.empty() ? "ok" : problem.c_str());
    if (!problem.empty()) continue;
    const auto size = static_cast<std::int64_t>(history_.size());
    std::vector<std::int16_t> unheard;
    for (std::int64_t f = std::max(from, to - size); f < to; ++f)
      unheard.push_back(history_[static_cast<std::size_t>(f % size)]);
    if (writeFrames(unheard.data(), static_cast<std::int64_t>(unheard.size()))) return true;
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }
  return false;
}

void AlsaToneDevice::giveUp(const std::string& why) {
  trace_.note("given up: %s", why.c_str());
  lost_ = true;
  lostReason_ = why;
  synth_.clear();
  if (band_) band_->silence();
  lastEnd_ = previousEnd_ = -1;
  streamActive_ = false;
  dropRequested_ = false;
  report(0, false);
  mainWake_.notify_all();
}

void AlsaToneDevice::run() {
  std::vector<std::int16_t> block(static_cast<std::size_t>(periodFrames_));
  const Cycles period = framesToCycles(periodFrames_);
  // How long the queue may stay empty before the device pads with silence (time for the
  // main thread to queue the next sound, which it does at once unless the program has
  // stopped sending) and before it stops the stream (well past any hiccup of the program).
  const Cycles padGrace = kCyclesPerSecond / 500;  // 2 ms
  const Cycles stopGrace = kCyclesPerSecond / 10;
  const std::string lostText =
      "the sound device \"" + deviceName_ + "\" stopped working and could not be opened again";
  Cycles dryAt = -1;  // when the queue was last found empty; -1 while it holds sound
  std::int64_t roomAfterWrite = -1;  // what the device could still take after the last write
  Cycles wroteAt = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (quit_) return;
    if (lost_) {
      audioWake_.wait(lock);
      continue;
    }
    if (dropRequested_) {
      lock.unlock();
      stopStream();
      lock.lock();
      streamActive_ = false;
      report(0, false);
      dropRequested_ = false;
      wakeMainIfDone();
      continue;
    }
    if (!streamActive_) {
      if (synth_.framesLeft() == 0) {
        audioWake_.wait(lock);
        continue;
      }
      streamActive_ = true;
      dryAt = -1;
    }

    // How much the device can take and how much of what it holds is still to be heard. Just
    // after a write both are known without asking the device again: each question goes
    // through the locks and the client library of a sound server's plug-in.
    std::int64_t avail = 0;
    const std::int64_t heardBefore = heardFrame();
    if (roomAfterWrite >= 0 && clock_.now() - wroteAt < kCyclesPerSecond / 200) {
      avail = roomAfterWrite;
      roomAfterWrite = -1;
    } else {
      roomAfterWrite = -1;
      std::int64_t pending = 0;
      bool running = false;
      bool delayKnown = false;
      const std::int64_t writtenBefore = written_;
      lock.unlock();
      bool ok = measure(avail, pending, running, delayKnown);
      if (!ok && reopen(heardBefore, writtenBefore))
        ok = measure(avail, pending, running, delayKnown);
      lock.lock();
      if (!ok) {
        giveUp(lostText);
        continue;
      }
      report(pending, running, delayKnown);
      wakeMainIfDone();
    }

    const Cycles now = clock_.now();
    std::int64_t frames = std::min(periodFrames_, synth_.framesLeft());
    if (frames == 0) {
      if (dryAt < 0) dryAt = now;
      if (written_ - pending_ >= lastEnd_ && now - dryAt >= stopGrace && bandHeard()) {
        // The last sound has been heard and no other came: stop rather than play silence.
        // What is dropped is silence only. The band's tail is made as the silence is, a
        // little at a time once the program has had its moment, so that a sound queued
        // after it still starts on the grid of its run whenever it can.
        lock.unlock();
        stopStream();
        lock.lock();
        streamActive_ = false;
        synth_.clear();
        report(0, false);
        wakeMainIfDone();
        continue;
      }
      // Silence is written only when the program has had its moment to queue more and the
      // stream needs it: a running stream about to run dry, or one not yet started that
      // holds what it was given (it starts when full). Silence written early would open a
      // gap. A stream that holds nothing still to be heard, running or not, consumes at
      // once (a file, or a pipe that paces the writes): it cannot run dry, and silence
      // would only open a gap where the program was slow. It is left alone until stopped.
      Cycles wait = dryAt + padGrace - now;
      if (pending_ == 0) {
        wait = dryAt + stopGrace - now;
      } else if (running_ && pending_ > padAheadFrames_) {
        wait = std::max(wait, framesToCycles(pending_ - padAheadFrames_));
      }
      if (wait > 0) {
        wait = std::clamp<Cycles>(wait, 100, period);
        audioWake_.wait_for(lock, std::chrono::microseconds(wait * 1000000 / kCyclesPerSecond + 1));
        continue;
      }
      // Little at a time: a main thread that is only late opens a short gap.
      frames = std::min(padAheadFrames_, avail > 0 ? avail : padAheadFrames_);
      if (pending_ == 0 && !bandHeard()) {
        // A stream that takes everything at once would take the band's frames as fast as
        // they are made (for ever with --band-always): they are made at the clock's pace.
        dryAt = now + framesToCycles(frames) - stopGrace;
      }
    } else {
      dryAt = -1;
    }
    // A stream not yet started takes what fills its buffer, so that it starts.
    if (avail < frames && !running_ && avail > 0) frames = avail;
    if (avail < frames) {
      lock.unlock();
      snd_pcm_wait(pcm_, 100);
      lock.lock();
      continue;
    }
    const std::int64_t first = synth_.renderedFrames();
    synth_.render(std::span(block).first(static_cast<std::size_t>(frames)));
    if (band_) band_->mix(std::span(block).first(static_cast<std::size_t>(frames)), first);
    lock.unlock();
    keepHistory(block.data(), frames, first);
    if (trace_.on()) {
      const bool loud =
          std::any_of(block.begin(), block.begin() + frames, [](std::int16_t v) { return v; });
      trace_.note("write %lld at %lld, %s", static_cast<long long>(frames),
                  static_cast<long long>(first), loud ? "sound" : "silence");
    }
    bool ok = writeFrames(block.data(), frames);
    if (!ok) ok = reopen(heardBefore, first + frames);
    lock.lock();
    if (!ok) {
      giveUp(lostText);
      continue;
    }
    written_ += frames;
    pending_ += frames;  // written, not yet heard
    if (!running_ && startedAt_ < 0 && avail - frames <= 0) {
      // A full buffer starts the stream (its start threshold).
      startedAt_ = clock_.now();
      startFrame_ = written_ - bufferFrames_;
    }
    roomAfterWrite = avail - frames;
    wroteAt = clock_.now();
    wakeMainIfDone();
    if (avail - frames < periodFrames_ && !dropRequested_ && !quit_) {
      // The buffer is full: sleep until it has room for a period, then measure again.
      lock.unlock();
      snd_pcm_wait(pcm_, 100);
      lock.lock();
    }
  }
}
