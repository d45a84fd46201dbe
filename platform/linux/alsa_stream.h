#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/frame_history.h"
#include "platform/linux/sound_pacer.h"
#include "platform/linux/sound_trace.h"
#include "platform/system_clock.h"

struct _snd_pcm;  // ALSA's PCM handle (snd_pcm_t)

// An ALSA playback stream of 16-bit mono, shaped the way its path plays best: the long
// periods of the pulse plug-in, 1024 frames elsewhere. It opens, writes, measures, recovers
// from underruns, drops and closes, and keeps what it wrote lately so that a stream opened
// again can be given what the broken one held unheard. Nothing about pacing: that is the
// caller's. One thread at a time.
class AlsaStream {
 public:
  AlsaStream(std::string deviceName, SoundTrace& trace);
  ~AlsaStream();
  AlsaStream(const AlsaStream&) = delete;
  AlsaStream& operator=(const AlsaStream&) = delete;

  // Opens the device and sets the stream up; on failure a message for the user, otherwise
  // empty. With `rate` given, a stream at another rate is refused.
  std::string open(unsigned rate = 0);
  void close();

  unsigned rate() const { return rate_; }
  // The period and buffer, in frames, as the device granted them.
  std::int64_t periodFrames() const { return periodFrames_; }
  std::int64_t bufferFrames() const { return bufferFrames_; }

  // What the stream can take, whether it plays, and its delay; false when it is broken.
  // Recovers from an underrun (or a suspend) first.
  bool measure(StreamReport& report);
  // Writes the frames in full, the frames numbered from `firstFrame`, recovering from
  // underruns; false when the stream is broken. Returns early when `quit` is set while the
  // stream has no room.
  bool write(const std::int16_t* data, std::int64_t frames, std::int64_t firstFrame,
             const std::atomic<bool>& quit);
  // Waits until the stream has room, at most `ms` milliseconds.
  void awaitRoom(int ms);
  // Stops the stream at once, dropping what it holds, and prepares it for the next start.
  void drop();
  // Closes a broken stream and opens it again (up to ten tries a tenth of a second apart
  // on `clock`), and writes again the frames from `from` to `to` that it held unheard;
  // false when the device cannot be had back (or `quit` was set).
  bool reopen(std::int64_t from, std::int64_t to, const std::atomic<bool>& quit,
              SystemClock& clock);

 private:
  std::string configure(unsigned requiredRate);
  bool writeAll(const std::int16_t* data, std::int64_t frames, const std::atomic<bool>& quit);
  bool replay(std::int64_t from, std::int64_t to, const std::atomic<bool>& quit);

  const std::string deviceName_;
  SoundTrace& trace_;
  _snd_pcm* pcm_ = nullptr;
  unsigned rate_ = 48000;
  std::int64_t periodFrames_ = 1024;
  std::int64_t bufferFrames_ = 4096;
  // The frames last written: what a broken stream may have held unheard.
  FrameHistory history_;
};
