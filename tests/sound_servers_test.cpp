// The trainer's Morse on the sound servers that desktops play ALSA through: a private
// PulseAudio or PipeWire server with a null sink, its monitor recorded and checked element by
// element against the step grid, the real binary driven in a terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "morse/keyer.h"
#include "morse/morse_table.h"
#include "morse/tone_output.h"
#include "platform/linux/alsa_tone_device.h"
#include "platform/linux/band.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/silent_tone_device.h"
#include "platform/linux/sound.h"
#include "platform/sim/sim_platform.h"
#include "testing/heard_morse.h"
#include "testing/scratch_folder.h"
#include "testing/sound_server.h"
#include "testing/tmux_session.h"

namespace {

using Kind = PrivateSoundServer::Kind;
constexpr unsigned kRate = PrivateSoundServer::kRate;
constexpr const char* kEnded = "--- ended";

// The pane's command for the trainer on `server`, in `run`'s folder, on its calls.ped with
// `environment` set and `options` given: its status goes to the file status and kEnded is
// shown once it has ended; the pane stays, for its screen.
std::string trainerOnServer(const ScratchFolder& run, const PrivateSoundServer& server,
                            const std::string& environment = "", const std::string& options = "") {
  return "cd " + shellQuoted(run.folder().string()) + " && " + server.shellEnvironment() + " " +
         environment + (environment.empty() ? "" : " ") + shellQuoted(DOVIVOD2_BINARY) +
         " --device " + server.alsaDevice() + " " + options + (options.empty() ? "" : " ") +
         "calls.ped,0; echo $? > status; echo " + kEnded + "; exec sleep 600";
}

// What the keyer queues for a callsign, taken from the simulation.
std::vector<QueuedSound> sendingOf(const std::string& callsign, float dotTicks) {
  SimPlatform sim;
  MorseTable table;
  table.load();
  ToneOutput tones{sim.tones, sim.screen};
  Keyer{table, tones}.sendCallsign(callsign, 750, dotTicks);
  std::vector<QueuedSound> sounds;
  for (const auto& s : sim.tones.log()) sounds.push_back({s.frequency, s.steps});
  return sounds;
}

// A callsign file of four records, twenty callsigns of every length from 3 to 10.
std::string callsignFile() {
  const char* calls[] = {"OK1RR",  "DL9XYZ", "5B4AGN", "K1ABC",  "G3XYZ/P", "JA1ZZ",   "VK2DEF",
                         "W0AAA",  "I2QRM",  "UA3BCD", "EA8/G4", "N5T",     "F6ABC/M", "PY2XX",
                         "ZS6AAA", "9A2BB",  "OH2ZZZ", "SP9ABC", "HB9XY",   "LU1AAA"};
  std::string text;
  for (const char* c : calls) {
    std::string field(c);
    field.resize(16, ' ');
    text += field;
  }
  return text;
}

struct SentCallsign {
  std::string callsign;
  float dotTicks;
};

struct ExerciseRun {
  std::vector<SentCallsign> sent;
  std::vector<std::int16_t> samples;
  std::string trace;
  std::string failure;  // the driving went wrong: what and the screen
};

// How the callsigns of an exercise are answered, always wrongly (so each is sent once and
// the speed slows by 0.01), and the speed changed by the arrow keys between them.
enum class Answers {
  // Empty, typed while the callsign plays; speed changes from a table; the next callsign
  // 0.2 s after them.
  kWhilePlaying,
  // "X", typed 0.4 s after the answer field opens, while the closing silence still plays;
  // up to 12 speed keys towards a speed that moves every 4 callsigns; the next callsign
  // 0.25 s after the prompt.
  kAfterTheCallsign,
};

struct ExercisePlan {
  int count = 12;
  bool loaded = false;  // every core kept busy
  Answers answers = Answers::kWhilePlaying;
  int startCpm = 140;
  PrivateSoundServer::Latency recorderLatency = PrivateSoundServer::Latency::kShort;
};

// Speed keys that move `dotTicks` towards `target`: M (slower) above 0, K below.
int keysTowards(float target, float dotTicks) {
  return std::clamp(static_cast<int>(std::lround((target - dotTicks) / 0.01f)), -12, 12);
}

// Runs an exercise through the trainer on the server.
ExerciseRun runExercise(PrivateSoundServer& server, const ExercisePlan& plan) {
  ExerciseRun result;
  ScratchFolder run("sound-exercise");
  run.write("calls.ped", callsignFile());
  server.startRecording(plan.recorderLatency);
  // A recorder that has only just started may miss the beginning of the sound.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  BusyCores busy(plan.loaded);
  TmuxSession tmux(trainerOnServer(run, server, "DOVIVOD2_SOUND_TRACE=trace.txt"));
  auto fail = [&](const std::string& what) {
    result.failure = what + "\n" + tmux.screen();
    return result;
  };
  if (!tmux.waitForText("Press enter to start")) return fail("no introduction");
  tmux.sendKey("Enter");
  if (!tmux.waitForText("INSERISCI LA VELOCITA'")) return fail("no speed question");
  for (char c : std::to_string(plan.startCpm)) tmux.sendKey(std::string(1, c));
  tmux.sendKey("Enter");
  float dotTicks = static_cast<float>(109.2 / plan.startCpm);
  // Speed changes between callsigns, in steps of 0.01 dot (K faster, M slower).
  const int changes[] = {+30, -45, +20, -10, +55, -60, +15, -25, +40, -20};
  // The speeds the keys aim at, around those where a callsign's first dot is shorter than
  // the PulseAudio plug-in's period.
  const float targets[] = {0.73f, 0.64f, 0.75f, 0.70f, 0.78f, 0.72f};
  for (int i = 0; i < plan.count; ++i) {
    const std::string attempt = "attempt " + std::to_string(i + 1);
    tmux.sendKey("Enter");  // the next callsign; the pause of a second, then the Morse
    if (plan.answers == Answers::kWhilePlaying) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      tmux.sendKey("Enter");  // typed while it plays: the empty answer
    } else {
      // The answer field opens at row 11, column 15 once the callsign has been sent.
      if (!TmuxSession::waitUntil(
              [&] { return tmux.paneFormat("#{cursor_y},#{cursor_x}") == "10,14"; }, 30))
        return fail("no answer field at " + attempt);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      tmux.sendKey("X");
      tmux.sendKey("Enter");
    }
    const std::string attempts =
        "Tentativi=" + std::string(i + 1 < 10 ? "  " : " ") + std::to_string(i + 1) + " ";
    if (!tmux.waitForText(attempts, 30)) return fail(attempt);
    const auto prompted = std::chrono::steady_clock::now();
    std::string row12 = tmux.lines().size() >= 12 ? tmux.lines()[11] : "";
    std::string callsign = row12.size() > 14 ? row12.substr(14) : "";
    callsign = callsign.substr(0, callsign.find(' '));
    result.sent.push_back({callsign, dotTicks});
    dotTicks = dotTicks + 0.01f;  // the wrong answer
    const int change = plan.answers == Answers::kWhilePlaying
                           ? changes[i % std::size(changes)]
                           : keysTowards(targets[i / 4 % std::size(targets)], dotTicks);
    std::string keys;
    for (int k = 0; k < std::abs(change); ++k) {
      if (change < 0 && dotTicks > 0.1f) dotTicks = dotTicks + -0.01f;
      if (change > 0 && dotTicks < 2.99f) dotTicks = dotTicks + 0.01f;
      keys += change < 0 ? " K" : " M";
    }
    if (!keys.empty()) tmux.tmux("send-keys -t =t:" + keys);
    if (plan.answers == Answers::kWhilePlaying)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    else
      std::this_thread::sleep_until(prompted + std::chrono::milliseconds(250));
  }
  tmux.sendKey("n");
  if (!tmux.waitForLine(kEnded, 20)) return fail("the trainer did not end");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  result.samples = server.stopRecording();
  result.trace = run.read("trace.txt");
  if (run.read("status") != "0\n") return fail("exit status " + run.read("status"));
  return result;
}

