#include "platform/linux/sound.h"

#include "platform/scheduled_tone_device.h"

// Until the ALSA output is in place the trainer keeps the timing of the sound silently.
std::unique_ptr<ToneDevice> openSoundDevice(const std::string&, SystemClock& clock) {
  return std::make_unique<ScheduledToneDevice>(clock);
}
