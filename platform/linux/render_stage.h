#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

// A frame of sound in 16 bits: rounded to the nearest step and held within full scale (the
// most negative value left out, so that the scale is symmetric). It gives what
// std::clamp(std::lround(value), -32767L, 32767L) gives, halves away from zero, without the
// library call made for every frame (two fifths of the audio thread's instructions); like
// lround here, NaN and values past the range of long come out as its lowest, -32767.
inline std::int16_t quantised(double value) {
  if (value >= 32767.0) return value < 0x1p63 ? 32767 : -32767;
  if (!(value > -32767.0)) return -32767;
  // Within full scale the truncation and what it leaves are exact.
  const long whole = static_cast<long>(value);
  const double rest = value - static_cast<double>(whole);
  return static_cast<std::int16_t>(whole + (rest >= 0.5) - (rest <= -0.5));
}

// The stage between the synthesiser and where its frames go (the sound card's stream, or a
// recording): it makes the 16-bit frames written from the synthesiser's frames, which are not
// yet rounded, so that whatever a stage adds is mixed in floating point and the sound is
// quantised once, here. Frames are numbered as the synthesiser numbers them, so a stage that
// depends on time can follow it across blocks.
//
// Its owner (the sound card's device, or the recorder) tells it what it queues and the
// callsigns it is about to send; a stage that makes sound of its own (the band) says until
// when, so that the owner keeps rendering it. Its owner serialises the calls that tell it and
// calls process() from one thread (the card's from its audio thread, the others from the main
// thread); a stage that depends on what it is told guards it against the two threads.
class RenderStage {
 public:
  virtual ~RenderStage() = default;
  // Makes `out` from `wanted`, the synthesiser's frames from `firstFrame` on (the same number).
  virtual void process(std::span<const double> wanted, std::span<std::int16_t> out,
                       std::int64_t firstFrame) = 0;

  // A sound was queued that the synthesiser places over [startFrame, endFrame).
  virtual void queued(std::int64_t /*startFrame*/, std::int64_t /*endFrame*/,
                      std::int16_t /*frequency*/) {}
  // Every queued sound was dropped: the stage falls silent at once.
  virtual void cleared() {}
  // The pause before a sending of a callsign begins (the `rep`th of the attempt numbered
  // `attempt`, at `pitchHz` if known, else 0): the sounds queued from now until it is answered
  // are its. A stage that sounds in the pause begins at `fromFrame` or at the next frame it
  // makes, whichever is later.
  virtual void sendingComes(int /*attempt*/, int /*rep*/, double /*pitchHz*/,
                            std::int64_t /*fromFrame*/) {}
  // The sending was answered: sounds queued from now on are not its.
  virtual void sendingAnswered() {}
  // The frame before which the stage still makes sound of its own: 0 when it makes none, the
  // largest frame while it sounds until told otherwise.
  virtual std::int64_t soundEnd() const { return 0; }
  // What the last sending met in the stage, as a record shows it; empty for a stage that
  // adds nothing.
  virtual std::string sendingMet() const { return {}; }
  // The rate of the frames it will be given, told by its owner before the first of them.
  virtual void setSampleRate(unsigned /*sampleRate*/) {}
};

// The owner of a render stage (the card's device, the recorder), told of the callsigns'
// sendings for its stage: the pause before each begins, and it was answered.
class SendingCues {
 public:
  virtual ~SendingCues() = default;
  // `pitchHz` is the pitch of the callsign's tones where known, else 0.
  virtual void sendingComes(int attempt, int rep, double pitchHz) = 0;
  virtual void sendingAnswered() = 0;
};

// The stage that quantises the frames as synthesised and adds nothing.
class PlainRender : public RenderStage {
 public:
  void process(std::span<const double> wanted, std::span<std::int16_t> out, std::int64_t) override {
    std::transform(wanted.begin(), wanted.end(), out.begin(), quantised);
  }
};

// The one plain stage, for users given none.
inline RenderStage& plainRender() {
  static PlainRender plain;
  return plain;
}