struct Check {
  std::size_t callsigns = 0;
  std::size_t boundaries = 0;
  std::int64_t worstError = 0;
  std::vector<std::string> faults;
};

// Every callsign heard, whole, each boundary within `tolerance` frames of the grid.
Check checkAgainstGrid(const ExerciseRun& run, std::int64_t tolerance) {
  Check check;
  const auto heard = heardCallsigns(run.samples, kRate * 6 / 10);
  for (std::size_t i = 0; i < run.sent.size(); ++i) {
    const SentCallsign& s = run.sent[i];
    const std::string name = "callsign " + std::to_string(i + 1) + " (" + s.callsign + " at " +
                             std::to_string(s.dotTicks) + ")";
    if (i >= heard.size()) {
      check.faults.push_back(name + " not heard");
      continue;
    }
    GridMatch m = matchGrid(heard[i].tones, gridTones(sendingOf(s.callsign, s.dotTicks), kRate));
    ++check.callsigns;
    check.boundaries += m.boundaries;
    if (m.sameElements) check.worstError = std::max(check.worstError, m.worstError);
    if (!m.sameElements || m.worstError > tolerance)
      check.faults.push_back(name + " at " + std::to_string(heard[i].firstFrame) + ": " +
                             m.describe);
  }
  if (heard.size() > run.sent.size())
    check.faults.push_back(std::to_string(heard.size() - run.sent.size()) + " extra sounds");
  return check;
}

std::size_t countOf(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
  return n;
}

// Skipped with the reason where the server is not installed, unless the machine is one where
// both must run (DOVIVOD2_REQUIRE_SOUND_SERVERS, set by CI).
#define START_SERVER(server, kind)                                \
  PrivateSoundServer server(kind);                                \
  if (!server.skipReason().empty()) {                             \
    if (std::getenv("DOVIVOD2_REQUIRE_SOUND_SERVERS") != nullptr) \
      FAIL() << server.skipReason() << " (required here)";        \
    GTEST_SKIP() << server.skipReason();                          \
  }                                                               \
  ASSERT_EQ(server.problem(), "")

