/*
 * Both forms of sendCallsign look up each character's pattern, take the element and gap lengths
 * from farnsworthTiming and hand one complete list of sounds to the tone output. The plain form
 * leaves its durations in ticks for run() to check and round; the fist form rounds them to steps
 * first, because fistSending works on steps. tonesPerCharacter reads the same patterns without
 * sending, so its counts match the tones queued.
 */
#include "morse/keyer.h"

#include <algorithm>
#include <vector>

#include "morse/farnsworth.h"
#include "platform/run_error.h"

namespace {

bool isDot(char element) { return element == '.'; }
bool isDash(char element) { return element == '-'; }

}  // namespace

void Keyer::sendCallsign(std::string_view callsign, std::int16_t attemptTone, float dotTicks,
                         float characterCpm) {
  if (callsign.empty()) throw RunError(5);
  const FarnsworthTiming timing = farnsworthTiming(dotTicks, characterCpm);
  const float elementTicks = timing.elementTicks;
  // The dash is a single-precision product, as every duration handed to the tone output.
  const float dashTicks = elementTicks * 3.0f;
  const float characterGapTicks = timing.characterGapTicks;
  std::vector<ToneOutput::Sound> sounds;
  for (char c : callsign) {
    std::string_view pattern = table_.patternFor(c);
    // The pattern is walked at least once: a character with no entry in the table (empty
    // pattern) is sent like the placeholder, as silence only.
    std::size_t index = 0;
    do {
      // The '\0' for an empty pattern is neither dot nor dash, so only the silences are queued: at
      // 1.092 ticks, 36 steps here and 72 after the loop.
      char element = index < pattern.size() ? pattern[index] : '\0';
      if (isDot(element)) {
        sounds.push_back({attemptTone, elementTicks});
      } else if (isDash(element)) {
        sounds.push_back({attemptTone, dashTicks});
      }
      sounds.push_back({kSilence, elementTicks});
      ++index;
    } while (index < pattern.size());
    sounds.push_back({kSilence, characterGapTicks});
  }
  tones_.run(sounds);
}

FistSending Keyer::sendCallsign(std::string_view callsign, std::int16_t attemptTone, float dotTicks,
                                float characterCpm, const FistKeying& fist) {
  if (callsign.empty()) throw RunError(5);
  // The machine's sounds, as the sending above queues them.
  const FarnsworthTiming timing = farnsworthTiming(dotTicks, characterCpm);
  MachineSteps machine;
  machine.dot = ToneOutput::checkedSteps(timing.elementTicks);
  machine.dash = ToneOutput::checkedSteps(timing.elementTicks * 3.0f);
  // The silence after a character's last element and the character gap form one length here: 36 +
  // 72 = 108 steps at 1.092 ticks. The sum is an int and is capped, since two large step counts
  // could exceed 16 bits.
  machine.letterGap = static_cast<std::uint16_t>(
      std::min(machine.dot + ToneOutput::checkedSteps(timing.characterGapTicks), 65535));
  machine.farnsworth = timing.elementTicks != dotTicks;
  std::vector<std::string_view> patterns;
  for (char c : callsign) patterns.push_back(table_.patternFor(c));
  FistSending sending =
      fistSending(patterns, machine, fist.style, fist.stationSeed, fist.sendingSeed);
  std::vector<ToneRequest> sounds;
  sounds.reserve(sending.sounds.size());
  for (const FistSound& sound : sending.sounds)
    sounds.push_back({sound.tone() ? attemptTone : kSilence, sound.steps});
  // Nothing is queued until this call, so a duration refused by checkedSteps above raises before
  // any sound.
  tones_.runSteps(sounds);
  return sending;
}

void Keyer::milestoneSignal() {
  const ToneOutput::Sound sounds[] = {{1000, 2.0f}, {2000, 2.0f}, {1000, 2.0f}};
  tones_.run(sounds);
}

std::vector<int> tonesPerCharacter(const MorseTable& table, std::string_view callsign) {
  std::vector<int> tones;
  tones.reserve(callsign.size());
  for (char c : callsign) {
    const std::string_view pattern = table.patternFor(c);
    // A placeholder or unknown character counts 0 but keeps its place, so index i still belongs to
    // callsign[i]: "K1A" gives 3, 5, 2.
    tones.push_back(static_cast<int>(std::count_if(pattern.begin(), pattern.end(),
                                                   [](char e) { return isDot(e) || isDash(e); })));
  }
  return tones;
}
