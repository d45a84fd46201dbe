#pragma once

#include <array>
#include <complex>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

// What the band does to the callsigns: noise at a signal-to-noise ratio through a receiver
// filter, fading of the wanted signal (QSB, and flutter on some callsigns) and static
// crashes (QRN). Off unless `on`; then the trainer sounds as it always has.
struct BandConditions {
  bool on = false;
  int level = 0;             // --band, 0 to 5; the other fields hold what it sets
  double snrDb = 10;         // key-down power of the wanted sine over the filtered noise
  double bandwidthHz = 500;  // of the receiver filter at -3 dB
  double qsbHz = 0;          // fading spread (2 sigma); 0: no fading
  double qsbDepth = 1;       // 0 to 1
  double flutterHz = 0;      // spread of the flutter on a third of the callsigns; 0: none
  int qrn = 0;               // crash level, 0 to 3
  std::uint64_t seed = 0;
  bool always = false;  // the band sounds while the user types too
};

// The conditions of a band level (1 quiet to 5 poor); level 0 is off.
BandConditions bandLevel(int level);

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
// set, centred on the pitch of the callsign. Only its coefficients change between callsigns;
// its state goes on.
class ReceiverFilter {
 public:
  void tune(double centreHz, double bandwidthHz, unsigned sampleRate);
  double step(double x) { return second_.step(first_.step(x)); }
  // Silences what rings in it.
  void reset();
  // The response of the tuned filter at `hz`, in dB.
  double responseDb(double hz, unsigned sampleRate) const;

 private:
  Biquad first_, second_;
};

// The energy and the largest magnitude of the impulse response of a filter tuned as given
// (its state untouched), for the noise level and the size of the crashes.
struct ImpulseFigures {
  double energy = 0;  // sum of h^2: the noise bandwidth is energy x sample rate / 2
  double peak = 0;
};
ImpulseFigures impulseFigures(double centreHz, double bandwidthHz, unsigned sampleRate);

// A Rayleigh fader: complex white Gaussian values at `updateRate` through four one-pole
// low-passes, normalised to E|h|^2 = 1, interpolated linearly in between. Its Doppler
// spectrum has a 2-sigma spread of 0.894 of the poles' frequency.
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

// The band in a render: mixes one sending at a time into the frames of a synthesiser in
// place, out = s (g wanted + noise + crashes), quantised once and soft-limited above 0.7 of
// full scale. s is one scale for the session that holds signal and noise at about -18 dBFS.
// Frames are the synthesiser's own numbers; the caller tells where each sending's tones lie
// as it queues them. The noise of a sending sounds from `leadFrames()` before its first tone
// to half a second after its last, with 20 ms fades (for ever with `always`); the wanted
// signal is scaled but never filtered.
class Band {
 public:
  // What a sending met during its key-down frames.
  struct Met {
    bool any = false;  // the sending had key-down frames
    double gainMinDb = 0;
    double gainMeanDb = 0;  // of the mean power gain
    int crashes = 0;
  };

  Band(const BandConditions& conditions, unsigned sampleRate);

  // What a sending met as a record shows it: «g_min=-14.2,g_mean=-1.1,crash=2»; "-" when
  // it had no key-down frames.
  static std::string metText(const Met& met);

  // A sending of the attempt's `rep`th repetition begins; its first tone queued next.
  void sendingStarts(int attempt, int rep);
  // A tone (`hz` > 0) of the sending was queued over [start, end); the first sets the band's
  // start and its filter (it may be told again once its end is known).
  void toneQueued(std::int64_t start, std::int64_t end, double hz);
  // The sending was answered: tones queued after it (a signal) do not hold its noise on.
  void sendingEnds();
  // Mixes the band into `frames`, the synthesiser's frames from `first` on. Called with
  // frames in order, none skipped.
  void mix(std::span<std::int16_t> frames, std::int64_t first);
  // The frame where the band of the last sending falls silent; the largest frame for ever.
  std::int64_t soundEnd() const;
  // Whether the band sounds anywhere in frames [from, to).
  bool soundsBetween(std::int64_t from, std::int64_t to) const;
  // Falls silent at once, until the next sending.
  void silence();
  // Where the noise of the sending being set up would begin: what a run should lead with.
  std::int64_t leadFrames() const { return leadFrames_; }
  // What the last sending met, once its frames have been mixed.
  Met lastMet() const { return met_; }
  // The frames mixed so far that the soft limit brought to full scale.
  std::int64_t clippedFrames() const { return clipped_; }
  // The crashes mixed so far.
  std::int64_t crashes() const { return crashCount_; }
  // The session's scale of the wanted signal.
  double wantedScale() const { return wantedScale_; }
  // The fading gain of the wanted signal at the last frame mixed.
  double lastGain() const { return lastGain_; }

 private:
  struct Sending {
    std::uint64_t seed = 0;
    std::int64_t start = std::numeric_limits<std::int64_t>::max();  // the noise's first frame
    std::int64_t lastToneEnd = 0;
    bool tuned = false;  // its first tone is known
    double pitchHz = 0;
    bool fadesIn = true;
  };
  // Begins the noise of the pending sending at its first frame.
  void begin(std::int64_t frame);
  double gainAt(std::int64_t frame);
  double envelopeAt(std::int64_t frame) const;

  BandConditions conditions_;
  unsigned rate_;
  double wantedScale_ = 1;
  double noisePower_ = 0;  // of the filtered noise, in sample units squared (after the scale)
  std::int64_t leadFrames_;
  std::int64_t tailFrames_;
  std::int64_t fadeFrames_;
  std::int64_t updateFrames_;  // frames between two values of the faders
  double crashesPerFrame_ = 0;
  double crashMedianDb_ = 0;

  Sending pending_;  // set up, its noise not yet begun
  Sending current_;  // whose noise is sounding (or has been)
  bool havePending_ = false;
  bool haveCurrent_ = false;
  bool sendingOpen_ = false;  // tones queued now belong to the last sending

  BandRandom noise_{0};
  BandRandom crashRandom_{0};
  ReceiverFilter filter_;
  double whiteSigma_ = 0;  // of the noise before the filter
  double crashUnit_ = 0;   // the impulse that rings to a peak of the noise's rms
  std::int64_t nextCrash_ = std::numeric_limits<std::int64_t>::max();

  bool fading_ = false;
  bool fluttering_ = false;
  Fader qsb_{0.1, 750, 0};
  Fader flutter_{10, 750, 0};
  double qsbFrom_ = 1, qsbTo_ = 1;  // |h| at the last two updates
  double flutterFrom_ = 1, flutterTo_ = 1;
  std::int64_t updateAt_ = 0;  // frame of the update qsbTo_ belongs to
  double lastGain_ = 1;

  Met met_;
  double metPowerSum_ = 0;
  std::int64_t metFrames_ = 0;
  std::int64_t clipped_ = 0;
  std::int64_t crashCount_ = 0;
};
