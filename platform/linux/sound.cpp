#include "platform/linux/sound.h"

#include "platform/linux/alsa_tone_device.h"

OpenedSound openSoundDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape,
                            RenderStage& stage) {
  auto device = std::make_unique<AlsaToneDevice>(deviceName, clock, shape, stage);
  const unsigned rate = device->sampleRate();
  SendingCues* cues = device.get();
  return {std::move(device), rate, cues};
}
