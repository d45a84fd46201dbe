#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/system_clock.h"
#include "platform/tone_device.h"

// No usable sound device could be opened; what() says why.
class SoundUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens the named ALSA output ("default" for the system's choice) as the tone device.
// Raises SoundUnavailable when it cannot be used.
std::unique_ptr<ToneDevice> openSoundDevice(const std::string& deviceName, SystemClock& clock);
