#include "trainer/trainer_sound.h"

#include "exercise/exercise_texts.h"
#include "files/band_column.h"
#include "morse/keyer.h"
#include "platform/linux/input_wait.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/linux/sound.h"
#include "trainer/other_stations.h"

namespace {

bool asksForStations(const BandConditions& band) {
  return band.on && (band.qrm > 0 || band.pileup >= 2);
}

}  // namespace

TrainerSound::TrainerSound(const TrainerOptions& options, SystemClock& clock)
    : bandOn_(options.band.on), band_(options.band) {
  morse_.load();
  // Without a sound card, the rate the sound device asks for.
  unsigned rate = SessionRecorder::kSampleRate;
  if (options.sound) {
    try {
      RenderStage* stage = &plainRender();
      if (bandOn_) {
        cardBand_ = std::make_unique<Band>(options.band);
        stage = cardBand_.get();
      }
      OpenedSound opened = openSoundDevice(options.device, clock, options.toneShape, *stage);
      device_ = std::move(opened.device);
      cardCues_ = opened.cues;
      rate = opened.sampleRate;
      whileStalled_ = std::move(opened.whileStalled);
      keysArriveOn_ = std::move(opened.keysArriveOn);
    } catch (const SoundUnavailable& e) {
      failure_ = std::string("no usable sound device (") + e.what() +
                 ").\nPick another ALSA device with --device NAME, or train without sound "
                 "with --no-sound.";
      return;
    }
  } else {
    auto silent = std::make_unique<SilentToneDevice>(clock);
    // Without a card the waits sleep on the clock, and see a key as it comes all the same.
    keysArriveOn_ = [device = silent.get(), &clock](int descriptor) {
      if (descriptor < 0) {
        device->wakeOnKeysBy(nullptr);
      } else {
        device->wakeOnKeysBy(InputWait(descriptor, clock));
      }
    };
    device_ = std::move(silent);
  }

  // The recording hears what the device is given, with or without sound.
  if (options.recordPath.empty()) return;
  // At the sound card's own rate, so that the file holds the samples it plays.
  try {
    recordingFile_ =
        std::make_unique<SoundFileWriter>(options.recordPath, rate, options.recordLabelsPath);
  } catch (const RecordingRefused& e) {
    failure_ = e.what();
    cardCues_ = nullptr;
    device_.reset();
    return;
  }
  RenderStage* stage = &plainRender();
  if (bandOn_) {
    recordingBand_ = std::make_unique<Band>(options.band, rate);
    stage = recordingBand_.get();
  }
  recorder_ = std::make_unique<SessionRecorder>(*device_, clock, options.toneShape, *recordingFile_,
                                                options.recordGapSeconds, rate, *stage);
  const ExerciseTexts& texts = exerciseTexts(options.language);
  recorder_->setLabelErrorWords({texts.labelError, texts.labelErrors});
  if (bandOn_) recorder_->setLabelConditions(bandConditionsText(options.band));
}

void TrainerSound::attach(Exercise& exercise, HistoryRecorder* history, FileSystem& files) {
  files_ = &files;
  // The sound first: the history's row reads what the sending met once the recorder has
  // rendered it.
  if (recorder_ || bandOn_) exercise.observe(*this);
  if (!history) return;
  if (bandOn_) history->setSendingMet([this] { return sendingMet(); });
  exercise.observe(*history);
}

std::string TrainerSound::sendingMet() const {
  const Band* band = cardBand_ ? cardBand_.get() : recordingBand_.get();
  if (!band) return "-";
  std::string met = band->sendingMet();
  if (met == "-") return met;
  const std::vector<std::optional<double>> gains =
      band->lastToneGains().characterGainsDb(tonesEach_);
  if (!gains.empty()) met += "," + characterGainsItem(gains);
  return met;
}

std::string TrainerSound::finishRecording() {
  recorder_.reset();
  return recordingFile_ ? recordingFile_->failure() : "";
}

void TrainerSound::cycleStarts(std::string_view callsignPath, std::string_view) {
  if (!asksForStations(band_) || !files_) return;
  stationCallsigns_ = std::make_unique<CallsignFile>(*files_, unusedRandom_);
  stationCallsigns_->open(std::string(callsignPath));
}

void TrainerSound::pauseStarts(const Attempt& attempt) {
  // Without a band the recording begins at the first tone, as it always has.
  if (!bandOn_) return;
  tonesEach_ = tonesPerCharacter(morse_, attempt.callsign);
  // Drawn only where a band sounds them.
  if (stationCallsigns_ && (cardBand_ || recordingBand_)) {
    BandRandom random(stationsSeed(band_.seed, attempt.number, attempt.rep));
    const std::vector<OtherStation> stations = drawOtherStations(
        {band_.qrm, band_.pileup, attempt.tone, attempt.dotTicks, attempt.callsign}, random, morse_,
        [&] { return stationCallsigns_->drawCallsign([&] { return callsignUnit(random); }); });
    if (cardBand_) cardBand_->stationsComing(stations);
    if (recordingBand_) recordingBand_->stationsComing(stations);
  }
  if (cardCues_) cardCues_->sendingComes(attempt.number, attempt.rep, attempt.tone);
  if (recorder_) recorder_->sendingComes(attempt.number, attempt.rep, attempt.tone);
}

void TrainerSound::sendingStarts(const Attempt&) {
  if (recorder_) recorder_->sendingStarts();
}

void TrainerSound::answerEntered(const Attempt&) {
  // Before the answer is marked, so that its beeps are no tones of the sending.
  if (!bandOn_) return;
  if (cardCues_) cardCues_->sendingAnswered();
  if (recorder_) recorder_->sendingAnswered();
}

void TrainerSound::answerMarked(const Attempt& attempt) {
  if (recorder_) recorder_->sendingAnswered(attempt.callsign, attempt.answer, attempt.errors);
}
