#include "platform/linux/alsa_tone_device.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <vector>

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
constexpr unsigned kWantedPeriodMicroseconds = 10000;
constexpr unsigned kWantedBufferMicroseconds = 50000;
// Periods of audio that the program keeps queued ahead of the renderer: one being written,
// one for the main thread's reaction, one to spare.
constexpr std::int64_t kFedPeriods = 3;
// Periods of silence before a run that starts on a stopped stream; the stream starts once
// they are buffered.
constexpr std::int64_t kCushionPeriods = 2;

}  // namespace

AlsaToneDevice::AlsaToneDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape)
    : clock_(clock) {
  silenceAlsaMessages();
  int err = snd_pcm_open(&pcm_, deviceName.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    pcm_ = nullptr;
    throw SoundUnavailable("sound device \"" + deviceName + "\" cannot be opened (" +
                           snd_strerror(err) + ")");
  }
  std::string problem = configure();
  if (!problem.empty()) {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    throw SoundUnavailable("sound device \"" + deviceName + "\" cannot play: " + problem);
  }
  synth_ = ToneSynthesiser(rate_, kCushionPeriods * periodFrames_, shape);
  stepFrames_ = synth_.framesForSteps(1);
  reportedAt_ = clock_.now();
  thread_ = std::thread([this] {
    leaveSignalsToTheMainThread();  // whose handler gives the terminal back
    run();
  });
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
  unsigned bufferTime = kWantedBufferMicroseconds;
  unsigned periodTime = kWantedPeriodMicroseconds;
  snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferTime, nullptr);
  snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodTime, nullptr);
  err = snd_pcm_hw_params(pcm_, hw);
  if (err < 0) return snd_strerror(err);

  snd_pcm_uframes_t period = 0;
  snd_pcm_uframes_t buffer = 0;
  snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
  snd_pcm_hw_params_get_buffer_size(hw, &buffer);
  snd_pcm_hw_params_get_rate(hw, &rate, nullptr);
  if (rate == 0 || period == 0 || buffer < period) return "unusable buffer sizes";
  rate_ = rate;
  periodFrames_ = static_cast<std::int64_t>(period);

  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  snd_pcm_sw_params_current(pcm_, sw);
  const auto cushion = static_cast<snd_pcm_uframes_t>(kCushionPeriods) * period;
  snd_pcm_sw_params_set_start_threshold(pcm_, sw, std::min(cushion, buffer));
  snd_pcm_sw_params_set_avail_min(pcm_, sw, period);
  err = snd_pcm_sw_params(pcm_, sw);
  if (err < 0) return snd_strerror(err);
  return {};
}

AlsaToneDevice::~AlsaToneDevice() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    synth_.clear();
  }
  changed_.notify_all();
  thread_.join();
  snd_pcm_drop(pcm_);
  snd_pcm_close(pcm_);
}

Cycles AlsaToneDevice::framesToCycles(std::int64_t frames) const {
  return frames * kCyclesPerSecond / rate_;
}

std::int64_t AlsaToneDevice::heardFrame() {
  std::int64_t heard = written_ - delay_;
  if (running_) {
    // Between reports the device plays on at its rate.
    heard += (clock_.now() - reportedAt_) * rate_ / kCyclesPerSecond;
  }
  return std::min(heard, written_);
}

void AlsaToneDevice::report(std::int64_t delay, bool running) {
  delay_ = std::clamp<std::int64_t>(delay, 0, written_);
  running_ = running;
  reportedAt_ = clock_.now();
}

bool AlsaToneDevice::mayQueue(std::int64_t gate) {
  if (synth_.framesLeft() < kFedPeriods * periodFrames_) return true;
  const std::int64_t heard = heardFrame();
  if (lastEnd_ <= heard) return true;
  return gate - heard <= stepFrames_;
}

void AlsaToneDevice::waitForRoom() {
  std::unique_lock lock(mutex_);
  // The sound the wait is about, chosen as the call comes: the one before the last queued,
  // or the last when it is the only one still to be heard. The program goes on once that
  // sound is down to its last step, or past it: where the heard position moves in strides
  // longer than a step (a stream that only reports what it took), the step itself is seen
  // rarely, and waiting on for the next sound would return a whole sound late.
  const std::int64_t heardAtCall = heardFrame();
  const std::int64_t gate = previousEnd_ > heardAtCall ? previousEnd_ : lastEnd_;
  while (!mayQueue(gate)) {
    // Woken by each report of the audio thread; in between, by the estimate of when the
    // sound in question reaches its last step.
    const std::int64_t heard = heardFrame();
    const Cycles wait = std::clamp<Cycles>(framesToCycles(gate - stepFrames_ - heard), 1000,
                                           framesToCycles(periodFrames_));
    changed_.wait_for(lock, std::chrono::microseconds(wait * 1000000 / kCyclesPerSecond + 1));
  }
}

void AlsaToneDevice::enqueue(std::int16_t frequency, std::uint16_t steps) {
  {
    std::lock_guard lock(mutex_);
    previousEnd_ = lastEnd_;
    lastEnd_ = synth_.enqueue(frequency, steps);
  }
  changed_.notify_all();
}

