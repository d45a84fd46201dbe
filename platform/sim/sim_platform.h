#pragma once

#include "platform/linux/silent_tone_device.h"
#include "platform/platform.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_file_system.h"
#include "platform/sim/sim_keyboard.h"
#include "platform/sim/sim_screen.h"

// The whole simulated platform for a test: virtual clock, scripted keys, captured screen and
// tones, files in a temporary directory. `platform` hands it to the system under test.
struct SimPlatform {
  SimClock clock;
  SimScreen screen{clock};
  SimKeyboard keys{clock};
  SilentToneDevice tones{clock};
  SimFileSystem files;
  ProcessInfo process{{}, true};
  Platform platform{screen, keys, tones, clock, files, process};
};
