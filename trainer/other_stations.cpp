#include "trainer/other_stations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>

#include "exercise/attempt.h"
#include "morse/keying_steps.h"

namespace {

constexpr int kQrmOffsetMaxHz = 300;
constexpr int kPileupOffsetMaxHz = 200;
constexpr double kLevelLowDb = -15;
constexpr double kLevelHighDb = -3;
constexpr double kSpeedLow = 0.8;
constexpr double kSpeedHigh = 1.25;
constexpr double kQrmEarliestSeconds = -1;
constexpr double kQrmLatestSeconds = 1.5;
constexpr double kPileupStaggerSeconds = 0.6;
// What an interfering station sends, its callsign for "%"; the last sends none.
constexpr const char* kTexts[] = {"%", "CQ % %", "% % TEST", "QRL?"};
constexpr int kAsksQrl = 3;
// The pitches another station may have.
constexpr int kLowestHz = 100;
constexpr int kHighestHz = 4000;
// Draws of the whole set until every station has a pitch clear of the others (the first
// ones placed may leave no room for the last), and of a callsign unlike those on the air.
constexpr int kSetTries = 20;
constexpr int kCallsignTries = 10;
// Mixed with the sending's seed: the stations' stream, apart from the noise's.
constexpr std::uint64_t kStationsStream = 0x4f54484552535441ull;

double between(BandRandom& random, double low, double high) {
  return low + (high - low) * random.uniform();
}

// An offset of kStationSpacingHz to `maxHz` on either side, clear of every signal in `taken`
// (the sent one at 0 among them) and within the pitches a station may have, drawn evenly from
// all such; nullopt when there is none.
std::optional<int> clearOffset(BandRandom& random, int maxHz, std::int16_t tone,
                               const std::vector<int>& taken) {
  std::vector<int> clear;
  for (int offset = -maxHz; offset <= maxHz; ++offset) {
    const int hz = tone + offset;
    if (std::abs(offset) < kStationSpacingHz || hz < kLowestHz || hz > kHighestHz) continue;
    if (std::all_of(taken.begin(), taken.end(),
                    [offset](int other) { return std::abs(offset - other) >= kStationSpacingHz; }))
      clear.push_back(offset);
  }
  if (clear.empty()) return std::nullopt;
  return clear[static_cast<std::size_t>(random.uniform() * static_cast<double>(clear.size()))];
}

// One draw of the set, short of the stations that found no clear pitch.
std::vector<OtherStation> drawSet(const StationsAsked& asked, BandRandom& random,
                                  const MorseTable& table,
                                  const std::function<std::string()>& drawCallsign) {
  std::vector<OtherStation> stations;
  std::vector<int> taken{0};
  std::vector<std::string> onAir{asked.callsign};
  const auto newCallsign = [&] {
    std::string callsign;
    for (int t = 0; t < kCallsignTries; ++t) {
      callsign = drawCallsign();
      if (std::find(onAir.begin(), onAir.end(), callsign) == onAir.end()) break;
    }
    onAir.push_back(callsign);
    return callsign;
  };
  // One station `maxHz` at most from the sent pitch, sending the text of kTexts[message] with
  // its callsign for "%"; left out when no pitch is clear. Its numbers are drawn all the same,
  // so that the draws after it do not depend on whether it found one.
  const auto add = [&](int maxHz, double startSeconds, int message) {
    const std::optional<int> offset = clearOffset(random, maxHz, asked.tone, taken);
    const double levelDb = between(random, kLevelLowDb, kLevelHighDb);
    const double speed = between(random, kSpeedLow, kSpeedHigh);
    const std::string callsign = newCallsign();
    if (!offset) return;
    taken.push_back(*offset);
    std::string text;
    for (const char* c = kTexts[message]; *c; ++c)
      text += *c == '%' ? callsign : std::string(1, *c);
    OtherStation s;
    s.callsign = message == kAsksQrl ? text : callsign;
    s.offsetHz = *offset;
    s.frequency = static_cast<std::int16_t>(asked.tone + *offset);
    s.levelDb = levelDb;
    s.startSeconds = kPauseBeforeSendingSeconds + startSeconds;
    s.keying = keyingSteps(table, text, asked.dotTicks / static_cast<float>(speed));
    stations.push_back(std::move(s));
  };

  if (asked.pileup >= 2) {
    // The sent callsign and its callers take the slots of the stagger in a drawn order.
    const int callers = asked.pileup - 1;
    std::vector<int> order(static_cast<std::size_t>(asked.pileup));
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    for (std::size_t i = order.size() - 1; i > 0; --i)
      std::swap(order[i],
                order[static_cast<std::size_t>(random.uniform() * static_cast<double>(i + 1))]);
    const double step = kPileupStaggerSeconds / callers;
    for (int c = 1; c <= callers; ++c)
      add(kPileupOffsetMaxHz, (order[static_cast<std::size_t>(c)] - order[0]) * step, 0);
  }
  for (int q = 0; q < asked.qrm; ++q) {
    const double start = between(random, kQrmEarliestSeconds, kQrmLatestSeconds);
    add(kQrmOffsetMaxHz, start, static_cast<int>(random.uniform() * std::size(kTexts)));
  }
  return stations;
}

}  // namespace

float callsignUnit(BandRandom& random) {
  return static_cast<float>(static_cast<double>(random.next() >> 40) * 0x1.0p-24);
}

std::uint64_t stationsSeed(std::uint64_t sessionSeed, int attempt, int rep) {
  return sendingSeed(sessionSeed, attempt, rep) ^ kStationsStream;
}

std::vector<OtherStation> drawOtherStations(const StationsAsked& asked, BandRandom& random,
                                            const MorseTable& table,
                                            const std::function<std::string()>& drawCallsign) {
  const std::size_t count =
      static_cast<std::size_t>(asked.qrm + (asked.pileup >= 2 ? asked.pileup - 1 : 0));
  std::vector<OtherStation> stations;
  for (int t = 0; t < kSetTries && (t == 0 || stations.size() < count); ++t)
    stations = drawSet(asked, random, table, drawCallsign);
  return stations;
}
