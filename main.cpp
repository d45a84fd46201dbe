// dovivod2: a Morse callsign receiving trainer for the Linux terminal.
// Builds the real platform (terminal, sound, clock, files) and runs one exercise on it.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "exercise/exercise.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_terminal.h"
#include "platform/linux/sound.h"
#include "platform/posix_file_system.h"
#include "platform/scheduled_tone_device.h"

namespace {

// Turns the command line into Options, chooses a tone device and hands references to the device,
// clock, terminal and files to an Exercise through a Platform. The local objects own everything
// the Platform refers to, so they must outlive the exercise. An ordinary end arrives as a thrown
// ProgramExit carrying the exit status, while any other standard exception from the exercise
// becomes a message on stderr and kExitError.
const char kVersion[] = "dovivod2 0.1.0";

const char kHelp[] =
    "Usage: dovivod2 [--device NAME] [--no-sound] CALLSIGNFILE,MAXERRORS\n"
    "\n"
    "Sends random callsigns from CALLSIGNFILE as Morse code; type what you hear.\n"
    "MAXERRORS is the number of wrong characters allowed before the speed is lowered;\n"
    "with 0 every callsign is also scored. The best results are kept in\n"
    "zovuvadMAXERRORS.cfg in the current directory.\n"
    "\n"
    "  --device NAME  the ALSA output to play on (default: default)\n"
    "  --no-sound     train without sound, with the same timing\n"
    "  --help         show this text and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Between callsigns: Enter for the next one, n to stop, Left/Right (or K/M) for the\n"
    "speed, Up/Down (or H/P) for the pitch. Ctrl+C while typing an answer stops at once.\n"
    "Make a callsign file from a list or log with dovivod2-mkped.\n"
    "\n"
    "Exit status: 0 normal end, 1 error, 2 usage, 130 interrupted.\n";

struct Options {
  std::string device = "default";
  bool sound = true;
  std::vector<std::string> arguments;
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Matches only as the sole argument: beside others, --help reaches the option loop and is
  // rejected as unknown.
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kHelp, stdout);
    return kExitNormal;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::puts(kVersion);
    return kExitNormal;
  }

  // Options stand before the callsign argument; no callsign path begins with "--".
  Options options;
  std::size_t i = 0;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  for (; i < args.size() && args[i].rfind("--", 0) == 0; ++i) {
    if (args[i] == "--no-sound") {
      // A --device with no name after it fails the bound check and falls through to the unknown
      // option branch.
      options.sound = false;
    } else if (args[i] == "--device" && i + 1 < args.size()) {
      options.device = args[++i];
    } else {
      std::fprintf(stderr, "dovivod2: unknown option %s\nTry 'dovivod2 --help'.\n",
                   args[i].c_str());
      return kExitUsage;
    }
  }
  // For "--device hw x,3" i ends at 2, leaving just "x,3".
  options.arguments.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());

  // A comma marks a CALLSIGNFILE,MAXERRORS argument, and so an exercise to run.
  bool hasComma = false;
  for (const std::string& a : options.arguments)
    hasComma = hasComma || a.find(',') != std::string::npos;

  // Declared before the tone device, which is built on it, so that it is destroyed after it.
  LinuxClock clock;
  // The usage text needs no sound: a device is opened only for an exercise.
  std::unique_ptr<ToneDevice> tones;
  if (options.sound && hasComma) {
    try {
      tones = openSoundDevice(options.device, clock);
    } catch (const SoundUnavailable& e) {
      std::fprintf(stderr,
                   "dovivod2: no usable sound device (%s).\n"
                   "Pick another ALSA device with --device NAME, or train without sound with "
                   "--no-sound.\n",
                   e.what());
      return kExitError;
    }
  } else {
    tones = std::make_unique<ScheduledToneDevice>(clock);
  }

  // Stays an error unless ProgramExit brings another status.
  int status = kExitError;
  try {
    // Inside the outer try, so a failure here is reported, and unwinding destroys the terminal
    // before the handler prints.
    LinuxTerminal terminal(clock);
    PosixFileSystem files;
    // True only when both standard input and standard output are terminals.
    ProcessInfo process{options.arguments, ::isatty(0) && ::isatty(1)};
    Platform platform{terminal, terminal, *tones, clock, files, process};
    Exercise exercise(platform);
    try {
      exercise.run();
    } catch (const ProgramExit& end) {
      status = end.status;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dovivod2: %s\n", e.what());
    return kExitError;
  }
  return status;
}
