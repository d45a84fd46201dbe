#include "platform/linux/band.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/linux/band_stations.h"
#include "platform/linux/tone_synthesiser.h"
#include "platform/queued_sounds.h"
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
// noise's rms, in dB; the peaks spread log-normally with a sigma of 6 dB. The medians of
// levels 2 and 3 are set so that the impulsiveness (Vd) over many seeds is that of the level,
// 3.64 and 7.61 dB: at 25 and 30 dB it came out 0.35 and 0.1 dB lower (measured over forty
// seeds of five minutes; one seed scatters by some 0.2 dB).
struct CrashLevel {
  double perSecond;
  double medianDb;
};
constexpr CrashLevel kCrashLevels[] = {{0, 0}, {0.5, 20}, {2, 25.8}, {4, 30.1}};
constexpr double kCrashSigmaDb = 6;

// How long the band of a sending sounds after its last tone, its fades, and how long a filter
// left behind rings on (by then it is some 400 dB down at the narrowest width).
constexpr double kTailSeconds = 0.5;
constexpr double kFadeSeconds = 0.02;
constexpr double kRingSeconds = 0.1;
// The pitch of a pause whose callsign's pitch is not known, before any callsign.
constexpr double kFirstPitchHz = 700;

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

// A number as a record writes it, the same in every locale: the shortest that reads back.
std::string number(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("?");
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
      c.qrm = 1;
      break;
    case 4:
      c.snrDb = 3;
      c.qsbHz = 0.5;
      c.qrn = 2;
      c.qrm = 2;
      break;
    case 5:
      c.snrDb = 0;
      c.qsbHz = 1;
      c.flutterHz = 10;
      c.qrn = 3;
      c.qrm = 3;
      break;
    default:
      break;
  }
  return c;
}

std::string bandConditionsText(const BandConditions& c) {
  std::string text;
  const auto add = [&text](const std::string& item) {
    if (!text.empty()) text += ',';
    text += item;
  };
  if (c.level > 0) add("band=" + std::to_string(c.level));
  add("snr=" + number(c.snrDb));
  if (c.bandwidthHz != 500) add("bw=" + number(c.bandwidthHz));
  if (c.qsbHz > 0) add("qsb=" + number(c.qsbHz));
  if (c.qsbHz > 0 && c.qsbDepth != 1) add("qsb_depth=" + number(c.qsbDepth));
  if (c.flutterHz > 0) add("flutter=" + number(c.flutterHz));
  if (c.qrn > 0) add("qrn=" + std::to_string(c.qrn));
  if (c.qrm > 0) add("qrm=" + std::to_string(c.qrm));
  if (c.pileup > 1) add("pileup=" + std::to_string(c.pileup));
  if (c.always) add("always");
  add("seed=" + std::to_string(c.seed));
  return text;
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
  first_ = bandPass(centreHz, cascadeQ(centreHz, bandwidthHz), sampleRate);
  second_ = first_;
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
  scale_ = 1 / std::sqrt(energy);
  for (int n = 0; n < settle; ++n) next();
}

