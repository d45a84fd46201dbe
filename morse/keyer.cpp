#include "morse/keyer.h"

#include "platform/run_error.h"

void Keyer::sendCallsign(std::string_view callsign, std::int16_t attemptTone, float dotTicks) {
  if (callsign.empty()) throw RunError(5);
  // The dash is a single-precision product, as every duration handed to the tone output.
  const float dashTicks = dotTicks * 3.0f;
  const float characterGapTicks = dotTicks * 2.0f;
  for (char c : callsign) {
    std::string_view pattern = table_.patternFor(c);
    // The pattern is walked at least once: a character with no entry in the table (empty
    // pattern) is sent like the placeholder, as silence only.
    std::size_t index = 0;
    do {
      char element = index < pattern.size() ? pattern[index] : '\0';
      if (element == '.') {
        tones_.tone(attemptTone, dotTicks);
      } else if (element == '-') {
        tones_.tone(attemptTone, dashTicks);
      }
      tones_.silence(dotTicks);
      ++index;
    } while (index < pattern.size());
    tones_.silence(characterGapTicks);
  }
}

void Keyer::milestoneSignal() {
  tones_.tone(1000, 2.0f);
  tones_.tone(2000, 2.0f);
  tones_.tone(1000, 2.0f);
}