class WholeExerciseOnServer : public testing::TestWithParam<std::pair<Kind, bool>> {};

TEST_P(WholeExerciseOnServer, EveryElementOnTheStepGrid) {
  const auto [kind, loaded] = GetParam();
  START_SERVER(server, kind);
  ExerciseRun run = runExercise(server, {.count = 12, .loaded = loaded});
  ASSERT_EQ(run.failure, "");
  ASSERT_EQ(run.sent.size(), 12u);
  Check check = checkAgainstGrid(run, 2);
  for (const std::string& fault : check.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(countOf(run.trace, "given up"), 0u);
  std::printf("%s%s: %zu callsigns, %zu boundaries, worst %lld frames off, %zu faults\n",
              server.name(), loaded ? " (every core busy)" : "", check.callsigns, check.boundaries,
              static_cast<long long>(check.worstError), check.faults.size());
}

INSTANTIATE_TEST_SUITE_P(
    Servers, WholeExerciseOnServer,
    testing::Values(std::pair{Kind::kPulse, false}, std::pair{Kind::kPipeWire, false},
                    std::pair{Kind::kPulse, true}, std::pair{Kind::kPipeWire, true}),
    [](const auto& test) {
      return std::string(test.param.first == Kind::kPulse ? "Pulse" : "PipeWire") +
             (test.param.second ? "EveryCoreBusy" : "Idle");
    });

TEST(SoundServer, PulseStreamStoppedAndRestartedForTwentyCallsignsLosesNothing) {
  START_SERVER(server, Kind::kPulse);
  ExerciseRun run = runExercise(server, {.count = 20});
  ASSERT_EQ(run.failure, "");
  // The stream was stopped while idle between every two callsigns.
  EXPECT_GE(countOf(run.trace, " stop\n"), 19u);
  Check check = checkAgainstGrid(run, 2);
  for (const std::string& fault : check.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(check.callsigns, 20u);
}

// Answers typed after each callsign, while its closing silence plays, and the next callsign
// soon after the prompt, with the sink at a desktop's long latency: there the PulseAudio
// plug-in tells no delay for the first second and more of a stream, and shows what its
// server took two periods late. A device that fed the stream by what it showed let it run
// dry after a first dot shorter than a period, and the rest of the callsign followed 1.5 s
// later (at 145 CPM, every such callsign: 8 to 10 of 24).
class AnswersAfterTheCallsign : public testing::TestWithParam<Kind> {};

TEST_P(AnswersAfterTheCallsign, NoCallsignIsCutAndEveryElementIsOnTheGrid) {
  START_SERVER(server, GetParam());
  const ExercisePlan plan{.count = 16,
                          .answers = Answers::kAfterTheCallsign,
                          .startCpm = 145,
                          .recorderLatency = PrivateSoundServer::Latency::kServerDefault};
  ExerciseRun run = runExercise(server, plan);
  ASSERT_EQ(run.failure, "");
  Check check = checkAgainstGrid(run, 2);
  for (const std::string& fault : check.faults) ADD_FAILURE() << fault;
  EXPECT_EQ(check.callsigns, 16u);
  EXPECT_EQ(countOf(run.trace, "given up"), 0u);
  std::printf("%s: %zu callsigns, %zu boundaries, worst %lld frames off, %zu faults\n",
              server.name(), check.callsigns, check.boundaries,
              static_cast<long long>(check.worstError), check.faults.size());
}

INSTANTIATE_TEST_SUITE_P(Servers, AnswersAfterTheCallsign,
                         testing::Values(Kind::kPulse, Kind::kPipeWire), [](const auto& test) {
                           return std::string(test.param == Kind::kPulse ? "Pulse" : "PipeWire");
                         });

// The frame after the last tone of a recording.
std::int64_t lastToneEnd(const std::vector<std::int16_t>& samples) {
  for (std::size_t i = samples.size(); i > 0; --i)
    if (samples[i - 1] != 0) return static_cast<std::int64_t>(i);
  return -1;
}

TEST(SoundServer, SendReturnsAsTheLastToneIsHeardAndTheBeepAfterTheLastSilence) {
  START_SERVER(server, Kind::kPulse);
  server.becomeClient();
  server.startRecording();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const float dotTicks = 2.0f;  // slow: the ear, not the device's feeding, paces the keyer
  double returned = 0;
  double beeped = 0;
  {
    LinuxClock clock;
    AlsaToneDevice device(server.alsaDevice(), clock);
    SimScreen screen(clock);
    ToneOutput tones{device, screen};
    MorseTable table;
    table.load();
    Keyer{table, tones}.sendCallsign("TEST", 750, dotTicks);
    returned = PrivateSoundServer::steadySeconds();
    tones.beep();
    beeped = PrivateSoundServer::steadySeconds();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::int16_t> samples = server.stopRecording();
  const std::int64_t end = lastToneEnd(samples);
  ASSERT_GT(end, 0) << "nothing heard";
  const double toneEndHeard = server.timeOfFrame(end);
  // The silences queued after the last tone.
  double closingSilence = 0;
  for (const QueuedSound& s : sendingOf("TEST", dotTicks)) {
    if (s.frequency != kSilence)
      closingSilence = 0;
    else
      closingSilence += static_cast<double>(s.steps) * kCyclesPerStep / kCyclesPerSecond;
  }
  std::printf(
      "send returned %+.1f ms from the last tone's end heard, the beep %+.1f ms from "
      "the closing silence's end\n",
      (returned - toneEndHeard) * 1000, (beeped - toneEndHeard - closingSilence) * 1000);
  // Within the recorder's latency of the ear (it hears a little after the sink): a device
  // that waited for its own writing instead of the ear returns 30 ms early and beeps 65 ms
  // early on this server.
  EXPECT_GT(returned - toneEndHeard, -0.015);
  EXPECT_LT(returned - toneEndHeard, 0.030);
  EXPECT_GT(beeped - toneEndHeard - closingSilence, -0.015);
  EXPECT_LT(beeped - toneEndHeard - closingSilence, 0.040);
}

// Starts the trainer on the server at `cpm` and begins the first callsign.
// The trainer has given the terminal back: the normal screen, the cursor shown.
void expectTerminalGivenBack(TmuxSession& tmux) {
  EXPECT_EQ(tmux.paneFormat("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.paneFormat("#{cursor_flag}"), "1");
}

// Ended as a sound that cannot be had back ends: the message, status 1, the terminal given
// back, and saved as a stop with "n" saves: the speed of the attempt (60 CPM) is kept.
void expectSoundLostAndSaved(TmuxSession& tmux, const ScratchFolder& run) {
  EXPECT_TRUE(tmux.waitForText("Suono perso")) << tmux.screen();
  EXPECT_EQ(run.read("status"), "1\n");
  expectTerminalGivenBack(tmux);
  EXPECT_EQ(run.read("zovuvad0.cfg").substr(14, 14).find("1.82"), 1u) << run.read("zovuvad0.cfg");
}

void startSending(TmuxSession& tmux, const std::string& cpm) {
  ASSERT_TRUE(tmux.waitForText("Press enter to start")) << tmux.screen();
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("INSERISCI LA VELOCITA'")) << tmux.screen();
  for (char c : cpm) tmux.sendKey(std::string(1, c));
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("Press enter to start")) << tmux.screen();
  tmux.sendKey("Enter");
}

// Through a server, which holds what it was given and tells its delay, the band plays on from
// the pause before a callsign to its tail without a gap (padded as the ear needs it, neither
// starved nor run ahead).
TEST(SoundServer, BandPlaysWithoutAGapFromThePauseToItsTail) {
  START_SERVER(server, Kind::kPulse);
  server.becomeClient();
  server.startRecording();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const float dotTicks = 0.546f;
  {
    LinuxClock clock;
    Band band(bandLevel(1));
    AlsaToneDevice device(server.alsaDevice(), clock, ToneShape{ToneShape::Waveform::kSine, 5},
                          band);
    SimScreen screen(clock);
    ToneOutput tones{device, screen};
    MorseTable table;
    table.load();
    device.sendingComes(1, 1, 750);
    clock.sleepUntil(clock.now() + kCyclesPerSecond);  // the pause
    Keyer{table, tones}.sendCallsign("TEST", 750, dotTicks);
    device.waitIdle();
    device.sendingAnswered();
    clock.sleepUntil(clock.now() + 2 * kCyclesPerSecond);  // the tail, then nothing
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::int16_t> samples = server.stopRecording();
  const auto first = std::find_if(samples.begin(), samples.end(), [](auto v) { return v != 0; });
  ASSERT_NE(first, samples.end()) << "nothing heard";
  const auto last = lastToneEnd(samples);
  std::size_t longestQuiet = 0, quiet = 0;
  for (auto at = first; at != samples.begin() + last; ++at) {
    quiet = *at == 0 ? quiet + 1 : 0;
    longestQuiet = std::max(longestQuiet, quiet);
  }
  EXPECT_LT(longestQuiet, kRate / 500u) << "a gap in the band";
  // The pause (less the moment the stream takes to start), the callsign and half a second.
  double callsign = 0;
  for (const QueuedSound& s : sendingOf("TEST", dotTicks))
    callsign += static_cast<double>(s.steps) * kCyclesPerStep / kCyclesPerSecond;
  const double heard = static_cast<double>(last - (first - samples.begin())) / kRate;
  std::printf("the band sounded %.3f s around a callsign of %.3f s\n", heard, callsign);
  EXPECT_GT(heard, callsign + 0.5 + 0.6);
  EXPECT_LT(heard, callsign + 0.5 + 1.4);
}

// The band in the whole trainer on a card: each callsign's band is heard from the pause before
// it to half a second after its last tone, and the stream stops while the user types; the
// history tells what each sending met on the card.
TEST(SoundServer, TheTrainersBandSoundsFromThePauseAndStopsWhileTheUserTypes) {
  START_SERVER(server, Kind::kPulse);
  ScratchFolder run("sound-band");
  run.write("calls.ped", callsignFile());
  server.startRecording();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  TmuxSession tmux(trainerOnServer(run, server, "DOVIVOD2_SOUND_TRACE=trace.txt",
                                   "--band 3 --seed 20260301 --history-file h.tsv"));
  ASSERT_TRUE(tmux.waitForText("Press enter to start")) << tmux.screen();
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("INSERISCI LA VELOCITA'")) << tmux.screen();
  for (char c : std::string("150")) tmux.sendKey(std::string(1, c));
  tmux.sendKey("Enter");
  struct Attempt {
    double pause;     // Enter pressed for the callsign: its pause begins
    double answered;  // the answer field opened: the last tone has been heard
  };
  std::vector<Attempt> attempts;
  for (int n = 1; n <= 3; ++n) {
    ASSERT_TRUE(tmux.waitForText("Press enter to ")) << tmux.screen();
    tmux.sendKey("Enter");
    Attempt a{PrivateSoundServer::steadySeconds(), 0};
    ASSERT_TRUE(TmuxSession::waitUntil(
        [&] { return tmux.paneFormat("#{cursor_y},#{cursor_x}") == "10,14"; }, 30))
        << tmux.screen();
    a.answered = PrivateSoundServer::steadySeconds();
    attempts.push_back(a);
    // The user types for two seconds and a half; past the tail the stream is stopped, not
    // kept playing silence: the audio thread, which writes or measures every period of a
    // stream that plays, does nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const std::string traced = run.read("trace.txt");
    tmux.sendKey("X");
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const std::string typing = run.read("trace.txt").substr(traced.size());
    EXPECT_EQ(traced.substr(traced.rfind(' ', traced.size() - 2)), " stop\n") << "callsign " << n;
    EXPECT_EQ(typing, "") << "callsign " << n << ": the stream played on";
    tmux.sendKey("Enter");
    ASSERT_TRUE(tmux.waitForText("Tentativi=  " + std::to_string(n) + " ", 30)) << tmux.screen();
  }
  tmux.sendKey("n");
  ASSERT_TRUE(tmux.waitForLine(kEnded, 20)) << tmux.screen();
  EXPECT_EQ(run.read("status"), "0\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::int16_t> samples = server.stopRecording();

  // The stretches of sound: the band's noise is never zero for long, a stopped stream is.
  struct Stretch {
    double from, to;
  };
  std::vector<Stretch> heard;
  const std::int64_t quietFrames = kRate / 20;
  std::int64_t quiet = quietFrames, start = -1;
  for (std::int64_t f = 0; f < static_cast<std::int64_t>(samples.size()); ++f) {
    if (samples[static_cast<std::size_t>(f)] != 0) {
      if (quiet >= quietFrames) start = f;
      quiet = 0;
    } else if (++quiet == quietFrames && start >= 0) {
      heard.push_back({server.timeOfFrame(start), server.timeOfFrame(f - quietFrames + 1)});
      start = -1;
    }
  }
  std::string stretches;
  for (const Stretch& h : heard) {
    char text[64];
    std::snprintf(text, sizeof text, " %.2f-%.2f", h.from - attempts[0].pause,
                  h.to - attempts[0].pause);
    stretches += text;
  }
  std::printf("the band heard (s from the first pause):%s\n", stretches.c_str());
  ASSERT_EQ(heard.size(), attempts.size()) << "heard (s from the first pause):" << stretches;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    const Attempt& a = attempts[i];
    std::printf("callsign %zu: heard %.2f s into the pause, to %.2f s after the last tone\n", i + 1,
                heard[i].from - a.pause, heard[i].to - a.answered);
    const std::string name = "callsign " + std::to_string(i + 1) + ", heard:" + stretches;
    // From early in the pause of a second (the stream takes a moment to start)...
    EXPECT_LT(heard[i].from - a.pause, 0.6) << name;
    EXPECT_GT(heard[i].from - a.pause, -0.1) << name;
    // ... to the tail's half second after the last tone, and not on while the user types.
    EXPECT_GT(heard[i].to - a.answered, 0.3) << name;
    EXPECT_LT(heard[i].to - a.answered, 1.2) << name;
  }

  // Each row of the history tells what its sending met: figures, not "-", and the level's
  // interfering station.
  std::istringstream history(run.read("h.tsv"));
  int rows = 0;
  for (std::string line; std::getline(history, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("session\t", 0) == 0) continue;
    ++rows;
    const std::string band = line.substr(line.rfind('\t') + 1);
    EXPECT_EQ(band.rfind("g_min=", 0), 0u) << line;
    EXPECT_NE(band.find(",crash="), std::string::npos) << line;
    EXPECT_NE(band.find(",qrm="), std::string::npos) << line;
  }
  EXPECT_EQ(rows, 3) << run.read("h.tsv");
}

TEST(SoundServer, ServerKilledWhileSendingEndsTheExerciseWithAMessage) {
  START_SERVER(server, Kind::kPulse);
  ScratchFolder run("sound-killed");
  run.write("calls.ped", callsignFile());
  TmuxSession tmux(trainerOnServer(run, server));
  startSending(tmux, "60");
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));  // into the Morse
  server.kill();
  ASSERT_TRUE(tmux.waitForLine(kEnded, 10)) << tmux.screen();
  expectSoundLostAndSaved(tmux, run);
}

TEST(SoundServer, ServerRestartedWhileSendingIsOpenedAgainAndTheExerciseGoesOn) {
  START_SERVER(server, Kind::kPulse);
  ScratchFolder run("sound-restarted");
  run.write("calls.ped", callsignFile());
  TmuxSession tmux(trainerOnServer(run, server, "DOVIVOD2_SOUND_TRACE=trace.txt"));
  startSending(tmux, "60");
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));  // into the Morse
  ASSERT_TRUE(server.restart());
  tmux.sendKey("Enter");  // the answer, once the callsign has been sent
  ASSERT_TRUE(tmux.waitForText("Tentativi=  1 ", 30)) << tmux.screen();
  EXPECT_NE(run.read("trace.txt").find("open again: ok"), std::string::npos);

  // The next callsign plays whole on the new server.
  server.startRecording();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  tmux.sendKey("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("Tentativi=  2 ", 30)) << tmux.screen();
  const std::string row12 = tmux.lines().size() >= 12 ? tmux.lines()[11] : "";
  std::string callsign = row12.size() > 14 ? row12.substr(14) : "";
  callsign = callsign.substr(0, callsign.find(' '));
  tmux.sendKey("n");
  ASSERT_TRUE(tmux.waitForLine(kEnded, 20)) << tmux.screen();
  EXPECT_EQ(run.read("status"), "0\n");
  EXPECT_EQ(tmux.screen().find("Suono perso"), std::string::npos) << tmux.screen();
  ExerciseRun second;
  second.sent = {{callsign, static_cast<float>(109.2 / 60.0) + 0.01f}};
  second.samples = server.stopRecording();
  Check check = checkAgainstGrid(second, 2);
  for (const std::string& fault : check.faults) ADD_FAILURE() << fault;
}

