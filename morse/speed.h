#pragma once

// The speed model. `dotTicks` is the length of a Morse dot in tone ticks (larger is slower);
// the speed shown to the user is in characters per minute.
inline constexpr float kCpmTicks = 109.2f;

// kCpmTicks / dotTicks in single precision.
inline float cpmFromDot(float dotTicks) { return kCpmTicks / dotTicks; }
