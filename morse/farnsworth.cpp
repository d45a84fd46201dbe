#include "morse/farnsworth.h"

#include "morse/speed.h"

FarnsworthTiming farnsworthTiming(float dotTicks, float characterCpm) {
  const float characterDot = characterCpm > 0 ? kCpmTicks / characterCpm : dotTicks;
  // Not faster than the exercise: the spacing is the plain one, bit for bit.
  if (!(characterDot < dotTicks)) return {dotTicks, dotTicks * 2.0f};
  const double d = dotTicks;
  const double c = characterDot;
  const double u = (50 * d - 31 * c) / 19;
  return {characterDot, static_cast<float>(3 * u - c)};
}
