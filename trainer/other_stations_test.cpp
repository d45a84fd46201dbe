// The other stations of a sending: the draw's ranges, and what the band makes of them, read
// back by reference subtraction (the same sending rendered with and without them).

#include "trainer/other_stations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "exercise/attempt.h"
#include "morse/keying_steps.h"
#include "morse/speed.h"
#include "morse/tone_output.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"
#include "testing/envelope_decoder.h"

namespace {

constexpr unsigned kRate = 48000;
constexpr std::int16_t kTone = 700;
constexpr float kDot = 109.2f / 150;  // 150 CPM
const std::vector<std::string> kCallsigns = {"DL1ABC", "OK1RR", "K1ABC",  "G4XYZ", "PA3ABC",
                                             "F5LEN",  "EA3QS", "SM5DJZ", "W1AW",  "JA1ZLO"};

MorseTable loadedTable() {
  MorseTable table;
  table.load();
  return table;
}
const MorseTable kTable = loadedTable();

std::vector<OtherStation> draw(int qrm, int pileup, std::uint64_t seed) {
  BandRandom random(seed);
  return drawOtherStations({qrm, pileup, kTone, kDot, "QA1BCD"}, random, kTable,
                           [&random] { return kCallsigns[random.next() % kCallsigns.size()]; });
}

double pitchOf(int hz) {
  return static_cast<double>(kCyclesPerSecond) /
         std::floor(static_cast<double>(kCyclesPerSecond) / hz);
}

TEST(OtherStations, EveryOneInItsRangesAndClearOfEveryOtherSignal) {
  struct Case {
    int qrm, pileup;
  };
  for (const Case c : {Case{1, 0}, Case{3, 0}, Case{0, 2}, Case{0, 4}, Case{0, 5}, Case{3, 5}}) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
      SCOPED_TRACE(testing::Message()
                   << "qrm " << c.qrm << " pileup " << c.pileup << " seed " << seed);
      const std::vector<OtherStation> stations = draw(c.qrm, c.pileup, seed);
      const int callers = std::max(0, c.pileup - 1);
      ASSERT_EQ(stations.size(), static_cast<std::size_t>(callers + c.qrm));
      std::vector<int> offsets{0};
      std::vector<double> callerStarts{kPauseBeforeSendingSeconds};
      for (std::size_t k = 0; k < stations.size(); ++k) {
        const OtherStation& s = stations[k];
        const bool caller = k < static_cast<std::size_t>(callers);
        const int size = std::abs(s.offsetHz);
        EXPECT_GE(size, 50);
        EXPECT_LE(size, caller ? 200 : 300);
        EXPECT_EQ(s.frequency, kTone + s.offsetHz);
        for (int other : offsets) EXPECT_GE(std::abs(s.offsetHz - other), 50) << other;
        offsets.push_back(s.offsetHz);
        EXPECT_GE(s.levelDb, -15);
        EXPECT_LE(s.levelDb, -3);
        // The speed, from its shortest tone: a dot at 0.8 to 1.25 times the sent speed.
        const std::uint16_t dot = *std::min_element(s.keying.begin(), s.keying.end());
        EXPECT_GE(dot, toneStepsFor(kDot / 1.25f));
        EXPECT_LE(dot, toneStepsFor(kDot / 0.8f));
        EXPECT_NE(s.callsign, "QA1BCD");
        if (caller) {
          callerStarts.push_back(s.startSeconds);
          EXPECT_NE(std::find(kCallsigns.begin(), kCallsigns.end(), s.callsign), kCallsigns.end());
        } else {
          EXPECT_GE(s.startSeconds, kPauseBeforeSendingSeconds - 1.0);
          EXPECT_LE(s.startSeconds, kPauseBeforeSendingSeconds + 1.5);
        }
      }
      // The callers and the sent callsign start staggered within 0.6 s.
      std::sort(callerStarts.begin(), callerStarts.end());
      if (callers > 0) {
        EXPECT_LE(callerStarts.back() - callerStarts.front(), 0.6 + 1e-9);
        for (std::size_t k = 1; k < callerStarts.size(); ++k)
          EXPECT_GE(callerStarts[k] - callerStarts[k - 1], 0.6 / callers - 1e-9);
      }
    }
  }
  // The draw is the seed's alone.
  EXPECT_EQ(draw(3, 4, 9)[2].keying, draw(3, 4, 9)[2].keying);
  EXPECT_NE(draw(3, 4, 9)[2].offsetHz, draw(3, 4, 10)[2].offsetHz);
}

