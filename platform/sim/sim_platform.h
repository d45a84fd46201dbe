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
  SimPlatform() {
    keys.onArrival([this] { changesSeenAtArrival.push_back(screen.changes()); });
  }
  SimPlatform(const SimPlatform&) = delete;
  SimPlatform& operator=(const SimPlatform&) = delete;

  // The screen as the user saw it when scripted key number k (from 0) arrived: what was in
  // front of them as they pressed it.
  ScreenPicture seenWhenKeyArrived(std::size_t k) const {
    return screen.seenAfter(changesSeenAtArrival.at(k));
  }

  SimClock clock;
  SimScreen screen{clock};
  SimKeyboard keys{clock};
  SilentToneDevice tones{clock};
  SimFileSystem files;
  ProcessInfo process{{}, true};
  Platform platform{screen, keys, tones, clock, files, process};
  std::vector<std::size_t> changesSeenAtArrival;  // screen.changes() as each key arrived
};
