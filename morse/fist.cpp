#include "morse/fist.h"

#include <algorithm>
#include <cmath>

namespace {

// splitmix64's finaliser: every bit of the input reaches every bit of the output.
std::uint64_t mixed(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9u;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBu;
  x ^= x >> 31;
  return x;
}

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15u;

// splitmix64: a small generator of the fist's own, plenty for a few dozen numbers a sending.
class FistRandom {
 public:
  explicit FistRandom(std::uint64_t seed) : state_(seed) {}
  double uniform() {
    state_ += kGolden;
    return static_cast<double>(mixed(state_) >> 11) * 0x1.0p-53;
  }
  double between(double low, double high) { return low + (high - low) * uniform(); }
  // Standard normal by Box and Muller, one value a draw so that the draws stay in step with
  // the sounds.
  double gaussian() {
    const double u = 1 - uniform();  // in (0, 1]
    return std::sqrt(-2 * std::log(u)) * std::cos(2 * 3.14159265358979323846 * uniform());
  }

 private:
  std::uint64_t state_;
};

constexpr double kRatioLow = 2.6, kRatioHigh = 3.6;
constexpr double kLetterGapLow = 0.8, kLetterGapHigh = 1.6;
constexpr double kDriftPerCharacter = 0.01, kDriftInAll = 0.06;
// Beyond three sigmas a hand does not stray: a 15 % jitter keeps a dot between 0.64 and 1.57
// of its length, so that a dot never comes near a dash.
constexpr double kJitterLimit = 3;
constexpr double kBugJitter = 0.10;

}  // namespace

double FistStyle::jitter() const {
  if (bug) return kBugJitter;
  return 0.05 * std::clamp(level, 0, 3);
}

std::string FistStyle::text() const { return bug ? "fist=bug" : "fist=" + std::to_string(level); }

std::optional<FistStyle> fistStyleNamed(std::string_view value) {
  if (value == "bug") return FistStyle{.level = 0, .bug = true};
  if (value.size() == 1 && value[0] >= '0' && value[0] <= '3')
    return FistStyle{.level = value[0] - '0', .bug = false};
  return std::nullopt;
}

std::uint64_t fistStationSeed(std::uint64_t sessionSeed, int attempt) {
  // "fist" in the top bytes keeps these apart from the band's seeds of the same session.
  return mixed(mixed(sessionSeed ^ 0x6669737400000000u) +
               kGolden * static_cast<std::uint32_t>(attempt));
}

std::uint64_t fistSendingSeed(std::uint64_t sessionSeed, int attempt, int rep) {
  return mixed(fistStationSeed(sessionSeed, attempt) + kGolden * static_cast<std::uint32_t>(rep));
}

FistSending fistSending(const std::vector<std::string_view>& patterns, const MachineSteps& machine,
                        const FistStyle& style, std::uint64_t stationSeed,
                        std::uint64_t sendingSeed) {
  FistSending sending;
  FistRandom station(stationSeed);
  sending.ratio = station.between(kRatioLow, kRatioHigh);
  sending.letterGap = station.between(kLetterGapLow, kLetterGapHigh);
  FistRandom random(sendingSeed);
  const double sigma = style.jitter();

  // The lengths before scaling, with and without the jitter, and the part of the sending
  // each belongs to (under Farnsworth: 0 the characters, 1 the gaps between them).
  struct Planned {
    FistSound sound;
    double jittered = 0;
    std::uint16_t machine = 0;
    int part = 0;
    bool machineEven = false;  // a bug's dot
  };
  std::vector<Planned> planned;
  double machineTime[2] = {0, 0};
  double jitteredTime[2] = {0, 0};
  double speed = 1;
  for (std::size_t c = 0; c < patterns.size(); ++c) {
    if (c > 0)
      speed = std::clamp(speed * (1 + random.between(-kDriftPerCharacter, kDriftPerCharacter)),
                         1 - kDriftInAll, 1 + kDriftInAll);
    // Walked at least once, as the machine walks it: an empty pattern is silence only.
    const std::string_view pattern = patterns[c].empty() ? std::string_view("n") : patterns[c];
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      const bool last = i + 1 == pattern.size();
      using Kind = FistSound::Kind;
      const auto add = [&](Kind kind, std::uint16_t machineSteps, double even, bool machineEven) {
        Planned p;
        p.sound.kind = kind;
        p.machine = machineSteps;
        p.part = machine.farnsworth && kind == Kind::kLetterGap ? 1 : 0;
        p.machineEven = machineEven;
        p.sound.even = machineEven ? even : even / speed;
        double jitter = 1;
        if (!machineEven && machineSteps > 0) {
          const double z = std::clamp(random.gaussian(), -kJitterLimit, kJitterLimit);
          jitter = std::exp(sigma * z - sigma * sigma / 2);  // a mean of 1
        }
        p.jittered = p.sound.even * jitter;
        machineTime[p.part] += machineSteps;
        jitteredTime[p.part] += p.jittered;
        planned.push_back(p);
      };
      if (pattern[i] == '.') add(Kind::kDot, machine.dot, machine.dot, style.bug);
      if (pattern[i] == '-')
        add(Kind::kDash, machine.dash, sending.ratio / 3 * machine.dash, false);
      if (!last) {
        add(Kind::kElementGap, machine.dot, machine.dot, false);
      } else {
        const double factor = machine.farnsworth ? 1 : sending.letterGap;
        add(Kind::kLetterGap, machine.letterGap, factor * machine.letterGap, false);
      }
    }
  }

  // Scaled to the machine's time, each part on its own, and rounded to whole steps with the
  // rounding carried on, so that each part's steps add up to its time. A bug's dots are
  // rounded alike, each on its own, and what they leave goes to the sounds after them.
  double carry[2] = {0, 0};
  for (Planned& p : planned) {
    const double scale = jitteredTime[p.part] > 0 ? machineTime[p.part] / jitteredTime[p.part] : 0;
    const double exact = p.jittered * scale;
    p.sound.even *= scale;
    double steps = std::nearbyint(exact + (p.machineEven ? 0 : carry[p.part]));
    if (p.machine > 0) steps = std::clamp(steps, 1.0, 65535.0);
    if (p.machine == 0) steps = 0;
    carry[p.part] += exact - steps;
    p.sound.steps = static_cast<std::uint16_t>(steps);
    sending.sounds.push_back(p.sound);
  }
  return sending;
}
