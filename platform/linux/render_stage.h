#pragma once

#include <cstdint>
#include <span>

// A stage between the synthesiser and where its frames go (the sound card's stream, or a
// recording): it may change the frames in place before they are written. Frames are
// numbered as the synthesiser numbers them, so a stage that depends on time can follow it
// across blocks. Each user calls it from one thread (the card's from its audio thread).
class RenderStage {
 public:
  virtual ~RenderStage() = default;
  virtual void process(std::span<std::int16_t> frames, std::int64_t firstFrame) = 0;
};

// The stage that leaves the frames as synthesised.
class PlainRender : public RenderStage {
 public:
  void process(std::span<std::int16_t>, std::int64_t) override {}
};

// The one plain stage, for users given none.
inline RenderStage& plainRender() {
  static PlainRender plain;
  return plain;
}
