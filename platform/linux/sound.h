#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/linux/render_stage.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"
#include "platform/tone_shape.h"

// No usable sound device could be opened. The message says which device and why, in words
// for the user.
class SoundUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A sound device as opened: the tone device, the rate its stream plays at, and where it is
// told of the sendings for its render stage.
struct OpenedSound {
  std::unique_ptr<ToneDevice> device;
  unsigned sampleRate = 0;
  SendingCues* cues = nullptr;  // the device's
  // Sets what the device's waits call while the sound they wait for does not move (see
  // AlsaToneDevice::whileStalled); empty to call nothing.
  std::function<void(std::function<void()>)> whileStalled;
  // Sets the descriptor the keys are read from, for the waits' key hook (see
  // AlsaToneDevice::keysArriveOn).
  std::function<void(int)> keysArriveOn;
};

// Opens the ALSA playback device `deviceName` ("default" unless the user picks another) as
// the trainer's tone device, timed against `clock`. ALSA's own messages are silenced before
// the first call into the library, so nothing of it reaches the terminal. Raises
// SoundUnavailable when the device cannot be opened or set up for 16-bit mono playback.
// The device is for the main thread; it plays on a thread of its own, and closing it
// (destroying it) silences it at once. Destroying it waits half a second at most: a thread
// held up in the sound library (a frozen sound server) is left to the end of the program,
// with what it uses. Its tones sound in `shape`, through `stage` (the band, which must
// outlive the device).
OpenedSound openSoundDevice(const std::string& deviceName, SystemClock& clock, ToneShape shape = {},
                            RenderStage& stage = plainRender());
