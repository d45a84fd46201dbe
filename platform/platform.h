#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"

// What the process was started with.
struct ProcessInfo {
  // The command-line arguments after the program name and its own options.
  std::vector<std::string> arguments;
  // Both standard input and standard output are the terminal (neither redirected).
  bool consoleIsInteractive = true;
};

// The platform the trainer runs on, created by main (the real Linux one) or by a test (the
// simulated one) and passed down. The references outlive everything that holds them.
struct Platform {
  Screen& screen;
  Keyboard& keyboard;
  ToneDevice& tones;
  SystemClock& clock;
  FileSystem& files;
  ProcessInfo& process;
};