BandConditions plainBand() {
  BandConditions c;
  c.on = true;
  c.snrDb = 10;
  c.seed = 20261226;
  // On past the sending, so that the stations send to their ends: the band's tail, half a
  // second after the callsign, would cut them.
  c.always = true;
  return c;
}

struct Rendered {
  std::vector<double> clean;  // the sent callsign's frames alone
  std::vector<std::int16_t> mixed;
  std::string met;  // what the band's record says of the sending
  double wantedScale = 1;
};

// The sent callsign after a pause of a second through the band, with `stations`, its tones
// silenced when asked (the band still told where they are); 15 s in all.
Rendered renderSending(const BandConditions& c, const std::vector<OtherStation>& stations,
                       bool wantedSilent = false) {
  ToneSynthesiser synth(kRate, 0, ToneShape{ToneShape::Waveform::kSine, 5});
  Band band(c, kRate);
  band.stationsComing(stations);
  band.sendingComes(1, 1, kTone, 0);
  synth.enqueue(0, 583);  // a second
  bool tone = true;
  for (std::uint16_t steps : keyingSteps(kTable, "QA1BCD", kDot)) {
    const std::int16_t frequency = tone ? kTone : 0;
    const std::int64_t end = synth.enqueue(frequency, steps);
    band.queued(synth.queuedStart(), end, frequency);
    tone = !tone;
  }
  band.sendingAnswered();
  Rendered r;
  r.clean.resize(15 * kRate);
  synth.render(std::span(r.clean));
  std::vector<double> wanted = r.clean;
  if (wantedSilent) std::fill(wanted.begin(), wanted.end(), 0.0);
  r.mixed.resize(wanted.size());
  for (std::size_t at = 0; at < wanted.size(); at += 1024) {
    const std::size_t n = std::min<std::size_t>(1024, wanted.size() - at);
    band.process(std::span(wanted).subspan(at, n), std::span(r.mixed).subspan(at, n),
                 static_cast<std::int64_t>(at));
  }
  r.met = band.sendingMet();
  r.wantedScale = band.wantedScale();
  return r;
}

std::vector<double> difference(const Rendered& a, const Rendered& b) {
  std::vector<double> d(a.mixed.size());
  for (std::size_t i = 0; i < d.size(); ++i) d[i] = a.mixed[i] - b.mixed[i];
  return d;
}

// The stations a record names: «qrm=DL1ABC@+85» items, as callsign and offset.
std::vector<std::pair<std::string, int>> named(const std::string& met) {
  std::vector<std::pair<std::string, int>> out;
  std::istringstream items(met);
  for (std::string item; std::getline(items, item, ',');) {
    if (item.rfind("qrm=", 0) != 0) continue;
    const std::size_t at = item.find('@');
    out.emplace_back(item.substr(4, at - 4), std::stoi(item.substr(at + 1)));
  }
  return out;
}

