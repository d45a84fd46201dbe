#include "morse/keyer.h"

#include <vector>

#include "morse/farnsworth.h"
#include "platform/run_error.h"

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
      char element = index < pattern.size() ? pattern[index] : '\0';
      if (element == '.') {
        sounds.push_back({attemptTone, elementTicks});
      } else if (element == '-') {
        sounds.push_back({attemptTone, dashTicks});
      }
      sounds.push_back({kSilence, elementTicks});
      ++index;
    } while (index < pattern.size());
    sounds.push_back({kSilence, characterGapTicks});
  }
  tones_.run(sounds);
}

void Keyer::milestoneSignal() {
  const ToneOutput::Sound sounds[] = {{1000, 2.0f}, {2000, 2.0f}, {1000, 2.0f}};
  tones_.run(sounds);
}
