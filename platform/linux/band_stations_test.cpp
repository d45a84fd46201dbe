// The other stations in the band's time: it sounds until the last of them has ended, and a
// sending that comes while one still sounds fades it out rather than cutting it (a click).

#include "platform/linux/band_stations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

TEST(BandStations, TheBandSoundsUntilTheLastStationHasEnded) {
  std::int64_t end = 0;
  const std::vector<std::int16_t> with = render({longTone(3)}, false, -1, &end);
  // The station's 3 s and its fall, then the half second's tail.
  EXPECT_NEAR(static_cast<double>(end) / kRate, 3.5, 0.01);
  EXPECT_NE(std::count(with.begin() + 3 * kRate, with.begin() + 3 * kRate + kRate / 2, 0),
            kRate / 2);
  EXPECT_EQ(std::count(with.begin() + end, with.end(), 0), with.end() - with.begin() - end);
  // Without it the band ends half a second after the callsign.
  const std::vector<std::int16_t> without = render({}, false);
  EXPECT_EQ(std::count(without.begin() + 12 * kRate / 10, without.end(), 0),
            without.end() - without.begin() - 12 * kRate / 10);
}

TEST(BandStations, ANewSendingFadesTheStationsStillSoundingOut) {
  constexpr std::int64_t kNext = 1024 * 70;  // about 1.5 s
  // The band on throughout, so that what is left beyond the noise is the station alone.
  const std::vector<std::int16_t> with = render({longTone(3)}, true, kNext);
  const std::vector<std::int16_t> without = render({}, true, kNext);
  std::vector<double> station(with.size());
  for (std::size_t i = 0; i < with.size(); ++i) station[i] = with[i] - without[i];
  const auto loudest = [&station](std::int64_t from, std::int64_t to) {
    double m = 0;
    for (std::int64_t i = from; i < to; ++i) m = std::max(m, std::abs(station[i]));
    return m;
  };
  const double level = loudest(kNext - kRate / 10, kNext);
  EXPECT_GT(level, 1000);
  // Loud at first, gone after the fade of 20 ms and the filter's ringing, and never a step
  // larger than the sine's own.
  EXPECT_GT(loudest(kNext, kNext + kRate / 1000), 0.8 * level);
  EXPECT_LE(loudest(kNext + kRate / 40, kNext + kRate / 2), 1);
  double step = 0;
  for (std::int64_t i = kNext - kRate / 100; i < kNext + kRate / 20; ++i)
    step = std::max(step, std::abs(station[i + 1] - station[i]));
  EXPECT_LT(step, 0.15 * level);
}

}  // namespace
