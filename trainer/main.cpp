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
#include "platform/linux/posix_file_system.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/linux/sound.h"
#include "platform/linux/terminating_signals.h"
#include "trainer/trainer_options.h"

int main(int argc, char** argv) {
  ignoreWriteSignals();  // a broken sound pipe or a full file is a failing write, not an end
  const Command command = parseCommandLine({argv + 1, argv + argc});
  if (command.kind == CommandKind::kHelp) {
    std::fputs(kTrainerHelp, stdout);
    return kExitNormal;
  }
  if (command.kind == CommandKind::kVersion) {
    std::puts(kTrainerVersion);
    return kExitNormal;
  }
  if (command.usageError) {
    std::fprintf(stderr, "dovivod2: %s\nTry 'dovivod2 --help'.\n", command.usageError->c_str());
    return kExitUsage;
  }
  const TrainerOptions& options = command.options;

  LinuxClock clock;
  // The usage text needs no sound: a device is opened only for an exercise.
  std::unique_ptr<ToneDevice> tones;
  if (options.sound && namesAnExercise(options)) {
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
    tones = std::make_unique<SilentToneDevice>(clock);
  }

  int status = kExitError;
  try {
    LinuxTerminal terminal(clock);
    PosixFileSystem files;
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
