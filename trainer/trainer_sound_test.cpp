// The trainer's sound put together from its command line, with a whole exercise on the
// simulated platform: the band reaches the recording, its labels and the history.

#include "trainer/trainer_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/band_column.h"
#include "files/history_format.h"
#include "platform/sim/sim_answer_history.h"
#include "platform/sim/sim_platform.h"
#include "testing/callsign_records.h"
#include "testing/exercise_end.h"
#include "testing/scratch_folder.h"
#include "testing/settings_zones.h"

namespace {

std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const std::string kStoredSettings = zones({" 760", " 1.82", " 55.5", " 40", " 0"});

// A whole session of two callsigns (the second after a wrong answer) without sound, recorded
// with labels and its history, under the trainer options `before` the exercise's.
struct Session {
  std::string recording, labels, history, settings;
  std::vector<HistoryRow> rows;
};

Session sessionWith(std::vector<std::string> args,
                    const std::string& callsigns = recordOf("QA1BCD"),
                    const char* keys = "\rsi\r\rQA1BC\rQA1BCD\r\rQA1BCD\rn") {
  ScratchFolder scratch("trainer-sound");
  for (const char* option : {"--no-sound", "--record", "--record-labels"}) {
    args.insert(args.begin(), option == std::string("--no-sound") ? option
                              : option == std::string("--record") ? scratch.path("s.wav")
                                                                  : scratch.path("s.txt"));
    if (option != std::string("--no-sound")) args.insert(args.begin(), option);
  }
  args.push_back("Calls.ped,1");
  const Command command = parseCommandLine(args);
  EXPECT_FALSE(command.usageError) << *command.usageError;
  const TrainerOptions& options = command.options;

  SimPlatform sim;
  sim.files.writeBytes("Calls.ped", callsigns);
  sim.files.writeBytes("zovuvad1.cfg", kStoredSettings);
  sim.keys.type(keys);
  sim.process.arguments = options.arguments;
  SimAnswerHistory history{sim.clock};
  HistoryRecorder recorder(history, 7, historyOptionsText(options));
  {
    TrainerSound sound(options, sim.clock);
    EXPECT_EQ(sound.failure(), "");
    Platform platform{sim.screen, sim.keys, sound.heard(), sim.clock, sim.files, sim.process};
    Exercise exercise(platform, {.fist = options.fist,
                                 .fistSeed = options.band.seed,
                                 .bandConditions = options.band.on,
                                 .timesKeysWhileSending = true});
    sound.attach(exercise, &recorder, sim.files);
    EXPECT_EQ(statusAtTheEnd(exercise), kExitNormal);
    EXPECT_EQ(sound.finishRecording(), "");
  }
  Session session{bytesOf(scratch.path("s.wav")),
                  bytesOf(scratch.path("s.txt")),
                  history.text,
                  sim.files.readBytes("zovuvad1.cfg"),
                  {}};
  std::istringstream in(history.text);
  session.rows = readHistory(in, [](const std::string& w) { ADD_FAILURE() << w; });
  return session;
}

TEST(TrainerSound, BandReachesTheRecordingItsLabelsAndTheHistory) {
  const Session band = sessionWith({"--band", "3", "--seed", "123456789"});
  ASSERT_EQ(band.rows.size(), 3u);
  for (const HistoryRow& row : band.rows) {
    EXPECT_EQ(row.opts,
              "no-sound,tone=sine,rise=5,band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=123456789");
    // Rendered by the recording's band: what each sending met while it was keyed.
    ASSERT_TRUE(row.band);
    EXPECT_EQ(row.band->rfind("g_min=", 0), 0u) << *row.band;
    EXPECT_NE(row.band->find(",crash="), std::string::npos) << *row.band;
    // And the fade of each of its six characters, every one of which sounded.
    const CharacterGains gains = characterGainsIn(*row.band, row.sent.size());
    EXPECT_FALSE(gains.fault) << *gains.fault;
    ASSERT_EQ(gains.gainsDb.size(), 6u) << *row.band;
    for (const std::optional<double>& gain : gains.gainsDb) EXPECT_TRUE(gain) << *row.band;
  }
  // The column named before the rows, and the file's own header again after them.
  EXPECT_NE(band.history.find(historyHeader(true) + historyLine(band.rows[0])), std::string::npos);
  EXPECT_EQ(band.history.substr(band.history.size() - historyHeader(false).size()),
            historyHeader(false));
  // A label for each sending, ending in the conditions and the history's band of its whole
  // callsign (the characters' fades are the history's alone); the
  // recording begins with the band of the pause before the first, a second long.
  std::istringstream labels(band.labels);
  double firstStart = 0;
  labels >> firstStart;
  EXPECT_NEAR(firstStart, 1.0, 0.05) << band.labels;
  labels.seekg(0);
  std::string line;
  for (const HistoryRow& row : band.rows) {
    ASSERT_TRUE(std::getline(labels, line));
    const std::string whole = row.band->substr(0, row.band->find(",g_char="));
    EXPECT_NE(line.find("[band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=123456789; " + whole + "]"),
              std::string::npos)
        << line;
  }
  // The stored bests stay as they were; the pitch and the speed are saved.
  EXPECT_EQ(band.settings.substr(28), kStoredSettings.substr(28));

  // One seed repeats the recording byte for byte; another seed makes another one.
  EXPECT_EQ(sessionWith({"--band", "3", "--seed", "123456789"}).recording, band.recording);
  EXPECT_NE(sessionWith({"--band", "3", "--seed", "123456790"}).recording, band.recording);

  // Without a band: no band column, no conditions in the labels, the bests beaten.
  const Session plain = sessionWith({"--tone", "sine"});
  ASSERT_EQ(plain.rows.size(), 3u);
  EXPECT_FALSE(plain.rows[0].band);
  EXPECT_EQ(plain.history.find("\tband"), std::string::npos);
  EXPECT_EQ(plain.labels.find('['), std::string::npos) << plain.labels;
  EXPECT_NE(plain.settings.substr(28), kStoredSettings.substr(28));
}

// A fist keys the sendings the recording holds, and its ratio reaches the history's band
// column, with a band or without one; one seed repeats it.
TEST(TrainerSound, FistReachesTheRecordingAndTheHistory) {
  const Session fist = sessionWith({"--fist", "2", "--seed", "5"});
  ASSERT_EQ(fist.rows.size(), 3u);
  for (const HistoryRow& row : fist.rows) {
    EXPECT_EQ(row.opts, "no-sound,fist=2,seed=5");
    ASSERT_TRUE(row.band);
    ASSERT_EQ(row.band->size(), std::string("ratio=3.21").size()) << *row.band;
    const double ratio = std::stod(row.band->substr(6));
    EXPECT_TRUE(row.band->rfind("ratio=", 0) == 0 && ratio >= 2.6 && ratio <= 3.6) << *row.band;
  }
  // A repetition is the same station's fist; the next callsign another's.
  EXPECT_EQ(fist.rows[0].band, fist.rows[1].band);
  EXPECT_NE(fist.rows[0].band, fist.rows[2].band);
  EXPECT_NE(fist.history.find(historyHeader(true) + historyLine(fist.rows[0])), std::string::npos);
  // The speed stays the exercise's; the stored bests are kept.
  const Session plain = sessionWith({});
  for (std::size_t i = 0; i < plain.rows.size(); ++i)
    EXPECT_EQ(fist.rows[i].cpm, plain.rows[i].cpm);
  EXPECT_EQ(fist.settings.substr(28), kStoredSettings.substr(28));
  EXPECT_EQ(sessionWith({"--fist", "2", "--seed", "5"}).recording, fist.recording);
  EXPECT_NE(sessionWith({"--fist", "2", "--seed", "6"}).recording, fist.recording);
  EXPECT_NE(plain.recording, fist.recording);

  // Under a band the ratio follows what the sending met.
  const Session both = sessionWith({"--band", "1", "--seed", "5", "--fist", "bug"});
  ASSERT_EQ(both.rows.size(), 3u);
  EXPECT_EQ(both.rows[0].opts, "no-sound,tone=sine,rise=5,band=1,snr=20,seed=5,fist=bug");
  ASSERT_TRUE(both.rows[0].band);
  EXPECT_EQ(both.rows[0].band->rfind("g_min=", 0), 0u) << *both.rows[0].band;
  EXPECT_EQ(both.rows[0].band->substr(both.rows[0].band->size() - 11, 7), ",ratio=")
      << *both.rows[0].band;
}

// The other stations of each sending are named in its row's band column and its label, drawn
// from the callsign file with the band's numbers: the exercise draws the callsigns it would
// draw without them.
TEST(TrainerSound, OtherStationsAreNamedAndLeaveTheCallsignsDrawnAlone) {
  const std::vector<std::string> file = {"QA1BCD", "DL1ABC", "OK1RR", "K1ABC"};
  std::string records;
  for (const std::string& callsign : file) records += recordOf(callsign);
  const char* keys = "\rsi\r\r\r\r\r\r\rn";  // three callsigns, each answered with nothing
  const std::vector<std::string> args = {"--snr", "10", "--pileup", "3",
                                         "--qrm", "1",  "--seed",   "77"};
  const Session stations = sessionWith(args, records, keys);
  const Session plain = sessionWith({"--snr", "10", "--seed", "77"}, records, keys);
  ASSERT_EQ(stations.rows.size(), 3u);
  ASSERT_EQ(plain.rows.size(), 3u);
  std::istringstream labels(stations.labels);
  for (std::size_t k = 0; k < 3; ++k) {
    const HistoryRow& row = stations.rows[k];
    EXPECT_EQ(row.sent, plain.rows[k].sent);
    EXPECT_EQ(row.opts, "no-sound,tone=sine,rise=5,snr=10,qrm=1,pileup=3,seed=77");
    ASSERT_TRUE(row.band);
    // Two callers and one interfering station, each from the file or asking «QRL?».
    std::istringstream items(*row.band);
    int named = 0;
    for (std::string item; std::getline(items, item, ',');) {
      if (item.rfind("qrm=", 0) != 0) continue;
      ++named;
      const std::string callsign = item.substr(4, item.find('@') - 4);
      EXPECT_TRUE(callsign == "QRL?" || std::find(file.begin(), file.end(), callsign) != file.end())
          << *row.band;
      EXPECT_NE(callsign, row.sent) << *row.band;
    }
    EXPECT_EQ(named, 3) << *row.band;
    std::string line;
    ASSERT_TRUE(std::getline(labels, line));
    const std::string whole = row.band->substr(0, row.band->find(",g_char="));
    EXPECT_NE(line.find("; " + whole + "]"), std::string::npos) << line;
  }
  // One seed repeats the recording byte for byte; the stations are in it.
  EXPECT_EQ(sessionWith(args, records, keys).recording, stations.recording);
  EXPECT_NE(stations.recording, plain.recording);
}

// With nothing that renders the band (no sound, no recording), the history says nothing met.
TEST(TrainerSound, BandRenderedNowhereMeetsNothing) {
  const Command command = parseCommandLine({"--no-sound", "--band", "2", "x.ped,0"});
  ASSERT_FALSE(command.usageError);
  SimClock clock;
  TrainerSound sound(command.options, clock);
  EXPECT_EQ(sound.sendingMet(), "-");
}

}  // namespace