// The PulseAudio plug-in wakes its thread and the audio thread once a period, so it gets long
// periods; PipeWire gets its graph's quantum, as a shorter or longer period made the graph
// change its quantum under the stream.
TEST(SoundServer, EachPlugInGetsThePeriodItPlaysBestWith) {
  for (auto [kind, period] : {std::pair{Kind::kPulse, 4096}, {Kind::kPipeWire, 1024}}) {
    START_SERVER(server, kind);
    server.becomeClient();
    LinuxClock clock;
    AlsaToneDevice device(server.alsaDevice(), clock);
    EXPECT_EQ(device.periodFrames(), period) << server.alsaDevice();
    EXPECT_GE(device.bufferFrames(), 2 * period) << server.alsaDevice();
  }
}

// A private server and its clients keep to the server's folder: nothing lands in the user's
// home (libpulse's cookie, and the runtime folder in /tmp it links to from there).
TEST(SoundServer, APrivateServerLeavesTheUsersHomeAlone) {
  ScratchFolder home("sound-home");
  const char* saved = std::getenv("HOME");
  const std::string savedHome = saved ? saved : "";
  ::setenv("HOME", home.folder().c_str(), 1);
  {
    PrivateSoundServer server(Kind::kPulse);
    if (saved) ::setenv("HOME", savedHome.c_str(), 1);
    if (!server.skipReason().empty()) GTEST_SKIP() << server.skipReason();
    ASSERT_EQ(server.problem(), "");
  }
  if (saved) ::setenv("HOME", savedHome.c_str(), 1);
  EXPECT_EQ(home.names(), std::vector<std::string>{});
}

