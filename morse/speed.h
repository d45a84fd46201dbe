#pragma once

// The speed model. `dotTicks` is the length of a Morse dot in clock ticks (18.2 a second;
// larger is slower); the speed shown to the user is in characters per minute.
//
// 109.2 = 6 x 18.2: at c characters per minute a dot lasts 6 / c seconds (a word of 5
// characters is 50 dot lengths), so dotTicks x CPM = 109.2. The speed question divides it
// in double precision, as it reads the typed number; the speed shown, in single.
inline constexpr double kCpmTicksDouble = 109.2;
inline constexpr float kCpmTicks = 109.2f;
static_assert(static_cast<float>(kCpmTicksDouble) == kCpmTicks);

// kCpmTicks / dotTicks in single precision.
inline float cpmFromDot(float dotTicks) { return kCpmTicks / dotTicks; }