std::complex<double> Fader::next() {
  // Each part of the input has variance 1/2, so that E|x|^2 = 1.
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

Band::Band(const BandConditions& conditions, unsigned sampleRate) : conditions_(conditions) {
  setSampleRate(sampleRate);
  const double snr = std::pow(10.0, conditions.snrDb / 10);
  // Key-down power of the wanted sine and power of the noise add up to the loudness.
  const double signalPower = kLoudnessRms * kLoudnessRms / (1 + 1 / snr);
  wantedScale_ = std::sqrt(2 * signalPower) / ToneSynthesiser::kSineAmplitude;
  noisePower_ = signalPower / snr;
}

void Band::setSampleRate(unsigned sampleRate) {
  rate_ = sampleRate;
  tailFrames_ = std::llround(kTailSeconds * sampleRate);
  fadeFrames_ = std::llround(kFadeSeconds * sampleRate);
  ringFrames_ = std::llround(kRingSeconds * sampleRate);
  updateFrames_ = std::max<std::int64_t>(1, std::llround(sampleRate / kFaderUpdateRate));
  const CrashLevel crash = kCrashLevels[std::clamp(conditions_.qrn, 0, 3)];
  crashesPerFrame_ = crash.perSecond / sampleRate;
  crashMedianDb_ = crash.medianDb;
}

void Band::queued(std::int64_t startFrame, std::int64_t endFrame, std::int16_t frequency) {
  if (endFrame <= startFrame || !soundsAloud(frequency)) return;
  MutexLock lock(mutex_);
  if (!plan_.active || !plan_.open) return;
  if (plan_.firstTone < 0) {
    plan_.firstTone = startFrame;
    plan_.tonePitchHz = pitchOf(frequency);
  }
  plan_.lastToneEnd = std::max(plan_.lastToneEnd, endFrame);
  if (plan_.tones < ToneGains::kTones)
    plan_.toneStarts[static_cast<std::size_t>(plan_.tones)] = startFrame;
  ++plan_.tones;
}

void Band::cleared() {
  MutexLock lock(mutex_);
  plan_.active = false;
  plan_.open = false;
  ++clears_;
}

void Band::stationsComing(std::vector<OtherStation> stations) {
  MutexLock lock(mutex_);
  comingStations_ = std::move(stations);
}

void Band::sendingComes(int attempt, int rep, double pitchHz, std::int64_t fromFrame) {
  Plan plan;
  plan.active = true;
  plan.open = true;
  plan.seed = sendingSeed(conditions_.seed, attempt, rep);
  plan.from = fromFrame;
  plan.pitchHz = pitchHz > 0 ? pitchOf(pitchHz) : 0;
  std::vector<OtherStation> stations;
  {
    MutexLock lock(mutex_);
    stations.swap(comingStations_);
  }
  // Made here, off the audio thread, which only renders them.
  if (!stations.empty() && conditions_.on)
    plan.voices = std::make_shared<StationVoices>(stations, conditions_, plan.seed, rate_);
  MutexLock lock(mutex_);
  plan.serial = plan_.serial + 1;
  plan_ = plan;
  stationsText_ = plan.voices ? plan.voices->text() : "";
}

void Band::sendingAnswered() {
  MutexLock lock(mutex_);
  plan_.open = false;
}

std::int64_t Band::endOf(const Plan& plan) const {
  if (!plan.active || !conditions_.on) return 0;
  if (conditions_.always) return kNever;
  if (plan.firstTone < 0) return plan.open ? kNever : 0;
  // The other stations end with it: one still sending is cut by its fade.
  return plan.lastToneEnd + tailFrames_;
}

std::int64_t Band::soundEnd() const {
  MutexLock lock(mutex_);
  return endOf(plan_);
}

std::string Band::sendingMet() const {
  const std::string met = metText(lastMet());
  MutexLock lock(mutex_);
  return met == "-" || stationsText_.empty() ? met : met + ',' + stationsText_;
}

Band::Met Band::lastMet() const {
  MutexLock lock(mutex_);
  return published_;
}

ToneGains Band::lastToneGains() const {
  MutexLock lock(mutex_);
  // The rendering may not have seen the last tones queued, or the sending at all yet.
  ToneGains gains = publishedSerial_ == plan_.serial ? publishedTones_ : ToneGains();
  gains.setQueued(plan_.tones);
  return gains;
}

std::string Band::metText(const Met& met) {
  if (!met.any) return "-";
  // Tenths of a dB, never "-0.0".
  const auto tenths = [](double db) {
    const double rounded = std::round(db * 10) / 10;
    return rounded == 0 ? 0.0 : rounded;
  };
  char text[80];
  std::snprintf(text, sizeof text, "g_min=%s,g_mean=%s,crash=%d",
                number(tenths(met.gainMinDb)).c_str(), number(tenths(met.gainMeanDb)).c_str(),
                met.crashes);
  return text;
}

void Band::retune(std::int64_t frame, double pitchHz) {
  ringing_[1] = ringing_[0];
  ringing_[0] = Ringing{filter_, frame + ringFrames_};
  filter_.tune(pitchHz, conditions_.bandwidthHz, rate_);
  // The noise before the filter is set so that the noise after it has the power of the ratio.
  const ImpulseFigures figures = impulseFigures(pitchHz, conditions_.bandwidthHz, rate_);
  whiteSigma_ = std::sqrt(noisePower_ / figures.energy);
  crashUnit_ = std::sqrt(noisePower_) / figures.peak;
}

void Band::scheduleCrash(Source& source, std::int64_t after) const {
  if (crashesPerFrame_ <= 0) {
    source.nextCrash = kNever;
    return;
  }
  const double wait = -std::log(1 - source.crashes.uniform()) / crashesPerFrame_;
  source.nextCrash = after + static_cast<std::int64_t>(wait);
}

void Band::beginPause(std::int64_t frame) {
  soundStart_ = frame;
  double pitch = playing_.pitchHz;
  if (pitch <= 0) pitch = lastPitchHz_ > 0 ? lastPitchHz_ : kFirstPitchHz;
  if (part_ == Part::kSilent) {
    ringing_ = {};
    filter_ = ReceiverFilter{};
  }
  retune(frame, pitch);
  BandRandom seeds(playing_.seed);
  source_.noise = BandRandom(seeds.next());
  source_.crashes = BandRandom(seeds.next());
  scheduleCrash(source_, frame);
  part_ = Part::kPause;
  lastGain_ = 1;
  met_ = Met{};
  metPowerSum_ = 0;
  metFrames_ = 0;
  toneGains_.clear();
  toneAt_ = -1;
}

void Band::beginTones(std::int64_t frame) {
  anchor_ = playing_.firstTone;
  lastPitchHz_ = playing_.tonePitchHz;
  retune(frame, playing_.tonePitchHz);
  // Past the two streams of the pause.
  BandRandom seeds(playing_.seed);
  seeds.next();
  seeds.next();
  source_.noise = BandRandom(seeds.next());
  source_.crashes = BandRandom(seeds.next());
  const std::uint64_t qsbSeed = seeds.next();
  const std::uint64_t flutterSeed = seeds.next();
  const bool flutterDrawn = seeds.uniform() < 1.0 / 3;
  scheduleCrash(source_, anchor_);
  const double updateRate = static_cast<double>(rate_) / static_cast<double>(updateFrames_);
  fading_ = conditions_.qsbHz > 0;
  fluttering_ = conditions_.flutterHz > 0 && flutterDrawn;
  qsbFrom_ = qsbTo_ = flutterFrom_ = flutterTo_ = 1;
  if (fading_) {
    qsb_ = Fader(conditions_.qsbHz, updateRate, qsbSeed);
    qsbFrom_ = fadedGain(std::abs(qsb_.next()), conditions_.qsbDepth);
    qsbTo_ = fadedGain(std::abs(qsb_.next()), conditions_.qsbDepth);
  }
  if (fluttering_) {
    flutter_ = Fader(conditions_.flutterHz, updateRate, flutterSeed);
    flutterFrom_ = fadedGain(std::abs(flutter_.next()), 1);
    flutterTo_ = fadedGain(std::abs(flutter_.next()), 1);
  }
  updateAt_ = anchor_;
  part_ = Part::kTones;
}

double Band::gainAt(std::int64_t frame) {
  if (!fading_ && !fluttering_) return 1;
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
  const std::int64_t in = frame - soundStart_;
  double level = 1;
  if (in < fadeFrames_ && fadesIn_) {
    // From the level the band had when the sending took it over.
    level = fadeFrom_ +
            (1 - fadeFrom_) * 0.5 *
                (1 - std::cos(kPi * static_cast<double>(in) / static_cast<double>(fadeFrames_)));
  }
  const std::int64_t end = endOf(playing_);
  if (end != kNever) {
    const std::int64_t left = end - frame;
    if (left <= 0) return 0;
    if (left < fadeFrames_)
      level = std::min(level, 0.5 * (1 - std::cos(kPi * static_cast<double>(left) /
                                                  static_cast<double>(fadeFrames_))));
  }
  return level;
}

double Band::noiseAt(std::int64_t frame, bool keyDown) {
  double x = whiteSigma_ * source_.noise.gaussian();
  while (frame >= source_.nextCrash) {
    const double peakDb = crashMedianDb_ + kCrashSigmaDb * source_.crashes.gaussian();
    const double sign = source_.crashes.uniform() < 0.5 ? -1 : 1;
    x += sign * crashUnit_ * std::pow(10.0, peakDb / 20);
    ++crashCount_;
    if (keyDown) ++met_.crashes;
    scheduleCrash(source_, frame + 1);
  }
  // The other stations, before the filter as in a receiver; those of a sending taken over fade
  // out.
  if (playing_.voices) x += wantedScale_ * playing_.voices->next(frame - soundStart_);
  if (leaving_) {
    const std::int64_t in = frame - leftAt_;
    if (in >= fadeFrames_) {
      leaving_.reset();
    } else {
      const double fade =
          0.5 * (1 + std::cos(kPi * static_cast<double>(in) / static_cast<double>(fadeFrames_)));
      x += fade * wantedScale_ * leaving_->next(frame - leavingFrom_);
    }
  }
  double y = filter_.step(x);
  for (Ringing& r : ringing_) {
    if (frame < r.until) y += r.filter.step(0);
  }
  return y;
}

void Band::process(std::span<const double> wanted, std::span<std::int16_t> out,
                   std::int64_t firstFrame) {
  if (!conditions_.on) {
    // Off: the plain sound.
    std::transform(wanted.begin(), wanted.end(), out.begin(), quantised);
    return;
  }
  Plan plan;
  unsigned clears = 0;
  {
    MutexLock lock(mutex_);
    plan = plan_;
    clears = clears_;
  }
  if (clears != clearsSeen_) {
    // Dropped: silent at once.
    clearsSeen_ = clears;
    part_ = Part::kSilent;
    leaving_.reset();
  }
  const bool comes = plan.active && plan.serial != playing_.serial;
  if (plan.serial == playing_.serial) playing_ = plan;  // its tones as queued so far
  const std::int64_t beginAt = comes ? std::max(plan.from, firstFrame) : kNever;
  const auto count = static_cast<std::int64_t>(wanted.size());
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t frame = firstFrame + i;
    if (frame == beginAt) {
      // A sending that comes while the band still sounds takes it over without a seam.
      fadeFrom_ = part_ == Part::kSilent ? 0 : envelopeAt(frame);
      fadesIn_ = fadeFrom_ < 1;
      leaving_ = part_ == Part::kSilent ? nullptr : playing_.voices;
      leftAt_ = frame;
      leavingFrom_ = soundStart_;
      playing_ = plan;
      beginPause(frame);
    }
    if (part_ == Part::kPause && playing_.firstTone >= 0 && frame >= playing_.firstTone)
      beginTones(frame);
    const double w = wanted[static_cast<std::size_t>(i)];
    double value = wantedScale_ * w;
    if (part_ != Part::kSilent && frame >= endOf(playing_)) {
      part_ = Part::kSilent;
      leaving_.reset();
    }
    if (part_ == Part::kSilent) {
      lastGain_ = 1;
    } else {
      const bool keyDown = part_ == Part::kTones && w != 0;
      if (part_ == Part::kTones) {
        const double gain = gainAt(frame);
        lastGain_ = gain;
        value *= gain;
        if (keyDown) {
          const double gainDb = 20 * std::log10(std::max(gain, 1e-9));
          met_.gainMinDb = met_.any ? std::min(met_.gainMinDb, gainDb) : gainDb;
          met_.any = true;
          metPowerSum_ += gain * gain;
          ++metFrames_;
          // A tone's frames (its fall too) run up to the start of the next.
          while (toneAt_ + 1 < std::min(playing_.tones, ToneGains::kTones) &&
                 frame >= playing_.toneStarts[static_cast<std::size_t>(toneAt_ + 1)])
            ++toneAt_;
          toneGains_.add(toneAt_, gain);
        }
      }
      value += envelopeAt(frame) * noiseAt(frame, keyDown);
    }
    const double limited = softLimit(value);
    if (std::abs(limited) >= kFullScale - 0.5) ++clipped_;
    out[static_cast<std::size_t>(i)] = quantised(limited);
  }
  if (metFrames_ > 0)
    met_.gainMeanDb = 10 * std::log10(metPowerSum_ / static_cast<double>(metFrames_));
  MutexLock lock(mutex_);
  published_ = met_;
  publishedTones_ = toneGains_;
  publishedSerial_ = playing_.serial;
}