// A server that stops consuming (SIGSTOP: hung, or stopped by a debugger) for five seconds
// while a callsign plays: the stream that does not move is opened again once the server
// answers, and what it held unheard is played, so that every tone is heard whole, in order;
// the device does not give up. PulseAudio's monitor may hear a piece of the element that
// follows the freeze twice, as its sink renders it before the new stream's rewind and again
// after: one such piece, shorter than the tone it comes before, is let through.
class FrozenServer : public testing::TestWithParam<Kind> {};

TEST_P(FrozenServer, FiveSecondsWhileSendingLoseNothing) {
  START_SERVER(server, GetParam());
  server.becomeClient();
  server.startRecording();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const float dotTicks = 1.0f;  // 109 CPM: OK1RR lasts about 3.5 s
  const std::vector<std::string> callsigns = {"OK1RR", "DL9XYZ"};
  bool lost = false;
  std::thread freezer([&server] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // into the first callsign
    server.freeze();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    server.thaw();
  });
  try {
    LinuxClock clock;
    OpenedSound opened = openSoundDevice(server.alsaDevice(), clock);
    SimScreen screen(clock);
    ToneOutput tones{*opened.device, screen};
    MorseTable table;
    table.load();
    for (const std::string& callsign : callsigns) {
      Keyer{table, tones}.sendCallsign(callsign, 750, dotTicks);
      tones.beep();
    }
  } catch (const ToneDeviceLost&) {
    lost = true;
  }
  freezer.join();
  EXPECT_FALSE(lost) << "the device gave up";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::vector<std::int16_t> samples = server.stopRecording();
  std::vector<std::int64_t> heard;  // tone lengths, in frames
  for (const HeardCallsign& c : heardCallsigns(samples, kRate * 6 / 10))
    for (const ToneSpan& t : c.tones) heard.push_back(t.end - t.start);
  std::vector<std::int64_t> queued;
  for (const std::string& callsign : callsigns)
    for (const ToneSpan& t : gridTones(sendingOf(callsign, dotTicks), kRate))
      queued.push_back(t.end - t.start);
  std::string lengths;
  for (std::int64_t length : heard) lengths += " " + std::to_string(length);
  std::size_t next = 0;
  int pieces = 0;
  for (std::int64_t length : heard) {
    if (next < queued.size() && std::llabs(length - queued[next]) <= 2) {
      ++next;
    } else if (next < queued.size() && length < queued[next]) {
      ++pieces;
    } else {
      ADD_FAILURE() << "a tone of " << length << " frames where " << queued.size() - next
                    << " were still to come; heard:" << lengths;
      break;
    }
  }
  EXPECT_EQ(next, queued.size()) << "tones heard whole of those queued; heard:" << lengths;
  EXPECT_LE(pieces, 1) << "heard:" << lengths;
}

