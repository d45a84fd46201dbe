#pragma once

// Farnsworth spacing: characters sent at a faster speed, with longer gaps between them, so
// that a learner hears each character's sound whole while the overall speed stays that of
// the exercise.

struct FarnsworthTiming {
  // The dot of the characters themselves (also each silence inside a character).
  float elementTicks;
  // The silence added after each character's last element silence.
  float characterGapTicks;
};

// For the exercise's dotTicks d and the character speed F (characters per minute; 0 for
// none): c = min(d, kCpmTicks / F) and u = (50 d - 31 c) / 19, the standard formula in ticks
// (PARIS: 31 units inside its characters, 19 in its gaps). Elements and their silences last
// c; a character ends with 3u - c of silence more, 3u in all. When c is d (no F, or F no
// faster than d) it is exactly d and d x 2, the timing without the option.
FarnsworthTiming farnsworthTiming(float dotTicks, float characterCpm);
