// The other stations on the band for each sending: interference (--qrm) and the callers of a
// pile-up (--pileup), drawn with the band's own random numbers and keyed here, where the Morse
// is known, for the band to sound.

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "morse/morse_table.h"
#include "platform/linux/band.h"
#include "platform/other_station.h"

// What the draw of one sending's other stations starts from.
struct StationsAsked {
  int qrm = 0;            // interfering stations
  int pileup = 0;         // stations calling in all, the sent one among them; below 2: none
  std::int16_t tone = 0;  // the pitch of the callsign sent
  float dotTicks = 0;     // its dot
  std::string callsign;   // no other station sends it
};

// The nearest two signals may come, in Hz: closer, two stations cannot be told apart.
inline constexpr int kStationSpacingHz = 50;

// Draws the other stations from `random`, their callsigns from `drawCallsign` (which should
// draw with the same numbers). First the pile-up's pileup - 1 callers, each sending its
// callsign alone, 50 to 200 Hz from the sent pitch, their starts and the sent callsign's
// staggered over 0.6 s in a drawn order; then the qrm interfering stations, 50 to 300 Hz
// away, each starting 1 s before to 1.5 s after the sent callsign with its callsign bare, as
// «CQ CALL CALL», «CALL CALL TEST», or with «QRL?». Every one on either side, never nearer than
// 50 Hz to another signal, at a level of -3 to -15 dB against the sent callsign and a speed
// of 0.8 to 1.25 times its own. The starts are counted from the pause before the sending, which
// lasts kPauseBeforeSendingSeconds when no key cuts it short.
std::vector<OtherStation> drawOtherStations(const StationsAsked& asked, BandRandom& random,
                                            const MorseTable& table,
                                            const std::function<std::string()>& drawCallsign);

// The seed of one sending's other stations, from the band's seed: a stream of its own, so that
// the noise, fading and crashes stay as they are with or without them.
std::uint64_t stationsSeed(std::uint64_t sessionSeed, int attempt, int rep);

// A unit value for the callsign draw from the band's numbers: a multiple of 1/2^24.
float callsignUnit(BandRandom& random);
