#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/linux/render_stage.h"
#include "platform/linux/thread_annotations.h"
#include "platform/linux/tone_gains.h"
#include "platform/other_station.h"

class StationVoices;

// What the band does to the callsigns: noise at a signal-to-noise ratio through a receiver
// filter, fading of the wanted signal (QSB, and flutter on some callsigns), static crashes
// (QRN), and other stations: interference (QRM) and the callers of a pile-up. Off unless `on`;
// then the trainer sounds as it always has.
struct BandConditions {
  bool on = false;
  int level = 0;             // 0 to 5; the other fields hold what a level sets
  double snrDb = 10;         // key-down power of the wanted sine over the filtered noise
  double bandwidthHz = 500;  // of the receiver filter at -3 dB
  double qsbHz = 0;          // fading spread (2 sigma); 0: no fading
  double qsbDepth = 1;       // 0 to 1
  double flutterHz = 0;      // spread of the flutter on a third of the callsigns; 0: none
  int qrn = 0;               // crash level, 0 to 3
  int qrm = 0;               // interfering stations on each sending, 0 to 3
  int pileup = 0;            // stations calling at once, the sent one among them; 0: none
  std::uint64_t seed = 0;
  bool always = false;  // the band sounds while the user types too
};

// The values each condition may take, both ends included.
struct BandRange {
  double low, high;
  bool holds(double value) const { return value >= low && value <= high; }
};
inline constexpr BandRange kBandLevels{0, 5};
inline constexpr BandRange kBandSnrDb{-10, 30};
inline constexpr BandRange kBandBandwidthHz{100, 2400};
inline constexpr BandRange kBandQsbHz{0.05, 2};
inline constexpr BandRange kBandQsbDepth{0, 1};
inline constexpr BandRange kBandFlutterHz{3, 30};
inline constexpr BandRange kBandQrn{0, 3};
inline constexpr BandRange kBandQrm{0, 3};
inline constexpr BandRange kBandPileup{2, 5};

// The conditions of a band level: 0 off, 1 quiet (+20 dB), 2 normal (+10 dB, fading at 0.2 Hz
// to a depth of 0.7), 3 busy (+6 dB, fading at 0.3 Hz, crashes of level 1, one interfering
// station), 4 contest (+3 dB, 0.5 Hz, crashes 2, two stations), 5 poor (0 dB, 1 Hz, flutter at
// 10 Hz on a third of the callsigns, crashes 3, three stations). The fine values of a level
// may be set over it afterwards.
BandConditions bandLevel(int level);

// The conditions as a record names them: «band=3,snr=6,qsb=0.3,qrn=1,qrm=1,seed=123456789»;
// the level and the values that differ from no fading, no crashes, no other stations, the full
// depth and 500 Hz.
std::string bandConditionsText(const BandConditions& conditions);

// The conversions of the ratio set (in the filter's noise bandwidth) to the ratio in 500 Hz
// and in 2500 Hz, in dB, for a filter of 500 Hz.
inline constexpr double kSnrIn500HzOffsetDb = 0.85;
inline constexpr double kSnrIn2500HzOffsetDb = -6.14;

