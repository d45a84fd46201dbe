#include "platform/linux/session_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morse/keyer.h"
#include "morse/tone_output.h"
#include "platform/linux/band.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/sim/sim_platform.h"
#include "testing/sample_stretches.h"
#include "testing/synthesised_samples.h"

namespace {

struct Label {
  double start;
  double end;
  std::string text;
};

struct MemorySink : RecordingSink {
  std::vector<std::int16_t> frames;
  std::vector<Label> labels;
  std::vector<std::size_t> commitsAt;  // frames written at each commit
  void writeFrames(std::span<const std::int16_t> f) override {
    frames.insert(frames.end(), f.begin(), f.end());
  }
  void writeLabel(double start, double end, std::string_view text) override {
    labels.push_back({start, end, std::string(text)});
  }
  void commit() override { commitsAt.push_back(frames.size()); }
};

constexpr unsigned kRate = SessionRecorder::kSampleRate;

// A session on the simulated platform: callsigns sent through the keyer, each followed by a
// wait for the answer, as the attempt cycle does.
struct RecordedSession {
  SimPlatform sim;
  MemorySink sink;
  std::optional<SessionRecorder> recorder;
  std::optional<ToneOutput> tones;
  MorseTable table;

  explicit RecordedSession(double gapSeconds, ToneShape shape = {}, unsigned rate = kRate) {
    table.load();
    recorder.emplace(sim.tones, sim.clock, shape, sink, gapSeconds, rate);
    tones.emplace(*recorder, sim.screen);
  }
  void send(const std::string& callsign, float dotTicks, double answerSeconds) {
    recorder->sendingStarts();
    Keyer{table, *tones}.sendCallsign(callsign, 800, dotTicks);
    sim.clock.sleepUntil(sim.clock.now() + static_cast<Cycles>(answerSeconds * kCyclesPerSecond));
    recorder->sendingAnswered(callsign, callsign, 0);
  }
  void finish() { recorder.reset(); }
};

// The frames that the same sounds make in one run of the synthesiser.
std::vector<std::int16_t> oneRun(const std::vector<SilentToneDevice::Sound>& sounds,
                                 ToneShape shape = {}, unsigned rate = kRate) {
  return synthesisedInOneRun(sounds, shape, rate);
}

std::vector<std::int64_t> silences(const std::vector<std::int16_t>& frames) {
  std::vector<std::int64_t> out;
  for (const Stretch& s : stretchesOf(frames))
    if (!s.sound) out.push_back(s.length);
  return out;
}

TEST(SessionRecorder, CallsignIsRecordedSampleForSampleAsOneRun) {
  for (unsigned rate : {44100u, 48000u}) {
    for (ToneShape shape : {ToneShape{}, ToneShape{ToneShape::Waveform::kSine, 5}}) {
      RecordedSession session(2, shape, rate);
      session.send("DL9XYZ", 0.546f, 0.5);
      session.finish();
      EXPECT_EQ(session.sink.frames, oneRun(session.sim.tones.log(), shape, rate))
          << rate << " " << shape.riseMs;
    }
  }
}

// Two callsigns through the band, the second nine seconds after the first; each pause told as
// it begins, a second before its callsign.
struct BandSession {
  std::vector<std::int16_t> frames;
  std::vector<Label> labels;
  std::string met;
};

BandSession bandSession(std::uint64_t seed, bool always = false) {
  BandConditions conditions = bandLevel(3);
  conditions.seed = seed;
  conditions.always = always;
  Band band(conditions, kRate);
  SimPlatform sim;
  MemorySink sink;
  MorseTable table;
  table.load();
  BandSession out;
  {
    SessionRecorder recorder(sim.tones, sim.clock, ToneShape{ToneShape::Waveform::kSine, 5}, sink,
                             2, kRate, band);
    recorder.setLabelConditions(bandConditionsText(conditions));
    ToneOutput tones{recorder, sim.screen};
    int attempt = 0;
    for (auto [callsign, answerSeconds] : {std::pair{"DL9XYZ", 9.0}, {"K1ABC", 0.5}}) {
      recorder.sendingComes(++attempt, 1, 800);
      sim.clock.sleepUntil(sim.clock.now() + kCyclesPerSecond);
      recorder.sendingStarts();
      Keyer{table, tones}.sendCallsign(callsign, 800, 0.546f);
      sim.clock.sleepUntil(sim.clock.now() + static_cast<Cycles>(answerSeconds * kCyclesPerSecond));
      recorder.sendingAnswered(callsign, callsign, 0);
    }
    out.met = Band::metText(band.lastMet());
  }
  out.frames = sink.frames;
  out.labels = sink.labels;
  return out;
}

// Runs of zeros of a tenth of a second or more: [first, end).
std::vector<std::pair<std::size_t, std::size_t>> quietRuns(const std::vector<std::int16_t>& v) {
  std::vector<std::pair<std::size_t, std::size_t>> quiet;
  for (std::size_t i = 0; i < v.size();) {
    std::size_t j = i;
    while (j < v.size() && v[j] == 0) ++j;
    if (j - i >= kRate / 10) quiet.emplace_back(i, j);
    i = j + 1;
  }
  return quiet;
}

TEST(SessionRecorder, BandSoundsFromEachPauseToItsTailAndOnlyTheSilenceBetweenIsCut) {
  const BandSession session = bandSession(41);
  EXPECT_EQ(bandSession(41).frames, session.frames);
  EXPECT_NE(bandSession(42).frames, session.frames);
  // Noise from the start of the recording (the first pause) to half a second after the first
  // callsign; the silence until the second pause shortened to the gap; noise again.
  const auto quiet = quietRuns(session.frames);
  ASSERT_EQ(quiet.size(), 1u) << "noise, silence, noise";
  EXPECT_EQ(quiet[0].second - quiet[0].first, 2 * kRate);
  ASSERT_EQ(session.labels.size(), 2u);
  const auto loud =
      std::count_if(session.frames.begin() + kRate / 20, session.frames.begin() + kRate / 10,
                    [](std::int16_t v) { return std::abs(v) > 100; });
  EXPECT_GT(loud, static_cast<long>(kRate / 25)) << "the first pause is recorded with its band";
  EXPECT_NEAR(session.labels[0].start, 1.0, 0.01);
  EXPECT_NEAR(static_cast<double>(quiet[0].first) / kRate, session.labels[0].end + 0.5, 0.03);
  EXPECT_NEAR(session.labels[1].start - static_cast<double>(quiet[0].second) / kRate, 1.0, 0.01);
  // The cut lies in silence: the band faded out before it and fades in after it.
  EXPECT_LT(std::abs(session.frames[quiet[0].first - 1]), 200);
  EXPECT_LT(std::abs(session.frames[quiet[0].second]), 200);
  EXPECT_EQ(
      session.labels[1].text,
      "K1ABC: K1ABC (0 errors) [band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=41; " + session.met + "]");
  EXPECT_EQ(session.met.rfind("g_min=", 0), 0u) << session.met;
  EXPECT_NE(session.met.find(",crash="), std::string::npos) << session.met;
}

TEST(SessionRecorder, BandThatSoundsAlwaysKeepsTheWaitsWhole) {
  const BandSession session = bandSession(41, true);
  EXPECT_TRUE(quietRuns(session.frames).empty());
  ASSERT_EQ(session.labels.size(), 2u);
  // The nine seconds of the first answer are all there.
  EXPECT_GT(session.labels[1].start - session.labels[0].end, 9.5);
}

TEST(SessionRecorder, LongSilencesAreShortenedToTheGapAndOnlySilenceIsCut) {
  struct Case {
    double gapSeconds;
    double answerSeconds;
  };
  // The last: the next sending soon after (a key cut the pause short), kept apart as heard.
  for (Case c : {Case{2, 9}, Case{0.5, 3}, Case{0, 4}, Case{0, 0.3}}) {
    RecordedSession session(c.gapSeconds);
    session.send("K", 1.092f, c.answerSeconds);
    const std::size_t firstSounds = session.sim.tones.log().size();
    session.send("K", 1.092f, 0.5);
    session.finish();
    const auto& log = session.sim.tones.log();
    const std::vector<SilentToneDevice::Sound> first(log.begin(), log.begin() + firstSounds);
    const std::vector<SilentToneDevice::Sound> second(log.begin() + firstSounds, log.end());
    // The tones whole, in both runs.
    std::vector<std::int64_t> expectedTones;
    for (const auto* run : {&first, &second})
      for (const Stretch& s : stretchesOf(oneRun(*run)))
        if (s.sound) expectedTones.push_back(s.length);
    std::vector<std::int64_t> tones;
    for (const Stretch& s : stretchesOf(session.sink.frames))
      if (s.sound) tones.push_back(s.length);
    EXPECT_EQ(tones, expectedTones) << c.gapSeconds;
    // Between the two: the closing silence and the wait, or the gap where that is longer.
    const std::vector<std::int64_t> gaps = silences(session.sink.frames);
    ASSERT_FALSE(gaps.empty());
    const std::int64_t between = *std::max_element(gaps.begin(), gaps.end());
    // With the gap 0: the second run starts as long after the first as it was queued.
    const std::vector<std::int16_t> firstRun = oneRun(first);
    const auto lastToneEnd =
        static_cast<double>(static_cast<std::int64_t>(firstRun.size()) - silences(firstRun).back());
    const double expected =
        static_cast<double>(second.front().start - first.front().start) * kRate / kCyclesPerSecond -
        lastToneEnd;
    if (c.gapSeconds == 0) {
      EXPECT_NEAR(static_cast<double>(between), expected, 1) << "real time";
    } else {
      EXPECT_EQ(between, std::llround(c.gapSeconds * kRate)) << c.gapSeconds;
    }
  }
}

TEST(SessionRecorder, LabelsStartAtEachSendingsFirstSampleThroughTheCuts) {
  RecordedSession session(1);
  session.send("QA1BCD", 0.546f, 6);
  session.send("K1ABC", 0.546f, 3);
  session.send("E", 0.546f, 0.2);
  session.finish();
  ASSERT_EQ(session.sink.labels.size(), 3u);
  // Each sending starts after a silence of at least a second in the file.
  std::vector<std::int64_t> starts;
  std::vector<std::int64_t> ends;
  std::int64_t at = 0;
  std::int64_t lastSoundEnd = 0;
  for (const Stretch& s : stretchesOf(session.sink.frames)) {
    if (s.sound && (starts.empty() || at - lastSoundEnd >= kRate)) {
      if (!starts.empty()) ends.push_back(lastSoundEnd);
      starts.push_back(at);
    }
    at += s.length;
    if (s.sound) lastSoundEnd = at;
  }
  ends.push_back(lastSoundEnd);
  ASSERT_EQ(starts.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(session.sink.labels[i].start * kRate, static_cast<double>(starts[i]), 1) << i;
    EXPECT_NEAR(session.sink.labels[i].end * kRate, static_cast<double>(ends[i]), 1) << i;
  }
  EXPECT_EQ(session.sink.labels[0].text, "QA1BCD: QA1BCD (0 errors)");
  // A commit after every answer, with the sending's frames in.
  ASSERT_GE(session.sink.commitsAt.size(), 3u);
  EXPECT_GE(static_cast<double>(session.sink.commitsAt[0]), session.sink.labels[0].end * kRate);
}

TEST(SessionRecorder, LabelTextNamesCallsignAnswerAndErrors) {
  EXPECT_EQ(sendingLabel("QA1BCD", "QA1BC", 1), "QA1BCD: QA1BC (1 error)");
  EXPECT_EQ(sendingLabel("K1ABC", "", 5), "K1ABC:  (5 errors)");
  EXPECT_EQ(sendingLabel("K1ABC", "K\t1", 3), "K1ABC: K?1 (3 errors)");
  // In the words of the screen's language.
  const LabelErrorWords italian{"errore", "errori"};
  EXPECT_EQ(sendingLabel("QA1BCD", "QA1BC", 1, italian), "QA1BCD: QA1BC (1 errore)");
  EXPECT_EQ(sendingLabel("QA1BCD", "", 6, italian), "QA1BCD:  (6 errori)");
}

TEST(SessionRecorder, StopAllCutsTheSoundWhereItIsHeard) {
  RecordedSession session(2);
  session.tones->tone(800, 20);  // about 1.1 s
  session.sim.clock.sleepUntil(kCyclesPerSecond / 2);
  session.tones->stopAll();
  session.finish();
  const std::vector<Stretch> stretches = stretchesOf(session.sink.frames);
  ASSERT_EQ(stretches.size(), 1u);
  EXPECT_NEAR(static_cast<double>(stretches[0].length), kRate / 2.0, 1);
}

}  // namespace