void AlsaToneDevice::waitIdle() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const std::int64_t heard = heardFrame();
    if (lastEnd_ <= heard) return;
    const Cycles wait =
        std::clamp<Cycles>(framesToCycles(lastEnd_ - heard), 1000, framesToCycles(periodFrames_));
    changed_.wait_for(lock, std::chrono::microseconds(wait * 1000000 / kCyclesPerSecond + 1));
  }
}

void AlsaToneDevice::stopAll() {
  std::unique_lock lock(mutex_);
  synth_.clear();
  lastEnd_ = previousEnd_ = -1;
  if (!streamActive_) return;
  dropRequested_ = true;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !dropRequested_; });
}

void AlsaToneDevice::stopStream() {
  if (lost_) return;
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

bool AlsaToneDevice::writeBlock(const std::int16_t* data, std::int64_t frames) {
  while (frames > 0) {
    snd_pcm_sframes_t done = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
    if (done == -EAGAIN) {
      snd_pcm_wait(pcm_, 100);
      continue;
    }
    if (done < 0) {
      // An underrun or a suspend: prepare again and go on with the rest.
      if (snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0) return false;
      continue;
    }
    data += done;
    frames -= done;
  }
  return true;
}

void AlsaToneDevice::run() {
  std::vector<std::int16_t> block(static_cast<std::size_t>(periodFrames_));
  const Cycles period = framesToCycles(periodFrames_);
  // How long the queue may stay empty before the device pads with silence (time for the
  // main thread to queue the next sound, which it does at once unless the program has
  // stopped sending) and before it stops the stream (well past any hiccup of the program).
  const Cycles padGrace = kCyclesPerSecond / 500;  // 2 ms
  const Cycles stopGrace = kCyclesPerSecond / 10;
  Cycles dryAt = -1;  // when the queue was last found empty; -1 while it holds sound
  std::unique_lock lock(mutex_);
  for (;;) {
    if (quit_) return;
    if (dropRequested_) {
      lock.unlock();
      stopStream();
      lock.lock();
      streamActive_ = false;
      report(0, false);
      dropRequested_ = false;
      changed_.notify_all();
      continue;
    }
    if (!streamActive_) {
      if (synth_.framesLeft() == 0) {
        changed_.wait(lock);
        continue;
      }
      streamActive_ = true;
      dryAt = -1;
    }

    // How much the device can take and how much of what it holds is still to be heard.
    snd_pcm_sframes_t avail = static_cast<snd_pcm_sframes_t>(periodFrames_);
    if (!lost_) {
      lock.unlock();
      snd_pcm_sframes_t delay = 0;
      int err = snd_pcm_avail_delay(pcm_, &avail, &delay);
      if (err < 0 && snd_pcm_recover(pcm_, err, 1) < 0) lost_ = true;
      bool running = snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
      lock.lock();
      if (err < 0) continue;
      report(delay, running);
      changed_.notify_all();
    }

    const Cycles now = clock_.now();
    std::int64_t frames = std::min(periodFrames_, synth_.framesLeft());
    if (frames == 0) {
      if (dryAt < 0) dryAt = now;
      if (written_ - delay_ >= lastEnd_ && now - dryAt >= stopGrace) {
        // The last sound has been heard and no other came: stop rather than play silence.
        // What is dropped is silence only.
        lock.unlock();
        stopStream();
        lock.lock();
        streamActive_ = false;
        synth_.clear();
        report(0, false);
        changed_.notify_all();
        continue;
      }
      // Silence is written only when the program has had its moment to queue more and the
      // stream needs it: a running stream about to run dry, or one holding sound below its
      // start threshold. Silence written early would open a gap. A stream that holds nothing
      // still to be heard (it consumes at once, or it ran dry and waits to be restarted) is
      // left alone until it is stopped.
      Cycles wait = dryAt + padGrace - now;
      if (delay_ == 0) {
        wait = dryAt + stopGrace - now;
      } else if (running_ && delay_ > periodFrames_) {
        wait = std::max(wait, framesToCycles(delay_ - periodFrames_));
      }
      if (wait > 0) {
        wait = std::clamp<Cycles>(wait, 100, period);
        changed_.wait_for(lock, std::chrono::microseconds(wait * 1000000 / kCyclesPerSecond + 1));
        continue;
      }
      frames = periodFrames_;
    } else {
      dryAt = -1;
    }
    if (avail < frames && !lost_) {
      lock.unlock();
      snd_pcm_wait(pcm_, 50);
      lock.lock();
      continue;
    }
    synth_.render(std::span(block).first(static_cast<std::size_t>(frames)));
    lock.unlock();
    bool ok = true;
    if (lost_) {
      clock_.sleepUntil(clock_.now() + framesToCycles(frames));
    } else {
      ok = writeBlock(block.data(), frames);
    }
    lock.lock();
    if (!ok) lost_ = true;
    written_ += frames;
    delay_ += frames;  // written, not yet heard
    if (lost_) report(0, false);
    changed_.notify_all();
  }
}
