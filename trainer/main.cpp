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

#include "exercise/exercise.h"
#include "exercise/history_recorder.h"
#include "files/history_format.h"
#include "platform/linux/alsa_tone_device.h"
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

namespace {

// Tells the recording and the sound card alike of every sending; what a sending met is the
// recording's where there is one (the same band, mixed the same way).
class SendingFanOut : public CallsignObserver {
 public:
  SendingFanOut(CallsignObserver* first, CallsignObserver* second)
      : first_(first ? first : second), second_(first ? second : nullptr) {}
  // The observer to give the exercise: null when nobody listens.
  CallsignObserver* observer() { return second_ ? this : first_; }

  void sendingStarts(int attempt, int rep) override {
    first_->sendingStarts(attempt, rep);
    second_->sendingStarts(attempt, rep);
  }
  void sendingAnswered(std::string_view callsign, std::string_view answer, int errors) override {
    first_->sendingAnswered(callsign, answer, errors);
    second_->sendingAnswered(callsign, answer, errors);
  }
  std::string sendingMet() const override { return first_->sendingMet(); }

 private:
  CallsignObserver* first_;
  CallsignObserver* second_;
};

}  // namespace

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
  TrainerOptions options = command.options;
  if (options.band.on && !options.seedGiven) {
    // A new band every session, its seed in the history to hear it again.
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
      historyFile =
          std::make_unique<HistoryFile>(*options.historyFile, historyPreamble(options.band.on));
    } catch (const HistoryFile::OpenFailed& e) {
      std::fprintf(stderr, "dovivod2: %s\n", e.what());
      return kExitError;
    }
    history.emplace(*historyFile, static_cast<long>(::getpid()), historyOptionsText(options),
                    options.band.on);
  }

  LinuxClock clock;
  // The usage text needs no sound: a device is opened only for an exercise.
  std::unique_ptr<ToneDevice> tones;
  if (options.sound && namesAnExercise(options)) {
    try {
      tones = openSoundDevice(options.device, clock, options.toneShape, options.band);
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
    unsigned rate = SessionRecorder::kSampleRate;
    if (const auto* card = dynamic_cast<const AlsaToneDevice*>(tones.get()))
      rate = card->sampleRate();
    try {
      recordingFile =
          std::make_unique<SoundFileWriter>(options.recordPath, rate, options.recordLabelsPath);
    } catch (const RecordingRefused& e) {
      std::fprintf(stderr, "dovivod2: %s\n", e.what());
      return kExitError;
    }
    recorder = std::make_unique<SessionRecorder>(*tones, clock, options.toneShape, *recordingFile,
                                                 options.recordGapSeconds, rate, options.band,
                                                 bandOptionsText(options));
    const ExerciseTexts& texts = exerciseTexts(options.language);
    recorder->setLabelErrorWords({texts.labelError, texts.labelErrors});
  }
  ToneDevice& heard = recorder ? static_cast<ToneDevice&>(*recorder) : *tones;
  // The sound card's band and the recording's follow the same sendings.
  auto* card = dynamic_cast<AlsaToneDevice*>(tones.get());
  SendingFanOut sendings(recorder.get(), options.band.on ? card : nullptr);

  int status = kExitError;
  try {
    LinuxTerminal terminal(clock);
    PosixFileSystem files;
    ProcessInfo process{options.arguments, ::isatty(0) && ::isatty(1)};
    Platform platform{terminal, terminal, heard, clock, files, process};
    Exercise exercise(platform);
    exercise.farnsworthCpm = options.farnsworthCpm;
    exercise.bandConditions = options.band.on;
    exercise.callsignObserver = sendings.observer();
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
  // Said once the terminal is given back: the exercise itself went on undisturbed.
  if (history && history->failed())
    std::fprintf(stderr, "dovivod2: stopped recording the history in %s: %s\n",
                 historyFile->path().c_str(), historyFile->failure().c_str());
  recorder.reset();  // the last sound and the header, before the report
  if (recordingFile && !recordingFile->failure().empty())
    std::fprintf(stderr, "dovivod2: %s\n", recordingFile->failure().c_str());
  return status;
}
