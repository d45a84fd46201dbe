// The other stations in the band's time: they end with its tail, one still sending cut by
// its fade, or send to their ends where it sounds always; and a sending that comes while one
// still sounds fades it out rather than cutting it (a click).

#include "platform/linux/band_stations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/system_clock.h"

namespace {

constexpr unsigned kRate = 48000;

BandConditions noisyBand(bool always) {
  BandConditions c;
  c.on = true;
  c.always = always;
  c.snrDb = 10;
  c.seed = 41;
  return c;
}

// A station keyed down for about `seconds` from the pause's start, 100 Hz above the
// callsign's 700 Hz, 6 dB under it.
OtherStation longTone(double seconds) {
  OtherStation s;
  s.callsign = "K1ABC";
  s.frequency = 800;
  s.offsetHz = 100;
  s.levelDb = -6;
  s.keying = {static_cast<std::uint16_t>(seconds * static_cast<double>(kCyclesPerSecond) /
                                         static_cast<double>(kCyclesPerStep))};
  return s;
}

// Five seconds of the band around a callsign of a tenth of a second half a second after its
// pause began, with `stations`; a second sending (without stations) comes at `nextAt`, if
// any; with `always` the band sounds on until it comes.
std::vector<std::int16_t> render(const std::vector<OtherStation>& stations, bool always,
                                 std::int64_t nextAt = -1, std::int64_t* soundEnd = nullptr) {
  Band band(noisyBand(always), kRate);
  band.stationsComing(stations);
  band.sendingComes(1, 1, 700, 0);
  band.queued(kRate / 2, kRate / 2 + kRate / 10, 700);
  band.sendingAnswered();
  const std::vector<double> silence(1024, 0.0);
  std::vector<std::int16_t> out(1024 * 235);  // some five seconds, in whole blocks
  for (std::size_t at = 0; at < out.size(); at += 1024) {
    if (nextAt >= 0 && static_cast<std::int64_t>(at) == nextAt) {
      band.sendingComes(2, 1, 700, nextAt);
      band.queued(nextAt + kRate / 2, nextAt + kRate / 2 + kRate / 10, 700);
      band.sendingAnswered();
    }
    band.process(silence, std::span(out).subspan(at, 1024), static_cast<std::int64_t>(at));
  }
  if (soundEnd) *soundEnd = band.soundEnd();
  return out;
}

// What the station alone adds to a render: the same render without it taken away (the
// stations draw nothing from the noise's streams).
std::vector<double> stationIn(const std::vector<std::int16_t>& with,
                              const std::vector<std::int16_t>& without) {
  std::vector<double> station(with.size());
  for (std::size_t i = 0; i < with.size(); ++i) station[i] = with[i] - without[i];
  return station;
}

double loudest(const std::vector<double>& v, std::int64_t from, std::int64_t to) {
  double m = 0;
  for (std::int64_t i = from; i < to; ++i) m = std::max(m, std::abs(v[i]));
  return m;
}

// The largest change from one frame to the next in [from, to).
double largestStep(const std::vector<double>& v, std::int64_t from, std::int64_t to) {
  double step = 0;
  for (std::int64_t i = from; i < to; ++i) step = std::max(step, std::abs(v[i + 1] - v[i]));
  return step;
}

TEST(BandStations, AStationStillSendingAtTheTailEndsWithTheBandsFade) {
  std::int64_t end = 0;
  const std::vector<std::int16_t> with = render({longTone(3)}, false, -1, &end);
  // The callsign's last tone at 0.6 s and the half second's tail; nothing after it.
  EXPECT_EQ(end, 11 * kRate / 10);
  EXPECT_EQ(std::count(with.begin() + end, with.end(), 0), with.end() - with.begin() - end);
  // The station sounds on to the band's 20 ms fade, falls smoothly through it (never a step
  // larger than the sine's own) and has all but gone at its end.
  const std::vector<double> station = stationIn(with, render({}, false));
  const double level = loudest(station, end - kRate / 10, end - kRate / 50);
  EXPECT_GT(level, 1000);
  EXPECT_GT(loudest(station, end - kRate / 40, end - kRate / 50), 0.8 * level);
  EXPECT_LT(loudest(station, end - kRate / 500, end), 0.05 * level);
  EXPECT_LT(largestStep(station, end - kRate / 40, end + kRate / 100), 0.15 * level);
}

TEST(BandStations, WhereTheBandSoundsAlwaysAStationSendsToItsEnd) {
  std::int64_t end = 0;
  const std::vector<std::int16_t> with = render({longTone(3)}, true, -1, &end);
  EXPECT_EQ(end, std::numeric_limits<std::int64_t>::max());
  // Its 3 s whole, then its fall and the filter's ringing, and nothing of it after.
  const std::vector<double> station = stationIn(with, render({}, true));
  const double level = loudest(station, kRate, 2 * kRate);
  EXPECT_GT(level, 1000);
  EXPECT_GT(loudest(station, 29 * kRate / 10, 3 * kRate - kRate / 100), 0.8 * level);
  EXPECT_LE(loudest(station, 3 * kRate + kRate / 20, 4 * kRate), 1);
}

TEST(BandStations, ANewSendingFadesTheStationsStillSoundingOut) {
  struct Case {
    bool always;
    std::int64_t next;  // in whole blocks
  };
  // Always on, or in the first band's tail (0.6 to 1.1 s).
  for (const Case c : {Case{true, 1024 * 70}, Case{false, 1024 * 46}}) {
    SCOPED_TRACE(testing::Message() << "always " << c.always);
    const std::vector<double> station =
        stationIn(render({longTone(3)}, c.always, c.next), render({}, c.always, c.next));
    const double level = loudest(station, c.next - kRate / 10, c.next);
    EXPECT_GT(level, 1000);
    // Still loud 5 ms into the fade of 20 ms (cut, it would have rung out in the filter by
    // then), gone after the fade and the filter's ringing, and never a step larger than the
    // sine's own.
    EXPECT_GT(loudest(station, c.next + kRate / 200, c.next + kRate / 200 + kRate / 1000),
              0.6 * level);
    EXPECT_LE(loudest(station, c.next + kRate / 40, c.next + kRate / 2), 1);
    EXPECT_LT(largestStep(station, c.next - kRate / 100, c.next + kRate / 20), 0.15 * level);
  }
}

}  // namespace
