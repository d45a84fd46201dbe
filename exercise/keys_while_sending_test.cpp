// The keys typed while a callsign sounds, on a tone device that calls on keys during its
// waits: the callsign still reaches it as one run, and each key is seen as it comes.

#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "platform/key_codes.h"
#include "testing/callsign_records.h"
#include "testing/simulated_run.h"

namespace {

constexpr Cycles kSecond = kCyclesPerSecond;

// The scripted keys as the terminal has them: a key's time is the moment the program reads
// it (a wait, a take, a note of the arrivals), not the moment it went down.
class KeysReadWhenNoted : public Keyboard {
 public:
  KeysReadWhenNoted(SimKeyboard& keys, SystemClock& clock) : keys_(keys), clock_(clock) {}
  std::optional<KeyPress> takeKey() override {
    noteArrivals();
    if (read_.empty()) return std::nullopt;
    const auto [key, at] = read_.front();
    read_.pop_front();
    lastTaken_ = at;
    return key;
  }
  bool waitForKey(Cycles deadline) override {
    noteArrivals();
    if (!read_.empty()) return true;
    const bool came = keys_.waitForKey(deadline);
    noteArrivals();
    return came;
  }
  bool waitForNewKey(Cycles deadline) override {
    noteArrivals();
    const bool came = keys_.waitForNewKey(deadline);
    noteArrivals();
    return came;
  }
  void discardWaiting() override {
    keys_.discardWaiting();
    read_.clear();
  }
  void noteArrivals() override {
    while (std::optional<KeyPress> key = keys_.takeKey()) read_.push_back({*key, clock_.now()});
  }
  std::optional<Cycles> lastTakenArrival() const override { return lastTaken_; }

 private:
  SimKeyboard& keys_;
  SystemClock& clock_;
  std::deque<std::pair<KeyPress, Cycles>> read_;
  std::optional<Cycles> lastTaken_;
};

// Passes every call on to the device, counting the waits and runs the program asks for.
class CountedCalls : public ToneDevice {
 public:
  explicit CountedCalls(ToneDevice& device) : device_(device) {}
  void waitForRoom() override {
    ++waits;
    device_.waitForRoom();
  }
  void enqueue(std::int16_t frequency, std::uint16_t steps) override {
    device_.enqueue(frequency, steps);
  }
  void enqueueRun(std::span<const ToneRequest> sounds) override {
    runs.push_back(sounds.size());
    device_.enqueueRun(sounds);
  }
  void waitIdle() override { device_.waitIdle(); }
  void stopAll() override { device_.stopAll(); }
  bool callOnKeysDuringWaits(std::function<void()> hook) override {
    return device_.callOnKeysDuringWaits(std::move(hook));
  }

  int waits = 0;
  std::vector<std::size_t> runs;  // the length of each

 private:
  ToneDevice& device_;
};

// The trainer on QA1BCD at 60 CPM (its first tone at about 1 s, its last ending after 4 s),
// its sound device calling on keys, the keys read as the terminal reads them.
struct SendingTrial {
  SendingTrial() {
    sim.files.writeBytes("Calls.ped", recordOf("QA1BCD"));
    sim.tones.wakeOnKeysBy([this](Cycles until) { return sim.keys.waitForNewKey(until); });
  }
  int run(ExerciseOptions options) {
    sim.process.arguments = {"Calls.ped,3"};
    Exercise exercise(platform, options);
    if (options.timesKeysWhileSending) exercise.observe(recorder);
    return statusAtTheEnd(exercise);
  }
  std::vector<HistoryRow> rows() const {
    std::istringstream in(history.text);
    return readHistory(in, [](const std::string& w) { ADD_FAILURE() << w; });
  }
  // Until when the sound was heard: the end of the last sound heard at all.
  Cycles heardUntil() const {
    Cycles until = 0;
    for (const auto& sound : sim.tones.log())
      if (sound.heardSteps > 0) until = sound.start + sound.heardSteps * kCyclesPerStep;
    return until;
  }

