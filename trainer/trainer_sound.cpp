#include "trainer/trainer_sound.h"

#include "exercise/exercise_texts.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/linux/sound.h"

TrainerSound::TrainerSound(const TrainerOptions& options, SystemClock& clock) {
  // Without a sound card, the rate the sound device asks for.
  unsigned rate = SessionRecorder::kSampleRate;
  if (options.sound) {
    try {
      OpenedSound opened = openSoundDevice(options.device, clock, options.toneShape);
      device_ = std::move(opened.device);
      rate = opened.sampleRate;
      whileStalled_ = std::move(opened.whileStalled);
    } catch (const SoundUnavailable& e) {
      failure_ = std::string("no usable sound device (") + e.what() +
                 ").\nPick another ALSA device with --device NAME, or train without sound "
                 "with --no-sound.";
      return;
    }
  } else {
    device_ = std::make_unique<SilentToneDevice>(clock);
  }

  // The recording hears what the device is given, with or without sound.
  if (options.recordPath.empty()) return;
  // At the sound card's own rate, so that the file holds the samples it plays.
  try {
    recordingFile_ =
        std::make_unique<SoundFileWriter>(options.recordPath, rate, options.recordLabelsPath);
  } catch (const RecordingRefused& e) {
    failure_ = e.what();
    device_.reset();
    return;
  }
  recorder_ = std::make_unique<SessionRecorder>(*device_, clock, options.toneShape, *recordingFile_,
                                                options.recordGapSeconds, rate);
  const ExerciseTexts& texts = exerciseTexts(options.language);
  recorder_->setLabelErrorWords({texts.labelError, texts.labelErrors});
}

std::string TrainerSound::finishRecording() {
  recorder_.reset();
  return recordingFile_ ? recordingFile_->failure() : "";
}

void TrainerSound::sendingStarts(const Attempt&) { recorder_->sendingStarts(); }

void TrainerSound::answerMarked(const Attempt& attempt) {
  recorder_->sendingAnswered(attempt.callsign, attempt.answer, attempt.errors);
}
