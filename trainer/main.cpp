// dovivod2: a Morse callsign receiving trainer for the Linux terminal.
// Builds the real platform (terminal, sound, clock, files) and runs one exercise on it.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/line_editor.h"
#include "exercise/exercise.h"
#include "exercise/history_recorder.h"
#include "files/history_format.h"
#include "platform/linux/history_file.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_terminal.h"
#include "platform/linux/posix_file_system.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/linux/terminating_signals.h"
#include "trainer/trainer_options.h"
#include "trainer/trainer_sound.h"

int main(int argc, char** argv) {
  ignoreWriteSignals();  // a broken sound pipe or a full file is a failing write, not an end
  const Command command = parseCommandLine({argv + 1, argv + argc}, std::getenv("DOVIVOD2_LANG"));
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
  if (command.kind == CommandKind::kNamesExercise) {
    std::puts(namesAnExercise(command.options) ? "exercise" : "none");
    return kExitNormal;
  }
  TrainerOptions options = command.options;
  if ((options.band.on || options.fist.on()) && !options.seedGiven) {
    // A new band and fist every session, the seed in the history and the labels to hear it
    // again; never from the callsign draw, whose callsigns stay those of a session without.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    options.band.seed = static_cast<std::uint64_t>(now.tv_sec) * 1000000000u +
                        static_cast<std::uint64_t>(now.tv_nsec);
  }

  // The history is opened before anything else is taken over, so a refusal is a plain
  // message on the terminal as it was.
  std::unique_ptr<HistoryFile> historyFile;
  std::optional<HistoryRecorder> history;
  if (options.historyFile && namesAnExercise(options)) {
    try {
      historyFile = std::make_unique<HistoryFile>(*options.historyFile, historyPreamble());
    } catch (const HistoryFile::OpenFailed& e) {
      std::fprintf(stderr, "dovivod2: %s\n", e.what());
      return kExitError;
    }
    history.emplace(*historyFile, static_cast<long>(::getpid()), historyOptionsText(options));
  }

  LinuxClock clock;
  // The usage text needs no sound: a device is opened only for an exercise.
  std::optional<TrainerSound> sound;
  if (namesAnExercise(options)) {
    sound.emplace(options, clock);
    if (!sound->failure().empty()) {
      std::fprintf(stderr, "dovivod2: %s\n", sound->failure().c_str());
      return kExitError;
    }
  }
  SilentToneDevice silence(clock);

  int status = kExitError;
  try {
    LinuxTerminal terminal(clock);
    // The sound's waits look at the terminal, which they are to let go of before it goes.
    struct TerminalLeftBySound {
      std::optional<TrainerSound>& sound;
      ~TerminalLeftBySound() {
        if (!sound) return;
        sound->whileStalled(nullptr);
        sound->keysArriveOn(-1);
      }
    } terminalLeftBySound{sound};
    if (sound) {
      // A sound that stopped moving holds no Ctrl+C back: it interrupts as it would once the
      // sound had gone on.
      sound->whileStalled([&terminal] {
        if (terminal.keyWaiting(
                [](const KeyPress& k) { return editKeyOf(k) == EditKey::Interrupt; }))
          throw LineInterrupted{};
      });
      // The keys typed while a callsign sounds are seen as they come, not sound by sound.
      sound->keysArriveOn(terminal.inputDescriptor());
    }
    PosixFileSystem files;
    ProcessInfo process{options.arguments, ::isatty(0) && ::isatty(1)};
    Platform platform{terminal, terminal, sound ? sound->heard() : silence, clock, files, process};
    Exercise exercise(platform, {.farnsworthCpm = options.farnsworthCpm,
                                 .fist = options.fist,
                                 .fistSeed = options.band.seed,
                                 .bandConditions = options.band.on,
                                 .headCopy = options.headCopy,
                                 .dashIsSlash = options.dashIsSlash,
                                 .hint = options.hint,
                                 .language = options.language,
                                 .timesKeysWhileSending = history.has_value()});
    // Every attempt goes to the band, the recording's labels and the answer history.
    if (sound) {
      sound->attach(exercise, history ? &*history : nullptr, files);
    } else if (history) {
      exercise.observe(*history);
    }
    try {
      exercise.run();
    } catch (const ProgramExit& end) {
      status = end.status;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dovivod2: %s\n", e.what());
    return kExitError;
  }
  // Said once the terminal is given back: the exercise itself went on undisturbed. Rows
  // kept while another program held the history get about two seconds more.
  if (history && !history->failed() && !history->writeKept(40))
    std::fprintf(stderr, "dovivod2: could not record %d answer(s) in the history %s: %s\n",
                 history->keptRows(), historyFile->path().c_str(), historyFile->failure().c_str());
  if (history && history->failed())
    std::fprintf(stderr, "dovivod2: stopped recording the history in %s: %s\n",
                 historyFile->path().c_str(), historyFile->failure().c_str());
  // The last sound and the header, before the report.
  const std::string recordingFailure = sound ? sound->finishRecording() : "";
  if (!recordingFailure.empty()) std::fprintf(stderr, "dovivod2: %s\n", recordingFailure.c_str());
  return status;
}
