#include "platform/linux/band.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Signal plus noise at an rms of about 4,100 (-18 dBFS), as a receiver's AGC holds it.
constexpr double kLoudnessRms = 4100;
constexpr double kFullScale = 32767;
// The soft limit starts here; above it the sum bends towards full scale and never reaches it.
constexpr double kLimitKnee = 0.7 * kFullScale;

// Values of the faders a second: one every 64 frames at 48 kHz.
constexpr double kFaderUpdateRate = 750;
// The 2-sigma Doppler spread of four one-pole low-passes, over their poles' frequency:
// sqrt(1/5) x 2 (the second moment of 1/(1 + f^2)^4).
constexpr double kSpreadPerPole = 0.894427190999916;

// Crash levels 1 to 3: crashes a second and the median of their filtered peaks over the
// noise's rms, in dB; the peaks spread log-normally with a sigma of 6 dB.
struct CrashLevel {
  double perSecond;
  double medianDb;
};
constexpr CrashLevel kCrashLevels[] = {{0, 0}, {0.5, 20}, {2, 25}, {4, 30}};
constexpr double kCrashSigmaDb = 6;

// How long the noise of a sending sounds around its tones.
constexpr double kLeadSeconds = 1.0;  // the pause before a callsign
constexpr double kTailSeconds = 0.5;
constexpr double kFadeSeconds = 0.02;

std::uint64_t splitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// The pitch the tone generator makes of a frequency: its clock divided by a whole number.
double pitchOf(double hz) {
  return static_cast<double>(kCyclesPerSecond) /
         std::floor(static_cast<double>(kCyclesPerSecond) / hz);
}

Biquad bandPass(double centreHz, double q, unsigned rate) {
  const double w0 = 2 * kPi * centreHz / rate;
  const double alpha = std::sin(w0) / (2 * q);
  const double a0 = 1 + alpha;
  Biquad b;
  b.b0 = alpha / a0;
  b.b2 = -alpha / a0;
  b.a1 = -2 * std::cos(w0) / a0;
  b.a2 = (1 - alpha) / a0;
  return b;
}

// The Q of each of two equal biquads whose cascade is `bandwidthHz` wide at -3 dB: each is
// then 1.5 dB down there, where Q (f/f0 - f0/f) = sqrt(sqrt(2) - 1).
double cascadeQ(double centreHz, double bandwidthHz) {
  return std::sqrt(std::sqrt(2.0) - 1) * centreHz / bandwidthHz;
}

double softLimit(double x) {
  const double size = std::abs(x);
  if (size <= kLimitKnee) return x;
  const double room = kFullScale - kLimitKnee;
  const double over = (size - kLimitKnee) / room;
  return std::copysign(kLimitKnee + room * over / (1 + over), x);
}

}  // namespace

BandConditions bandLevel(int level) {
  BandConditions c;
  c.level = level;
  c.on = level > 0;
  switch (level) {
    case 1:
      c.snrDb = 20;
      break;
    case 2:
      c.snrDb = 10;
      c.qsbHz = 0.2;
      c.qsbDepth = 0.7;
      break;
    case 3:
      c.snrDb = 6;
      c.qsbHz = 0.3;
      c.qrn = 1;
      break;
    case 4:
      c.snrDb = 3;
      c.qsbHz = 0.5;
      c.qrn = 2;
      break;
    case 5:
      c.snrDb = 0;
      c.qsbHz = 1;
      c.flutterHz = 10;
      c.qrn = 3;
      break;
    default:
      break;
  }
  return c;
}

BandRandom::BandRandom(std::uint64_t seed) {
  for (std::uint64_t& word : s_) word = splitMix(seed);
}

std::uint64_t BandRandom::next() {
  const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
  const std::uint64_t t = s_[1] << 17;
  s_[2] ^= s_[0];
  s_[3] ^= s_[1];
  s_[1] ^= s_[2];
  s_[0] ^= s_[3];
  s_[2] ^= t;
  s_[3] = rotl(s_[3], 45);
  return result;
}

double BandRandom::gaussian() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  double u = 0, v = 0, s = 0;
  do {
    u = 2 * uniform() - 1;
    v = 2 * uniform() - 1;
    s = u * u + v * v;
  } while (s >= 1 || s == 0);
  const double factor = std::sqrt(-2 * std::log(s) / s);
  spare_ = v * factor;
  hasSpare_ = true;
  return u * factor;
}

