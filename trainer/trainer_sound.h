#pragma once

#include <functional>
#include <memory>
#include <string>

#include "exercise/attempt.h"
#include "platform/linux/session_recorder.h"
#include "platform/linux/sound_file_writer.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"
#include "trainer/trainer_options.h"

// The way of the trainer's sound, from the exercise's tones to the card, whole:
//
//   Keyer -> ToneOutput -> ToneEndWatch   in the exercise: the end of the last tone heard
//         -> SessionRecorder              with --record: the same samples into a file
//         -> AlsaToneDevice               the sound card (SilentToneDevice with --no-sound)
//
// and of its keys: the terminal -> KeyTimes (in the exercise: when each key went down) ->
// Console, the tone watch having the terminal note the keys typed while a callsign sounds
// when the history is on (ExerciseOptions::timesKeysWhileSending).
//
// Opened for an exercise only (the usage text needs no sound). Main thread only.
class TrainerSound : private AttemptObserver {
 public:
  // Opens the device and the recording the options ask for; a refusal leaves failure() set
  // to the message for stderr and nothing open.
  TrainerSound(const TrainerOptions& options, SystemClock& clock);
  TrainerSound(const TrainerSound&) = delete;
  TrainerSound& operator=(const TrainerSound&) = delete;

  const std::string& failure() const { return failure_; }
  // The tone device the exercise is given: the recorder in front of the device, or the device.
  ToneDevice& heard() { return recorder_ ? static_cast<ToneDevice&>(*recorder_) : *device_; }
  // Sets what the sound card's waits call while the sound they wait for does not move (see
  // AlsaToneDevice::whileStalled); nothing without a sound card.
  void whileStalled(std::function<void()> watch) {
    if (whileStalled_) whileStalled_(std::move(watch));
  }
  // Told of the attempts, for the labels of the recording; null when nothing is recorded.
  AttemptObserver* recording() { return recorder_ ? this : nullptr; }
  // Ends the recording (the last sound and the header); returns the recording's failure, ""
  // for none.
  std::string finishRecording();

 private:
  void sendingStarts(const Attempt& attempt) override;
  void answerMarked(const Attempt& attempt) override;

  std::string failure_;
  std::unique_ptr<ToneDevice> device_;
  std::function<void(std::function<void()>)> whileStalled_;
  std::unique_ptr<SoundFileWriter> recordingFile_;
  std::unique_ptr<SessionRecorder> recorder_;
};
