#pragma once

#include <cstdint>
#include <vector>

#include "platform/linux/silent_tone_device.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/tone_shape.h"

// Test help: the frames that `sounds` make in one run of the synthesiser at `rate`, from the
// first sound to the end of the last: what a device or a recorder must reach, sample for
// sample, however its own run was cut.
inline std::vector<std::int16_t> synthesisedInOneRun(
    const std::vector<SilentToneDevice::Sound>& sounds, ToneShape shape, unsigned rate) {
  ToneSynthesiser synth(rate, 0, shape);
  for (const auto& s : sounds) synth.enqueue(s.frequency, s.steps);
  std::vector<std::int16_t> out(static_cast<std::size_t>(synth.soundEnd()));
  synth.render(out);
  return out;
}