std::uint64_t sendingSeed(std::uint64_t sessionSeed, int attempt, int rep) {
  std::uint64_t x = sessionSeed;
  std::uint64_t mixed = splitMix(x);
  x = mixed ^ static_cast<std::uint64_t>(static_cast<std::uint32_t>(attempt));
  mixed = splitMix(x);
  x = mixed ^ (static_cast<std::uint64_t>(static_cast<std::uint32_t>(rep)) << 32);
  return splitMix(x);
}

void ReceiverFilter::tune(double centreHz, double bandwidthHz, unsigned sampleRate) {
  const Biquad b = bandPass(centreHz, cascadeQ(centreHz, bandwidthHz), sampleRate);
  for (Biquad* stage : {&first_, &second_}) {
    stage->b0 = b.b0;
    stage->b2 = b.b2;
    stage->a1 = b.a1;
    stage->a2 = b.a2;
  }
}

void ReceiverFilter::reset() {
  for (Biquad* stage : {&first_, &second_}) stage->x1 = stage->x2 = stage->y1 = stage->y2 = 0;
}

double ReceiverFilter::responseDb(double hz, unsigned sampleRate) const {
  const std::complex<double> z1 = std::polar(1.0, -2 * kPi * hz / sampleRate);
  const std::complex<double> z2 = z1 * z1;
  const Biquad& b = first_;
  const std::complex<double> h = (b.b0 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2);
  return 20 * std::log10(std::norm(h));  // two equal stages: |h|^2
}

ImpulseFigures impulseFigures(double centreHz, double bandwidthHz, unsigned sampleRate) {
  ReceiverFilter filter;
  filter.tune(centreHz, bandwidthHz, sampleRate);
  ImpulseFigures figures;
  // The response has died away well within a fifth of a second at 100 Hz and above.
  const auto length = static_cast<int>(sampleRate / 5);
  for (int n = 0; n < length; ++n) {
    const double h = filter.step(n == 0 ? 1.0 : 0.0);
    figures.energy += h * h;
    figures.peak = std::max(figures.peak, std::abs(h));
  }
  return figures;
}

Fader::Fader(double spreadHz, double updateRate, std::uint64_t seed) : random_(seed) {
  const double poleHz = spreadHz / kSpreadPerPole;
  pole_ = std::exp(-2 * kPi * poleHz / updateRate);
  // The cascade's power gain for unit complex white noise, from its impulse response, and
  // its length to settle: twenty time constants.
  const double constant = updateRate / (2 * kPi * poleHz);
  const auto settle = static_cast<int>(20 * constant) + 16;
  std::array<double, 4> y{};
  double energy = 0;
  for (int n = 0; n < settle; ++n) {
    double x = n == 0 ? 1.0 : 0.0;
    for (double& stage : y) {
      stage = (1 - pole_) * x + pole_ * stage;
      x = stage;
    }
    energy += x * x;
  }
  // Each part of the input has variance 1/2, so that E|x|^2 = 1.
  scale_ = 1 / std::sqrt(energy);
  for (int n = 0; n < settle; ++n) next();
}

std::complex<double> Fader::next() {
  std::complex<double> x(random_.gaussian() * 0.7071067811865476,
                         random_.gaussian() * 0.7071067811865476);
  for (std::complex<double>& stage : state_) {
    stage = (1 - pole_) * x + pole_ * stage;
    x = stage;
  }
  return x * scale_;
}

double fadedGain(double magnitude, double depth) {
  // For Rayleigh |h| with E|h|^2 = 1: E|h| = sqrt(pi)/2.
  const double mean = std::sqrt(kPi) / 2;
  const double power = (1 - depth) * (1 - depth) + 2 * depth * (1 - depth) * mean + depth * depth;
  return ((1 - depth) + depth * magnitude) / std::sqrt(power);
}

Band::Band(const BandConditions& conditions, unsigned sampleRate)
    : conditions_(conditions),
      rate_(sampleRate),
      leadFrames_(std::llround(kLeadSeconds * sampleRate)),
      tailFrames_(std::llround(kTailSeconds * sampleRate)),
      fadeFrames_(std::llround(kFadeSeconds * sampleRate)),
      updateFrames_(std::max<std::int64_t>(1, std::llround(sampleRate / kFaderUpdateRate))) {
  const double snr = std::pow(10.0, conditions.snrDb / 10);
  // Key-down power of the wanted sine and power of the noise add up to the loudness.
  const double signalPower = kLoudnessRms * kLoudnessRms / (1 + 1 / snr);
  wantedScale_ = std::sqrt(2 * signalPower) / ToneSynthesiser::kSineAmplitude;
  noisePower_ = signalPower / snr;
  const CrashLevel crash = kCrashLevels[std::clamp(conditions.qrn, 0, 3)];
  crashesPerFrame_ = crash.perSecond / sampleRate;
  crashMedianDb_ = crash.medianDb;
}

