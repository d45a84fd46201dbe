#include "platform/linux/sound.h"

#include "platform/linux/alsa_tone_device.h"

std::unique_ptr<ToneDevice> openSoundDevice(const std::string& deviceName, SystemClock& clock,
                                            ToneShape shape, const BandConditions& band) {
  return std::make_unique<AlsaToneDevice>(deviceName, clock, shape, band);
}