  SimPlatform sim;
  KeysReadWhenNoted keys{sim.keys, sim.clock};
  CountedCalls tones{sim.tones};
  Platform platform{sim.screen, keys, tones, sim.clock, sim.files, sim.process};
  SimAnswerHistory history{sim.clock};
  HistoryRecorder recorder{history, 4242, "-"};
};

struct KeysWhileSending : ::testing::Test, SendingTrial {};

TEST_F(KeysWhileSending, TheCallsignIsOneRunAndAKeyTypedMeanwhileGetsItsTime) {
  const auto script = [](SimKeyboard& scripted) {
    scripted.type("\r60\r\r");
    scripted.pressAt(2 * kSecond + kSecond / 7, SimKeyboard::character('Q'));  // inside an element
    scripted.type("A1BCD\r");
    scripted.type("n");
  };
  // On the simulated keyboard each key has the time it was scripted for.
  SimulatedRun reference;
  reference.sim.files.writeBytes("Calls.ped", recordOf("QA1BCD"));
  script(reference.sim.keys);
  ASSERT_EQ(reference.run("Calls.ped,3"), kExitNormal);
  const std::vector<HistoryRow> expected = reference.rows();
  ASSERT_EQ(expected.size(), 1u);
  ASSERT_LT(*expected[0].firstMs, -1000);  // the key came well before the last tone ended

  script(sim.keys);
  ASSERT_EQ(run(ExerciseOptions{.timesKeysWhileSending = true}), kExitNormal);
  EXPECT_EQ(tones.waits, 0) << "the callsign was sent sound by sound";
  EXPECT_GE(tones.runs.empty() ? 0 : tones.runs.front(), 2u * 6u)
      << "the callsign was not handed over whole";
  EXPECT_EQ(sim.tones.log(), reference.sim.tones.log());
  const std::vector<HistoryRow> all = rows();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].typed, "QA1BCD");
  EXPECT_EQ(all[0].firstMs, expected[0].firstMs);
  EXPECT_EQ(all[0].rtMs, expected[0].rtMs);
}

// Against the same run on the simulated keyboard, whose keys the device does not call on:
// the same sounds, the same answer, and the bell as soon as the first key is thrown away.
TEST(HeadCopyWhileSending, KeysAreThrownAwayAsTheyCome) {
  struct Case {
    const char* what;
    Cycles firstKey;
    bool inTheSending;  // or in the pause before it, which it cuts short
    bool timed;
  };
  for (const Case& c :
       {Case{"in the sending", 2 * kSecond + kSecond / 7, true, false},
        Case{"in the sending, with the history", 2 * kSecond + kSecond / 7, true, true},
        Case{"in the pause", kSecond / 2, false, false}}) {
    SCOPED_TRACE(c.what);
    const auto script = [&](SimKeyboard& keys) {
      keys.type("\r60\r\r");
      keys.pressAt(c.firstKey, SimKeyboard::character('Q'));
      keys.pressAt(3 * kSecond, SimKeyboard::character('A'));
      keys.type("qa1bcd\rn");
    };
    const ExerciseOptions options{.headCopy = true, .timesKeysWhileSending = c.timed};
    SimulatedRun reference;
    reference.sim.files.writeBytes("Calls.ped", recordOf("QA1BCD"));
    script(reference.sim.keys);
    ASSERT_EQ(reference.run("Calls.ped,3", c.timed, options), kExitNormal);
    ASSERT_EQ(reference.sim.screen.bells().size(), 1u);

    SendingTrial trial;
    script(trial.sim.keys);
    ASSERT_EQ(trial.run(options), kExitNormal);
    EXPECT_EQ(trial.tones.waits, 0);
    EXPECT_EQ(trial.sim.tones.log(), reference.sim.tones.log());
    EXPECT_EQ(trial.sim.screen.bells(),
              c.inTheSending ? std::vector<Cycles>{c.firstKey} : reference.sim.screen.bells());
    EXPECT_EQ(trial.sim.screen.trimmedRow(11),
              std::string(14, ' ') + "QA1BCD" + std::string(21, ' ') + "Errori= 0");
  }
}

TEST_F(KeysWhileSending, CtrlCInAHeadCopySendingStopsTheSoundAsItComes) {
  const Cycles interrupt = 3 * kSecond + kSecond / 7;
  sim.keys.type("\r60\r\r");
  sim.keys.pressAt(interrupt, SimKeyboard::character(key::kCtrlC));
  sim.keys.type("x");  // the key of the final wait
  ASSERT_EQ(run(ExerciseOptions{.headCopy = true}), kExitInterrupted);
  EXPECT_LE(heardUntil(), interrupt);
  EXPECT_GT(heardUntil(), interrupt - kCyclesPerStep);
  EXPECT_EQ(sim.screen.trimmedRow(11), std::string(14, ' ') + "*Interruzione*");
}

}  // namespace