// A server frozen for good while a callsign plays: Ctrl+C is answered at once, the
// exercise ending as an interrupt does (status 130, the report in the answer field).
TEST_P(FrozenServer, CtrlCDuringTheFreezeInterruptsWithinASecond) {
  START_SERVER(server, GetParam());
  ScratchFolder run("sound-frozen");
  run.write("calls.ped", callsignFile());
  TmuxSession tmux(trainerOnServer(run, server));
  startSending(tmux, "60");
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));  // into the Morse
  server.freeze();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  tmux.sendKey("C-c");
  const double pressed = PrivateSoundServer::steadySeconds();
  ASSERT_TRUE(tmux.waitForText("*Interruzione*", 10)) << tmux.screen();
  const double answered = PrivateSoundServer::steadySeconds() - pressed;
  std::printf("%s frozen: Ctrl+C answered in %.0f ms\n", server.name(), answered * 1000);
  EXPECT_LT(answered, 1.0);
  EXPECT_EQ(tmux.lines()[10].substr(0, 28), std::string(14, ' ') + "*Interruzione*");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the key held down
  tmux.sendKey("x");
  ASSERT_TRUE(tmux.waitForLine(kEnded, 10)) << tmux.screen();
  EXPECT_EQ(run.read("status"), "130\n");
  expectTerminalGivenBack(tmux);
}