void Band::sendingStarts(int attempt, int rep) {
  pending_ = Sending{};
  pending_.seed = sendingSeed(conditions_.seed, attempt, rep);
  havePending_ = true;
  sendingOpen_ = true;
}

void Band::toneQueued(std::int64_t start, std::int64_t end, double hz) {
  if (havePending_ && !pending_.tuned) {
    pending_.tuned = true;
    pending_.start = start - leadFrames_;
    pending_.pitchHz = pitchOf(hz);
  }
  if (havePending_) pending_.lastToneEnd = std::max(pending_.lastToneEnd, end);
  if (haveCurrent_ && !havePending_ && sendingOpen_)
    current_.lastToneEnd = std::max(current_.lastToneEnd, end);
}

void Band::begin(std::int64_t frame) {
  // A sending that comes while the last one's noise still sounds takes it over as it is,
  // without a fade or a click.
  const bool sounding = haveCurrent_ && envelopeAt(frame) > 0;
  current_ = pending_;
  current_.start = frame;
  current_.fadesIn = !sounding;
  // The filter follows the callsign's pitch; the noise before it is set so that the noise
  // after it has the power of the ratio.
  filter_.tune(current_.pitchHz, conditions_.bandwidthHz, rate_);
  const ImpulseFigures figures = impulseFigures(current_.pitchHz, conditions_.bandwidthHz, rate_);
  whiteSigma_ = std::sqrt(noisePower_ / figures.energy);
  crashUnit_ = std::sqrt(noisePower_) / figures.peak;
  haveCurrent_ = true;
  havePending_ = false;
  // A new stream of noise and crashes, and new fades: all from the sending's seed.
  BandRandom seeds(current_.seed);
  noise_ = BandRandom(seeds.next());
  crashRandom_ = BandRandom(seeds.next());
  const std::uint64_t qsbSeed = seeds.next();
  const std::uint64_t flutterSeed = seeds.next();
  const bool flutterDrawn = seeds.uniform() < 1.0 / 3;
  const double updateRate = static_cast<double>(rate_) / static_cast<double>(updateFrames_);
  fading_ = conditions_.qsbHz > 0;
  if (fading_) qsb_ = Fader(conditions_.qsbHz, updateRate, qsbSeed);
  fluttering_ = conditions_.flutterHz > 0 && flutterDrawn;
  if (fluttering_) flutter_ = Fader(conditions_.flutterHz, updateRate, flutterSeed);
  qsbFrom_ = qsbTo_ = flutterFrom_ = flutterTo_ = 1;
  if (fading_) {
    qsbFrom_ = fadedGain(std::abs(qsb_.next()), conditions_.qsbDepth);
    qsbTo_ = fadedGain(std::abs(qsb_.next()), conditions_.qsbDepth);
  }
  if (fluttering_) {
    flutterFrom_ = fadedGain(std::abs(flutter_.next()), 1);
    flutterTo_ = fadedGain(std::abs(flutter_.next()), 1);
  }
  updateAt_ = current_.start;
  if (!sounding) filter_.reset();
  nextCrash_ = std::numeric_limits<std::int64_t>::max();
  if (crashesPerFrame_ > 0)
    nextCrash_ = current_.start + static_cast<std::int64_t>(-std::log(1 - crashRandom_.uniform()) /
                                                            crashesPerFrame_);
  met_ = Met{};
  metPowerSum_ = 0;
  metFrames_ = 0;
}

double Band::gainAt(std::int64_t frame) {
  while (frame >= updateAt_ + updateFrames_) {
    updateAt_ += updateFrames_;
    if (fading_) {
      qsbFrom_ = qsbTo_;
      qsbTo_ = fadedGain(std::abs(qsb_.next()), conditions_.qsbDepth);
    }
    if (fluttering_) {
      flutterFrom_ = flutterTo_;
      flutterTo_ = fadedGain(std::abs(flutter_.next()), 1);
    }
  }
  const double t = static_cast<double>(frame - updateAt_) / static_cast<double>(updateFrames_);
  return (qsbFrom_ + t * (qsbTo_ - qsbFrom_)) * (flutterFrom_ + t * (flutterTo_ - flutterFrom_));
}

