#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exercise/attempt.h"
#include "exercise/exercise.h"
#include "exercise/history_recorder.h"
#include "files/callsign_file.h"
#include "files/random_source.h"
#include "morse/morse_table.h"
#include "platform/file_system.h"
#include "platform/linux/band.h"
#include "platform/linux/render_stage.h"
#include "platform/linux/session_recorder.h"
#include "platform/linux/sound_file_writer.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"
#include "trainer/trainer_options.h"

// The way of the trainer's sound, from the exercise's tones to the card, whole:
//
//   Keyer -> ToneOutput -> ToneEndWatch   in the exercise: the end of the last tone heard
//         -> SessionRecorder              with --record: the same samples into a file
//              -> Band                    its render stage under band conditions
//         -> AlsaToneDevice               the sound card (SilentToneDevice with --no-sound)
//              -> Band                    its render stage, another of the same conditions
//
// and of its keys: the terminal -> KeyTimes (in the exercise: when each key went down) ->
// Console, the tone watch having the terminal note the keys typed while a callsign sounds
// when the history is on (ExerciseOptions::timesKeysWhileSending): the tone device's waits
// (the card's, or the silent device's without sound) watch the terminal's input for them.
//
// Under band conditions the card and the recorder each render a band of their own from the
// same conditions and seed, told of each sending alike (from the pause before it), so that
// the recording holds the band the card plays, and one made without a sound card the same.
// The other stations of each sending (--qrm, --pileup) are drawn and keyed here once, from the
// callsign file the exercise draws from but with the band's own numbers, and handed to both.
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
  // Has `exercise` tell the sound of its attempts (for the band's sendings and the
  // recording's labels) and then `history` (null for none), whose rows under band conditions
  // get what each sending met: from the card's band, or without sound from the recording's;
  // "-" when the band is rendered nowhere (no sound and no recording: nothing was heard, so
  // nothing was met). The other stations' callsigns are read through `files`. All three must
  // outlive the exercise's run.
  void attach(Exercise& exercise, HistoryRecorder* history, FileSystem& files);
  // What the sending last answered met in the band, as the history's band column holds it:
  // the band's figures of the whole callsign and its other stations, and the fade each of its
  // characters met.
  std::string sendingMet() const;
  // Sets what the sound card's waits call while the sound they wait for does not move (see
  // AlsaToneDevice::whileStalled); nothing without a sound card.
  void whileStalled(std::function<void()> watch) {
    if (whileStalled_) whileStalled_(std::move(watch));
  }
  // Sets the descriptor the keys are read from, so that the tone device's waits see a key as
  // it comes (see AlsaToneDevice::keysArriveOn, and InputWait without sound); -1 for none.
  void keysArriveOn(int descriptor) {
    if (keysArriveOn_) keysArriveOn_(descriptor);
  }
  // Ends the recording (the last sound and the header); returns the recording's failure, ""
  // for none.
  std::string finishRecording();

 private:
  void cycleStarts(std::string_view callsignPath, std::string_view maxErrorsText) override;
  void pauseStarts(const Attempt& attempt) override;
  void sendingStarts(const Attempt& attempt) override;
  void answerEntered(const Attempt& attempt) override;
  void answerMarked(const Attempt& attempt) override;

  std::string failure_;
  bool bandOn_ = false;
  BandConditions band_;
  // Where the other stations' callsigns come from, with a source of its own that is never
  // drawn from (they are drawn with the band's numbers).
  FileSystem* files_ = nullptr;
  RandomSource unusedRandom_;
  std::unique_ptr<CallsignFile> stationCallsigns_;
  MorseTable morse_;
  std::vector<int> tonesEach_;  // of the characters of the callsign being sent
  // Before the device and the recorder, which render through them: they outlive both.
  std::unique_ptr<Band> cardBand_;
  std::unique_ptr<Band> recordingBand_;
  std::unique_ptr<ToneDevice> device_;
  SendingCues* cardCues_ = nullptr;  // the device's, with sound
  std::function<void(std::function<void()>)> whileStalled_;
  std::function<void(int)> keysArriveOn_;
  std::unique_ptr<SoundFileWriter> recordingFile_;
  std::unique_ptr<SessionRecorder> recorder_;
};
