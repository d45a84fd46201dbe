#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "morse/fist.h"
#include "morse/morse_table.h"
#include "morse/tone_output.h"

// Turns callsigns into Morse on the tone output. Keeps no state between sends.
class Keyer {
 public:
  Keyer(const MorseTable& table, ToneOutput& tones) : table_(table), tones_(tones) {}

  // Sends the callsign at `attemptTone` Hz: per element a tone of dotTicks (dot) or
  // dotTicks x 3 (dash) and a silence of dotTicks, per character a further silence of
  // dotTicks x 2. Returns when the last sound is queued, while the closing silences play.
  // An empty callsign raises RunError(5) before anything sounds.
  //
  // With a `characterCpm` (Farnsworth spacing) slower than dotTicks, the characters are sent
  // at that speed and only the gaps between them are stretched, so that the whole still
  // takes the time of dotTicks: see FarnsworthTiming.
  void sendCallsign(std::string_view callsign, std::int16_t attemptTone, float dotTicks,
                    float characterCpm = 0);
  // The same callsign keyed by a human fist (see fist.h): the machine's lengths at this
  // speed and spacing as the fist varies them, sound by sound. Returns what the fist drew
  // and keyed. Raises as the machine's sending does (RunError(5) for an empty callsign or a
  // duration the tone output refuses), before anything sounds where the speed is at fault.
  FistSending sendCallsign(std::string_view callsign, std::int16_t attemptTone, float dotTicks,
                           float characterCpm, const FistKeying& fist);
  // The signal after every 50th attempt: 1000, 2000 and 1000 Hz for 2 ticks each.
  void milestoneSignal();

 private:
  const MorseTable& table_;
  ToneOutput& tones_;
};

// The tones Keyer::sendCallsign queues for each character of `callsign` (a dot or a dash
// each; none for a character sent as silence), as long as each is long enough to sound.
std::vector<int> tonesPerCharacter(const MorseTable& table, std::string_view callsign);
