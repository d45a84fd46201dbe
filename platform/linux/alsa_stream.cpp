#include "platform/linux/alsa_stream.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <string_view>

namespace {

constexpr unsigned kWantedRate = 48000;

// The stream's period and buffer, by the path the sound takes.
struct StreamShape {
  snd_pcm_uframes_t periodFrames;
  unsigned periods;
};
// A period of a power of two frames, about 21 ms at 48 kHz: PipeWire runs its graph in such
// quanta (1024 frames by default), and a client that asks for less makes the graph change
// its quantum while the stream plays, which cut 256 frames out of elements. Four periods
// make the buffer (about 85 ms). Sound cards take it as well. (PipeWire's largest quantum,
// 2048, would halve its plug-in's wake-ups, but any other client that starts at the default
// then brings the graph down to 1024 under the stream, and the drop cut 1024 frames out of
// an element.)
constexpr StreamShape kCommonShape{1024, 4};
// The PulseAudio plug-in asks its server for data, and wakes its own thread and the audio
// thread, once a period: short periods cost four times the CPU of long ones there, and the
// server does not care for their length. Two periods of about 85 ms (it grants three).
// Longer periods cost less again, but the sink then plays further ahead of what the plug-in
// tells: after a server frozen while it played, a stream opened again cannot know how much
// of the old one was heard. Replayed from where the plug-in last told, up to a whole element
// was heard twice; the old stream kept as it played on lost frames where it ran dry.
constexpr StreamShape kPulseAudioShape{4096, 2};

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

AlsaStream::AlsaStream(std::string deviceName, SoundTrace& trace)
    : deviceName_(std::move(deviceName)), trace_(trace) {}

AlsaStream::~AlsaStream() {
  if (pcm_ != nullptr) snd_pcm_drop(pcm_);
  close();
}

std::string AlsaStream::open(unsigned rate) {
  int err = snd_pcm_open(&pcm_, deviceName_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) {
    pcm_ = nullptr;
    return "sound device \"" + deviceName_ + "\" cannot be opened (" + snd_strerror(err) + ")";
  }
  std::string problem = configure(rate);
  if (!problem.empty()) {
    close();
    return "sound device \"" + deviceName_ + "\" cannot play: " + problem;
  }
  if (history_.size() == 0) history_ = FrameHistory(bufferFrames_ + periodFrames_);
  return {};
}

void AlsaStream::close() {
  if (pcm_ != nullptr) snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

std::string AlsaStream::configure(unsigned requiredRate) {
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
  if (requiredRate != 0 && rate != requiredRate) return "the sample rate changed";
  rate_ = rate;
  periodFrames_ = static_cast<std::int64_t>(period);
  bufferFrames_ = static_cast<std::int64_t>(buffer);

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

bool AlsaStream::measure(StreamReport& report) {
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
  report.avail = room;
  report.running = snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING;
  report.delay.reset();
  if (report.running) {
    snd_pcm_sframes_t delay = 0;
    const int err = snd_pcm_delay(pcm_, &delay);
    if (err == 0) report.delay = delay;
    trace_.note("RUNNING avail %ld delay %ld (%s)", room, delay, err ? snd_strerror(err) : "ok");
  } else {
    trace_.note("%s avail %ld", stateName(pcm_), room);
  }
  return true;
}

bool AlsaStream::write(const std::int16_t* data, std::int64_t frames, std::int64_t firstFrame,
                       const std::atomic<bool>& quit) {
  history_.keep(data, frames, firstFrame);
  if (trace_.on()) {
    const bool loud = std::any_of(data, data + frames, [](std::int16_t v) { return v; });
    trace_.note("write %lld at %lld, %s", static_cast<long long>(frames),
                static_cast<long long>(firstFrame), loud ? "sound" : "silence");
  }
  return writeAll(data, frames, quit);
}

bool AlsaStream::writeAll(const std::int16_t* data, std::int64_t frames,
                          const std::atomic<bool>& quit) {
  while (frames > 0) {
    snd_pcm_sframes_t done = snd_pcm_writei(pcm_, data, static_cast<snd_pcm_uframes_t>(frames));
    if (done == -EAGAIN) {
      if (snd_pcm_wait(pcm_, 100) < 0 && snd_pcm_state(pcm_) == SND_PCM_STATE_DISCONNECTED)
        return false;
      if (quit) return true;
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

void AlsaStream::awaitRoom(int ms) { snd_pcm_wait(pcm_, ms); }

void AlsaStream::drop() {
  trace_.note("stop");
  snd_pcm_drop(pcm_);
  snd_pcm_prepare(pcm_);
}

bool AlsaStream::replay(std::int64_t from, std::int64_t to, const std::atomic<bool>& quit) {
  const std::vector<std::int16_t> unheard = history_.between(from, to);
  return writeAll(unheard.data(), static_cast<std::int64_t>(unheard.size()), quit);
}

bool AlsaStream::reopen(std::int64_t from, std::int64_t to, const std::atomic<bool>& quit,
                        SystemClock& clock) {
  trace_.note("reopening; frames %lld to %lld unheard", static_cast<long long>(from),
              static_cast<long long>(to));
  close();
  for (int attempt = 0; attempt < kReopenAttempts && !quit; ++attempt) {
    if (attempt > 0) clock.sleepUntil(clock.now() + kCyclesPerSecond / 10);
    const std::string problem = open(rate_);
    trace_.note("open again: %s", problem.empty() ? "ok" : problem.c_str());
    if (!problem.empty()) continue;
    if (replay(from, to, quit)) return true;
    close();
  }
  return false;
}
