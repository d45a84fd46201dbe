#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/linux/render_stage.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"
#include "platform/tone_device.h"

// Where a recording goes: 16-bit mono frames, one label per callsign sent, and a commit that
// leaves what has been written readable should the program die right after.
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  virtual void writeFrames(std::span<const std::int16_t> frames) = 0;
  // A label over [startSeconds, endSeconds) of the frames written.
  virtual void writeLabel(double startSeconds, double endSeconds, std::string_view text) = 0;
  virtual void commit() = 0;
};

// Records the session: a tone device that passes every call on to the device heard (the
// sound card's or the silent one) and renders the same sounds, with the same synthesiser
// and shape, into a sink. Sounds that follow each other without a pause make one run on the
// step grid, sample for sample as the sound card plays them; a sound queued after the queue
// has run dry (by half a second, or at all for a sending's first) starts a new run after the
// silence really spent. Silences longer than the gap
// are shortened to it (only silence is ever cut; a gap of 0 keeps them whole). As the
// observer of the callsigns it labels each sending from its first tone's first sample to its
// last tone's end, and commits the sink after every answer.
//
// A stage that makes sound of its own (the band) is rendered until it falls silent: through
// the pause before each callsign, as the recorder is told of it, and after the last tone. The
// shortening of silences cuts only frames the stage left silent as well, so that its sound
// is never cut (into a click); where it never falls silent nothing is cut.
//
// Main thread only, like the device it wraps.
// The words after the count of errors in a label, for one error and for any other count.
struct LabelErrorWords {
  std::string one = "error";
  std::string other = "errors";
};

class SessionRecorder : public ToneDevice, public SendingCues {
 public:
  // The rate without a sound card: the one the sound device asks for.
  static constexpr unsigned kSampleRate = 48000;

  // Records at `sampleRate`, the rate of the sound card's synthesiser, every block passed
  // through `stage` (told that rate) as the sound card's are. The shortening of silences looks at
  // the frames the stage gave.
  SessionRecorder(ToneDevice& heard, SystemClock& clock, ToneShape shape, RecordingSink& sink,
                  double gapSeconds, unsigned sampleRate = kSampleRate,
                  RenderStage& stage = plainRender());

  unsigned sampleRate() const { return synth_.sampleRate(); }
  // Renders what is left (the fall of the last tone) and commits.
  ~SessionRecorder() override;
  SessionRecorder(const SessionRecorder&) = delete;
  SessionRecorder& operator=(const SessionRecorder&) = delete;

  void waitForRoom() override { heard_.waitForRoom(); }
  void enqueue(std::int16_t frequency, std::uint16_t steps) override;
  // Records each sound as it reaches the device, which takes the run as a device that
  // plays ahead of the waits does (see ToneDevice::enqueueRunAhead).
  void enqueueRun(std::span<const ToneRequest> sounds) override;
  void waitIdle() override { heard_.waitIdle(); }
  // The waits are the device's: it calls on keys if it can.
  bool callOnKeysDuringWaits(std::function<void()> hook) override {
    return heard_.callOnKeysDuringWaits(std::move(hook));
  }
  void stopAll() override;

  // The pause before a sending begins: the stage is told, at the frame of the clock's now
  // (see RenderStage::sendingComes). A recording whose first sound is still to come begins
  // here.
  void sendingComes(int attempt, int rep, double pitchHz = 0) override;
  // Tells the stage only (the answer with its words comes with the call below).
  void sendingAnswered() override;
  // The sounds queued from now on, up to the answer, are a sending of the next callsign.
  void sendingStarts();
  // The sending was answered with `answer` (as marked), `errors` characters wrong: its label
  // is written and the recording so far committed.
  void sendingAnswered(std::string_view callsign, std::string_view answer, int errors);
  // Conditions to name at the end of each label, with what the sending met in the stage:
  // «K1ABC: K1ABC (0 errors) [band=3,snr=6,seed=5; g_min=-3.1,g_mean=0.2,crash=0]». None
  // when empty (the default).
  void setLabelConditions(std::string text) { labelConditions_ = std::move(text); }
  // The words of the labels' error counts, in the language of the screen.
  void setLabelErrorWords(LabelErrorWords words) { labelWords_ = std::move(words); }

  // The frames in the sink so far.
  std::int64_t framesWritten() const { return written_; }

 private:
  // Renders the synthesiser up to frame `end` (its own numbering) into the sink.
  void renderTo(std::int64_t end);
  // Where frame `frame` of the synthesiser lies in the sink (a frame already written, not
  // inside a shortened silence).
  std::int64_t sinkFrameOf(std::int64_t frame) const;
  std::int64_t framesFor(Cycles cycles) const;
  // The synthesiser's frame the clock's now falls on.
  std::int64_t frameNow() const;
  Cycles cyclesFor(std::int64_t frames) const;

  ToneDevice& heard_;
  SystemClock& clock_;
  ToneSynthesiser synth_;
  RecordingSink& sink_;
  RenderStage& stage_;
  std::int64_t gapFrames_;  // 0: silences kept whole

  bool started_ = false;     // a sound has been queued
  Cycles runStartTime_ = 0;  // when the current run began
  std::int64_t runStartFrame_ = 0;

  std::int64_t silentFrames_ = 0;  // zero frames in a row at the end of what was rendered
  std::int64_t written_ = 0;
  // Each shortened silence: the synthesiser's frame where it ended and the frames cut so far.
  std::vector<std::pair<std::int64_t, std::int64_t>> cuts_;
  std::vector<std::int16_t> block_;
  std::vector<double> wanted_;
  std::vector<std::int16_t> kept_;

  bool sendingBegins_ = false;     // the next sound queued is a sending's first
  bool labelPending_ = false;      // the first tone of a sending is still to come
  std::int64_t labelStart_ = -1;   // the synthesiser's frames of the sending's first tone
  std::int64_t lastToneEnd_ = -1;  // and of the end of the last tone queued
  LabelErrorWords labelWords_;
  std::string labelConditions_;
};

// The label text of a sending: «QA1BCD: QA1BC (1 error)».
std::string sendingLabel(std::string_view callsign, std::string_view answer, int errors,
                         const LabelErrorWords& words = {});