// A server frozen for good (the freeze lasts until the trainer has ended: nothing after the
// device's bound depends on it): the exercise ends with the message, the settings kept as a
// stop with "n" keeps them, as when the server goes away.
TEST_P(FrozenServer, FrozenForGoodEndsWithTheMessageAndSaves) {
  START_SERVER(server, GetParam());
  ScratchFolder run("sound-frozen");
  run.write("calls.ped", callsignFile());
  TmuxSession tmux(trainerOnServer(run, server));
  startSending(tmux, "60");
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));  // into the Morse
  server.freeze();
  const double frozen = PrivateSoundServer::steadySeconds();
  ASSERT_TRUE(tmux.waitForLine(kEnded, 20)) << tmux.screen();
  std::printf("%s frozen: the exercise ended %.1f s into the freeze\n", server.name(),
              PrivateSoundServer::steadySeconds() - frozen);
  expectSoundLostAndSaved(tmux, run);
}

// "n" at the prompt after an attempt, the server frozen as the closing silence plays: the
// trainer stops at once and saves, whatever the stream's drop waits for.
TEST_P(FrozenServer, NAtThePromptStopsAndSaves) {
  START_SERVER(server, GetParam());
  ScratchFolder run("sound-frozen");
  run.write("calls.ped", callsignFile());
  TmuxSession tmux(trainerOnServer(run, server));
  startSending(tmux, "60");
  ASSERT_TRUE(TmuxSession::waitUntil(
      [&] { return tmux.paneFormat("#{cursor_y},#{cursor_x}") == "10,14"; }, 30))
      << tmux.screen();
  tmux.sendKey("X");
  tmux.sendKey("Enter");
  ASSERT_TRUE(tmux.waitForText("Tentativi=  1 ", 30)) << tmux.screen();
  server.freeze();
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  tmux.sendKey("n");
  const double pressed = PrivateSoundServer::steadySeconds();
  ASSERT_TRUE(tmux.waitForLine(kEnded, 20)) << tmux.screen();
  const double ended = PrivateSoundServer::steadySeconds() - pressed;
  std::printf("%s frozen: \"n\" ended the trainer in %.0f ms\n", server.name(), ended * 1000);
  EXPECT_LT(ended, 1.5);
  EXPECT_EQ(run.read("status"), "0\n");
  EXPECT_EQ(tmux.paneFormat("#{alternate_on}"), "0");
  // The attempt's slower speed (one wrong answer) is saved.
  EXPECT_EQ(run.read("zovuvad0.cfg").substr(14, 14).find("1.83"), 1u) << run.read("zovuvad0.cfg");
}