TEST(OtherStations, WhatIsLeftBeyondTheNoiseDecodesToTheStationsNamed) {
  struct Case {
    int qrm, pileup;
    std::uint64_t seed;
  };
  for (const Case c : {Case{3, 0, 1}, Case{3, 0, 2}, Case{0, 4, 3}, Case{2, 3, 4}}) {
    SCOPED_TRACE(testing::Message() << "qrm " << c.qrm << " pileup " << c.pileup);
    const std::vector<OtherStation> stations = draw(c.qrm, c.pileup, c.seed);
    const Rendered with = renderSending(plainBand(), stations);
    const Rendered without = renderSending(plainBand(), {});
    const std::vector<std::pair<std::string, int>> names = named(with.met);
    ASSERT_EQ(names.size(), stations.size()) << with.met;
    EXPECT_EQ(with.met.rfind("g_min=", 0), 0u) << with.met;
    const std::vector<double> left = difference(with, without);
    for (std::size_t k = 0; k < names.size(); ++k) {
      const auto& [callsign, offset] = names[k];
      const std::string text = decodeStation(left, pitchOf(kTone + offset), kRate);
      if (k < static_cast<std::size_t>(std::max(0, c.pileup - 1))) {
        EXPECT_EQ(text, callsign) << offset;
      } else {
        const std::string forms[] = {callsign, "CQ " + callsign + " " + callsign,
                                     callsign + " " + callsign + " TEST", "QRL?"};
        EXPECT_NE(std::find(std::begin(forms), std::end(forms), text), std::end(forms))
            << "at " << offset << " Hz: " << text << " for " << callsign;
      }
    }
    // The sent callsign stays exact among them.
    const Rendered silent = renderSending(plainBand(), stations, true);
    long worst = 0;
    for (std::size_t i = 0; i < with.mixed.size(); ++i)
      worst = std::max(worst, std::abs(with.mixed[i] - silent.mixed[i] -
                                       std::lround(with.wantedScale * with.clean[i])));
    EXPECT_LE(worst, 1);
    // The same seed, the same sound.
    EXPECT_EQ(renderSending(plainBand(), stations).mixed, with.mixed);
  }
}

// The gain of the receiver filter, tuned to the sent pitch, at `hz`.
double filterGainDb(double hz) {
  ReceiverFilter filter;
  filter.tune(pitchOf(kTone), 500, kRate);
  double peak = 0;
  for (unsigned n = 0; n < kRate; ++n) {
    const double y = filter.step(std::sin(2 * 3.14159265358979323846 * hz * n / kRate));
    if (n > kRate / 2) peak = std::max(peak, std::abs(y));
  }
  return 20 * std::log10(peak);
}

TEST(OtherStations, EachSoundsAtItsOffsetAndItsLevel) {
  const Rendered none = renderSending(plainBand(), {});
  for (const OtherStation& station : draw(3, 3, 5)) {
    SCOPED_TRACE(station.callsign);
    const std::vector<double> own = difference(renderSending(plainBand(), {station}), none);
    // The peak of the spectrum of its longest tone, to a twentieth of a hertz: each tone of
    // the synthesiser begins at phase 0, so the spectrum of the whole sending is a comb under
    // that of one tone, whose peak lies off the pitch.
    std::size_t from = 0, length = 0;
    for (std::size_t i = 0, run = 0; i < own.size(); ++i) {
      run = own[i] != 0 ? run + 1 : 0;
      if (run > length) length = run, from = i + 1 - run;
    }
    const std::vector<double> tone(own.begin() + static_cast<std::ptrdiff_t>(from),
                                   own.begin() + static_cast<std::ptrdiff_t>(from + length));
    const auto magnitude = [&tone](double hz) {
      std::complex<double> sum = 0, phasor = 1;
      const std::complex<double> turn = std::polar(1.0, -2 * 3.14159265358979323846 * hz / kRate);
      for (double x : tone) {
        sum += x * phasor;
        phasor *= turn;
      }
      return std::abs(sum);
    };
    const double near = pitchOf(kTone + station.offsetHz);
    double best = near, bestMagnitude = 0;
    for (double hz = near - 10; hz <= near + 10; hz += 0.05) {
      const double m = magnitude(hz);
      if (m > bestMagnitude) best = hz, bestMagnitude = m;
    }
    EXPECT_NEAR(best - pitchOf(kTone), station.offsetHz, 2);
    // Its key-down level, against the sent callsign's before the filter, after it.
    const std::vector<double> envelope = envelopeAt(own, near, kRate);
    const double level = *std::max_element(envelope.begin(), envelope.end()) /
                         (none.wantedScale * ToneSynthesiser::kSineAmplitude);
    EXPECT_NEAR(20 * std::log10(level), station.levelDb + filterGainDb(near), 0.5);
  }
}

}  // namespace