// xoshiro256**, seeded through splitmix64: the band's own random numbers, never those of
// the callsign draw.
class BandRandom {
 public:
  explicit BandRandom(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in [0, 1).
  double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
  // Standard normal, by the polar method (two values a draw, the second kept).
  double gaussian();

 private:
  std::array<std::uint64_t, 4> s_{};
  double spare_ = 0;
  bool hasSpare_ = false;
};

// The seed of one sending's band: the session's seed, the attempt and the repetition mixed,
// so that a repetition hears new noise and one session seed repeats the whole session.
std::uint64_t sendingSeed(std::uint64_t sessionSeed, int attempt, int rep);

// One RBJ band-pass biquad (0 dB at its centre), direct form I in double precision.
struct Biquad {
  double b0 = 0, b2 = 0, a1 = 0, a2 = 0;  // b1 is 0, a0 normalised to 1
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double step(double x) {
    const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// The receiver filter: two equal band-pass biquads in cascade whose -3 dB width is the one
// set, centred on the pitch of the callsign.
class ReceiverFilter {
 public:
  // Sets the coefficients and silences what rang in it.
  void tune(double centreHz, double bandwidthHz, unsigned sampleRate);
  double step(double x) { return second_.step(first_.step(x)); }

 private:
  Biquad first_, second_;
};

// The energy and the largest magnitude of the impulse response of a filter tuned as given,
// for the noise level and the size of the crashes.
struct ImpulseFigures {
  double energy = 0;  // sum of h^2: the noise bandwidth is energy x sample rate / 2
  double peak = 0;
};
ImpulseFigures impulseFigures(double centreHz, double bandwidthHz, unsigned sampleRate);

// A Rayleigh fader: complex white Gaussian values at `updateRate` through four one-pole
// low-passes, normalised to E|h|^2 = 1. Its Doppler spectrum has a 2-sigma spread of 0.894 of
// the poles' frequency.
class Fader {
 public:
  Fader(double spreadHz, double updateRate, std::uint64_t seed);
  // The next value of h at the update rate.
  std::complex<double> next();

 private:
  BandRandom random_;
  double pole_ = 0;
  double scale_ = 1;
  std::array<std::complex<double>, 4> state_{};
};

// The gain of depth m from a fader: (1 - m) + m|h|, scaled so that E[g^2] = 1.
double fadedGain(double magnitude, double depth);

// The band as the render stage: out = s (g wanted + noise + crashes), mixed in floating point,
// soft-limited above 0.7 of full scale and quantised once. s is one scale for the session that
// holds signal and noise at about -18 dBFS; g is the fading of the sending, 1 outside one; the
// wanted signal is scaled but never filtered.
//
// Each sending's band sounds from the pause before it (sendingComes) to half a second after
// its last tone, with 20 ms fades, or on until the next sending with `always`. Its other
// stations (stationsComing) sound inside it: the fade at its end cuts one still sending, and
// those of a sending still sounding when the next one comes fade out over the same 20 ms.
// Everything of it from its first tone on (noise, crashes, fading, the filter tuned to the
// tone's pitch) is made from the sending's seed and its distance to that tone alone: two
// renders that place the tones alike make the same frames from a tenth of a second after the
// first tone, whatever their pauses were; the other stations are placed from the start of the
// pause (they were on the air before the callsign came). The noise of the pause comes from
// the sending's seed too; where it meets the sending's, what the filter still rings with dies
// away on its own, so the noise goes on without a seam.
//
// The calls that tell it may come from any thread; process() from one thread at a time.
class Band : public RenderStage {
 public:
  // What a sending met during its key-down frames.
  struct Met {
    bool any = false;  // the sending had key-down frames
    double gainMinDb = 0;
    double gainMeanDb = 0;  // of the mean power gain
    int crashes = 0;
  };

  // At 48 kHz unless its owner tells it another rate.
  explicit Band(const BandConditions& conditions, unsigned sampleRate = 48000);

  void process(std::span<const double> wanted, std::span<std::int16_t> out,
               std::int64_t firstFrame) override;
  void queued(std::int64_t startFrame, std::int64_t endFrame, std::int16_t frequency) override;
  void cleared() override;
  void sendingComes(int attempt, int rep, double pitchHz, std::int64_t fromFrame) override;
  // The other stations on the air during the sending told next by sendingComes (none unless
  // told); their fading is drawn from that sending's seed.
  void stationsComing(std::vector<OtherStation> stations);
  void sendingAnswered() override;
  std::int64_t soundEnd() const override;
  void setSampleRate(unsigned sampleRate) override;
  // metText(lastMet()), and the other stations of the sending as StationVoices::text names
  // them.
  std::string sendingMet() const override;

  // What a sending met as a record shows it: «g_min=-14.2,g_mean=-1.1,crash=2»; "-" when
  // it had no key-down frames.
  static std::string metText(const Met& met);
  // What the last sending met, as far as its frames have been made.
  Met lastMet() const;
  // The fading each tone of the last sending told met, as far as its frames have been made,
  // with every tone queued for it counted.
  ToneGains lastToneGains() const;

  // The frames made so far that the soft limit brought to full scale, and the crashes, for
  // the thread that calls process().
  std::int64_t clippedFrames() const { return clipped_; }
  std::int64_t crashes() const { return crashCount_; }
  // The session's scale of the wanted signal.
  double wantedScale() const { return wantedScale_; }
  // The fading gain of the wanted signal at the last frame made.
  double lastGain() const { return lastGain_; }

 private:
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // A sending as told: what the main thread's calls set.
  struct Plan {
    unsigned serial = 0;  // counts the sendings
    bool active = false;  // its band is to sound (or sounds)
    bool open = false;    // tones queued now are its
    std::uint64_t seed = 0;
    std::int64_t from = 0;
    double pitchHz = 0;             // as told, 0 until known
    std::int64_t firstTone = -1;    // start of its first tone
    double tonePitchHz = 0;         // the pitch of that tone
    std::int64_t lastToneEnd = -1;  // end of its last tone
    int tones = 0;                  // its tones queued, with the starts of the first kTones
    std::array<std::int64_t, ToneGains::kTones> toneStarts{};
    // The other stations, null for none.
    std::shared_ptr<StationVoices> voices;
  };
  // Where the noise comes from in one part of a sending (its pause, or from its first tone).
  struct Source {
    BandRandom noise{0};
    BandRandom crashes{0};
    std::int64_t nextCrash = kNever;
  };
  // A filter left to ring out after its part ended.
  struct Ringing {
    ReceiverFilter filter;
    std::int64_t until = -1;
  };

  // The frame at which `plan`'s band ends, kNever while it goes on.
  std::int64_t endOf(const Plan& plan) const;
  // Begins the pause of the sending `plan` at `frame`.
  void beginPause(std::int64_t frame);
  // Begins the part from the first tone at `frame`.
  void beginTones(std::int64_t frame);
  // Leaves the filter as it is to ring out, and tunes a new one from rest.
  void retune(std::int64_t frame, double pitchHz);
  void scheduleCrash(Source& source, std::int64_t after) const;
  double gainAt(std::int64_t frame);
  double envelopeAt(std::int64_t frame) const;
  // The noise, crashes and ringing at `frame`, before the envelope.
  double noiseAt(std::int64_t frame, bool keyDown);

  const BandConditions conditions_;
  unsigned rate_ = 48000;
  double wantedScale_ = 1;
  double noisePower_ = 0;  // of the filtered noise, in sample units squared
  std::int64_t tailFrames_ = 0;
  std::int64_t fadeFrames_ = 0;
  std::int64_t ringFrames_ = 0;
  std::int64_t updateFrames_ = 1;  // frames between two values of the faders
  double crashesPerFrame_ = 0;
  double crashMedianDb_ = 0;

  mutable Mutex mutex_;
  Plan plan_ GUARDED_BY(mutex_);
  std::vector<OtherStation> comingStations_ GUARDED_BY(mutex_);
  std::string stationsText_ GUARDED_BY(mutex_);  // of plan_
  unsigned clears_ GUARDED_BY(mutex_) = 0;
  Met published_ GUARDED_BY(mutex_);
  ToneGains publishedTones_ GUARDED_BY(mutex_);
  unsigned publishedSerial_ GUARDED_BY(mutex_) = 0;  // the sending they are of

  // The rendering's own state, for the thread that calls process().
  Plan playing_;  // the sending whose band is made, as last seen
  unsigned clearsSeen_ = 0;
  enum class Part { kSilent, kPause, kTones } part_ = Part::kSilent;
  std::int64_t soundStart_ = 0;  // where the band of the sending began
  bool fadesIn_ = true;
  double fadeFrom_ = 0;      // the level the band had where the sending took it over
  std::int64_t anchor_ = 0;  // the first tone's start
  double lastPitchHz_ = 0;
  Source source_;
  std::shared_ptr<StationVoices> leaving_;  // the stations of the sending taken over
  std::int64_t leftAt_ = 0;                 // where they began to fade out
  std::int64_t leavingFrom_ = 0;            // where their pause began
  ReceiverFilter filter_;
  std::array<Ringing, 2> ringing_{};
  double whiteSigma_ = 0;  // of the noise before the filter
  double crashUnit_ = 0;   // the impulse that rings to a peak of the noise's rms

  bool fading_ = false;
  bool fluttering_ = false;
  Fader qsb_{0.1, 750, 0};
  Fader flutter_{10, 750, 0};
  double qsbFrom_ = 1, qsbTo_ = 1;  // the gains at the last two updates
  double flutterFrom_ = 1, flutterTo_ = 1;
  std::int64_t updateAt_ = 0;  // frame of the update qsbFrom_ belongs to
  double lastGain_ = 1;

  Met met_;
  double metPowerSum_ = 0;
  std::int64_t metFrames_ = 0;
  ToneGains toneGains_;
  int toneAt_ = -1;  // the tone the key-down frames now belong to
  std::int64_t clipped_ = 0;
  std::int64_t crashCount_ = 0;
};