INSTANTIATE_TEST_SUITE_P(Servers, FrozenServer, testing::Values(Kind::kPulse, Kind::kPipeWire),
                         [](const auto& test) {
                           return std::string(test.param == Kind::kPulse ? "Pulse" : "PipeWire");
                         });

// ALSA's file device writing into a named pipe whose reader dies while a callsign plays,
// at the answer, or between callsigns. The device may take the sound for its null output
// alone, and the trainer goes on; or its next write fails, and the device, opened again,
// blocks in open() until the pipe has a reader: then the exercise ends with the message
// within two seconds of the wait on the sound, and saves. Never a hang.
TEST(SoundDevice, PipeReaderKilledAnywhereNeverHangsTheTrainer) {
  for (const std::string moment : {"sending", "answer", "between"}) {
    SCOPED_TRACE(moment);
    ScratchFolder run("sound-pipe");
    run.write("calls.ped", callsignFile());
    ASSERT_EQ(::mkfifo(run.path("capture.fifo").c_str(), 0600), 0);
    run.write("alsa.conf", "pcm.!default { type file; slave.pcm { type null } file \"" +
                               run.path("capture.fifo") + "\" format \"raw\" }\n");
    TmuxSession tmux("cd " + shellQuoted(run.folder().string()) +
                     " && { cat capture.fifo >/dev/null & echo $! > reader.pid; } && "
                     "ALSA_CONFIG_PATH=alsa.conf DOVIVOD2_SOUND_TRACE=trace.txt " +
                     shellQuoted(DOVIVOD2_BINARY) + " calls.ped,0; echo $? > status; echo " +
                     kEnded + "; exec sleep 600");
    auto killReader = [&] {
      ASSERT_EQ(std::system(("kill " + run.read("reader.pid")).c_str()), 0);
    };
    auto lost = [&] { return tmux.screen().find("Suono perso") != std::string::npos; };
    // The answer field open, or the message; false when neither came.
    auto answerOrLost = [&] {
      return TmuxSession::waitUntil(
          [&] { return tmux.paneFormat("#{cursor_y},#{cursor_x}") == "10,14" || lost(); }, 30);
    };
    int answered = 0;
    auto answer = [&] {
      tmux.sendKey("X");
      tmux.sendKey("Enter");
      ++answered;
      const std::string attempts = "Tentativi=  " + std::to_string(answered) + " ";
      return TmuxSession::waitUntil(
          [&] { return tmux.screen().find(attempts) != std::string::npos || lost(); }, 30);
    };
    startSending(tmux, "120");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // into the Morse
    if (moment == "sending") killReader();
    ASSERT_TRUE(answerOrLost()) << tmux.screen();
    if (moment == "answer") killReader();
    if (!lost()) {
      ASSERT_TRUE(answer()) << tmux.screen();
    }
    if (moment == "between") killReader();
    double waited = PrivateSoundServer::steadySeconds();
    if (!lost()) {
      tmux.sendKey("Enter");  // the next callsign
      waited = PrivateSoundServer::steadySeconds();
      ASSERT_TRUE(answerOrLost()) << tmux.screen();
    }
    if (lost()) {
      const double after = PrivateSoundServer::steadySeconds() - waited;
      std::printf("%s: the reader killed, the message %.1f s after the next wait on the sound\n",
                  moment.c_str(), after);
      EXPECT_LT(after, 3.5);  // the second's pause before a callsign, and two seconds
      ASSERT_TRUE(tmux.waitForLine(kEnded, 10)) << tmux.screen();
      EXPECT_EQ(run.read("status"), "1\n");
    } else {
      std::printf("%s: the reader killed, the trainer goes on\n", moment.c_str());
      ASSERT_TRUE(answer()) << tmux.screen();
      tmux.sendKey("n");
      ASSERT_TRUE(tmux.waitForLine(kEnded, 10)) << tmux.screen();
      EXPECT_EQ(run.read("status"), "0\n");
    }
    expectTerminalGivenBack(tmux);
    // From 120 CPM (0.91 dot), 0.01 slower for each wrong answer: saved as it stood.
    char speed[8];
    std::snprintf(speed, sizeof speed, "%.2f", 0.91 + 0.01 * answered);
    EXPECT_EQ(run.read("zovuvad0.cfg").substr(14, 14).find(speed + 1), 1u)
        << speed + 1 << " in " << run.read("zovuvad0.cfg") << run.read("trace.txt");
  }
}

TEST(SoundServer, NoServerRunningGivesAMessageAtOnce) {
  ScratchFolder run("sound-none");
  run.write("calls.ped", callsignFile());
  const auto started = std::chrono::steady_clock::now();
  const std::string output =
      commandOutput("cd " + shellQuoted(run.folder().string()) + " && PULSE_SERVER=unix:" +
                    run.path("no-such-socket") + " timeout 20 " + shellQuoted(DOVIVOD2_BINARY) +
                    " --device pulse calls.ped,0 </dev/null 2>&1; echo status $?");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_NE(output.find("no usable sound device"), std::string::npos) << output;
  EXPECT_NE(output.find("status 1"), std::string::npos) << output;
}

}  // namespace
