#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A human fist: callsigns keyed the way a hand keys them, not a machine. Every element and gap
// stays a whole number of tone steps; only their counts change:
//   - per station (an attempt's callsign, every repetition alike): a dash/dot ratio drawn
//     from 2.6 to 3.6 and a letter-gap factor from 0.8 to 1.6;
//   - per sending: a speed that drifts by at most 1 % a character and 6 % in all, and a
//     log-normal jitter of every element and gap (sigma 5, 10 or 15 % for levels 1 to 3);
//   - a bug (a semi-automatic key) sends its dots machine-even, with no jitter or drift,
//     and jitters its dashes and gaps by 10 %.
// Each sending is then scaled so that it takes the time the machine would take, to a step,
// so the speed shown, adapted and scored stays the exercise's own.
struct FistStyle {
  int level = 0;  // 0 (off) to 3
  bool bug = false;

  bool on() const { return level > 0 || bug; }
  // The sigma of the log-normal jitter.
  double jitter() const;
  // As the history names it: «fist=2», «fist=bug».
  std::string text() const;
};

// The style a command-line value names: «0» to «3» or «bug»; nothing for any other.
std::optional<FistStyle> fistStyleNamed(std::string_view value);

// The lengths the machine gives a sending, in tone steps.
struct MachineSteps {
  std::uint16_t dot = 0;        // also every silence inside a character
  std::uint16_t dash = 0;       // the keyer's dash
  std::uint16_t letterGap = 0;  // the silence after a character, its last element's included
  // Under Farnsworth spacing the characters keep the speed they were given and the gaps keep
  // their stretched length, each part scaled to its own time: the letter-gap factor, which
  // would trade time between them, does not act.
  bool farnsworth = false;
};

// One sound of a fisted sending.
struct FistSound {
  enum class Kind { kDot, kDash, kElementGap, kLetterGap };
  Kind kind = Kind::kDot;
  std::uint16_t steps = 0;  // at least 1 where the machine's length is
  double even = 0;          // the length it would have had without the jitter, in steps

  bool tone() const { return kind == Kind::kDot || kind == Kind::kDash; }
};

// A sending as the fist keys it.
struct FistSending {
  double ratio = 0;      // the dash/dot ratio drawn
  double letterGap = 0;  // the letter-gap factor drawn
  std::vector<FistSound> sounds;
};

// The seeds of a station's fist (from the session's seed and the attempt) and of one of its
// sendings (the repetition too): the same session seed repeats the whole session. The fist's
// own numbers, apart from the band's and from the callsign draw.
std::uint64_t fistStationSeed(std::uint64_t sessionSeed, int attempt);
std::uint64_t fistSendingSeed(std::uint64_t sessionSeed, int attempt, int rep);

// A sending to be keyed by a fist: its style and seeds.
struct FistKeying {
  FistStyle style;
  std::uint64_t stationSeed = 0;
  std::uint64_t sendingSeed = 0;
};

// The sounds of the characters whose patterns are `patterns` ("." dot, "-" dash, any other
// character silence only), keyed by `style` with the station's and the sending's seeds:
// per character its elements, each tone followed by a silence, the last silence being the
// letter gap. The steps add up to the machine's length of the sending (within a step for
// each sound that a length below a step would otherwise drop).
FistSending fistSending(const std::vector<std::string_view>& patterns, const MachineSteps& machine,
                        const FistStyle& style, std::uint64_t stationSeed,
                        std::uint64_t sendingSeed);
