#pragma once

#include "console/console.h"
#include "morse/tone_output.h"
#include "platform/sim/sim_platform.h"

// For tests: a console over the whole simulated platform, with the tone output its line input
// beeps through.
struct SimConsole {
  SimPlatform sim;
  ToneOutput tones{sim.tones, sim.screen};
  Console console{sim.screen, sim.keys, sim.clock, tones};
};
