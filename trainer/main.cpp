// dovivod2: a Morse callsign receiving trainer for the Linux terminal.
// Builds the real platform (terminal, sound, clock, files) and runs one exercise on it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
#include "platform/linux/session_recorder.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/linux/sound.h"
#include "platform/linux/sound_file_writer.h"
#include "platform/linux/terminating_signals.h"
#include "trainer/trainer_options.h"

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
  const TrainerOptions& options = command.options;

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
  std::unique_ptr<ToneDevice> tones;
  std::function<void(std::function<void()>)> whileSoundStalled;
  // Without a sound card, the rate the sound device asks for.
  unsigned rate = SessionRecorder::kSampleRate;
  if (options.sound && namesAnExercise(options)) {
    try {
      OpenedSound opened = openSoundDevice(options.device, clock, options.toneShape);
      tones = std::move(opened.device);
      rate = opened.sampleRate;
      whileSoundStalled = std::move(opened.whileStalled);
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

  // The recording hears what the device is given, with or without sound.
  std::unique_ptr<SoundFileWriter> recordingFile;
  std::unique_ptr<SessionRecorder> recorder;
  if (!options.recordPath.empty() && namesAnExercise(options)) {
    // At the sound card's own rate, so that the file holds the samples it plays.
    try {
      recordingFile =
          std::make_unique<SoundFileWriter>(options.recordPath, rate, options.recordLabelsPath);
    } catch (const RecordingRefused& e) {
      std::fprintf(stderr, "dovivod2: %s\n", e.what());
      return kExitError;
    }
    recorder = std::make_unique<SessionRecorder>(*tones, clock, options.toneShape, *recordingFile,
                                                 options.recordGapSeconds, rate);
    const ExerciseTexts& texts = exerciseTexts(options.language);
    recorder->setLabelErrorWords({texts.labelError, texts.labelErrors});
  }
  ToneDevice& heard = recorder ? static_cast<ToneDevice&>(*recorder) : *tones;

  int status = kExitError;
  try {
    LinuxTerminal terminal(clock);
    // A sound that stopped moving holds no Ctrl+C back: it interrupts as it would once the
    // sound had gone on.
    struct StallWatch {
      std::function<void(std::function<void()>)>& set;
      ~StallWatch() {
        if (set) set(nullptr);
      }
    } stallWatch{whileSoundStalled};
    if (whileSoundStalled)
      whileSoundStalled([&terminal] {
        if (terminal.keyWaiting(
                [](const KeyPress& k) { return editKeyOf(k) == EditKey::Interrupt; }))
          throw LineInterrupted{};
      });
    PosixFileSystem files;
    ProcessInfo process{options.arguments, ::isatty(0) && ::isatty(1)};
    Platform platform{terminal, terminal, heard, clock, files, process};
    Exercise exercise(platform);
    exercise.farnsworthCpm = options.farnsworthCpm;
    exercise.callsignObserver = recorder.get();
    exercise.headCopy = options.headCopy;
    exercise.dashIsSlash = options.dashIsSlash;
    exercise.hint = options.hint;
    exercise.language = options.language;
    if (history) exercise.recordHistoryTo(*history);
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
  recorder.reset();  // the last sound and the header, before the report
  if (recordingFile && !recordingFile->failure().empty())
    std::fprintf(stderr, "dovivod2: %s\n", recordingFile->failure().c_str());
  return status;
}
