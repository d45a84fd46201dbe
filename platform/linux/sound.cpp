#include "platform/linux/sound.h"

#include "platform/linux/alsa_tone_device.h"

OpenedSound openSoundDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape) {
  auto device = std::make_unique<AlsaToneDevice>(deviceName, clock, shape);
  const unsigned rate = device->sampleRate();
  return {std::move(device), rate};
}