double Band::envelopeAt(std::int64_t frame) const {
  if (frame < current_.start) return 0;
  const std::int64_t in = frame - current_.start;
  double level = 1;
  if (in < fadeFrames_ && current_.fadesIn)
    level = 0.5 * (1 - std::cos(kPi * static_cast<double>(in) / static_cast<double>(fadeFrames_)));
  if (conditions_.always) return level;
  const std::int64_t end = current_.lastToneEnd + tailFrames_;
  if (frame >= end) return 0;
  const std::int64_t left = end - frame;
  if (left < fadeFrames_)
    level = std::min(level, 0.5 * (1 - std::cos(kPi * static_cast<double>(left) /
                                                static_cast<double>(fadeFrames_))));
  return level;
}

std::int64_t Band::soundEnd() const {
  const bool pending = havePending_ && pending_.tuned;
  if (!haveCurrent_ && !pending) return 0;
  if (conditions_.always) return std::numeric_limits<std::int64_t>::max();
  return (pending ? pending_ : current_).lastToneEnd + tailFrames_;
}

bool Band::soundsBetween(std::int64_t from, std::int64_t to) const {
  if (havePending_ && pending_.tuned && pending_.start < to) return true;
  if (!haveCurrent_) return false;
  if (conditions_.always) return true;
  return current_.start < to && current_.lastToneEnd + tailFrames_ > from;
}

void Band::sendingEnds() {
  sendingOpen_ = false;
  if (havePending_ && !pending_.tuned) havePending_ = false;
}

void Band::silence() {
  havePending_ = false;
  haveCurrent_ = false;
}

std::string Band::metText(const Met& met) {
  if (!met.any) return "-";
  // Tenths of a dB, never "-0.0".
  const auto tenths = [](double db) {
    const double rounded = std::round(db * 10) / 10;
    return rounded == 0 ? 0.0 : rounded;
  };
  char text[80];
  std::snprintf(text, sizeof text, "g_min=%.1f,g_mean=%.1f,crash=%d", tenths(met.gainMinDb),
                tenths(met.gainMeanDb), met.crashes);
  return text;
}

void Band::mix(std::span<std::int16_t> frames, std::int64_t first) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::int64_t frame = first + static_cast<std::int64_t>(i);
    if (havePending_ && pending_.tuned && frame >= pending_.start) begin(frame);
    const double wanted = frames[i];
    double value = wantedScale_ * wanted;
    if (haveCurrent_) {
      const double envelope = envelopeAt(frame);
      const bool inSending = frame >= current_.start &&
                             (conditions_.always || frame < current_.lastToneEnd + tailFrames_);
      if (inSending) {
        const double gain = gainAt(frame);
        lastGain_ = gain;
        value *= gain;
        double x = whiteSigma_ * noise_.gaussian();
        const bool keyDown = wanted != 0;
        while (frame >= nextCrash_) {
          const double peakDb = crashMedianDb_ + kCrashSigmaDb * crashRandom_.gaussian();
          x += crashUnit_ * std::pow(10.0, peakDb / 20) * (crashRandom_.uniform() < 0.5 ? -1 : 1);
          ++crashCount_;
          if (keyDown) ++met_.crashes;
          nextCrash_ += 1 + static_cast<std::int64_t>(-std::log(1 - crashRandom_.uniform()) /
                                                      crashesPerFrame_);
        }
        value += envelope * filter_.step(x);
        if (keyDown) {
          const double gainDb = 20 * std::log10(std::max(gain, 1e-9));
          met_.gainMinDb = met_.any ? std::min(met_.gainMinDb, gainDb) : gainDb;
          met_.any = true;
          metPowerSum_ += gain * gain;
          ++metFrames_;
          met_.gainMeanDb =
              10 * std::log10(std::max(metPowerSum_ / static_cast<double>(metFrames_), 1e-18));
        }
      } else {
        lastGain_ = 1;
      }
    }
    const double limited = softLimit(value);
    const long rounded = std::lround(limited);
    if (std::abs(rounded) >= 32767) ++clipped_;
    frames[i] = static_cast<std::int16_t>(std::clamp(rounded, -32767L, 32767L));
  }
}
