/*
 * Averages power per character by walking the tones in sending order with one index that runs on
 * across characters.
 */
#include "platform/linux/tone_gains.h"

#include <algorithm>
#include <cmath>
#include <numeric>

std::vector<std::optional<double>> ToneGains::characterGainsDb(
    std::span<const int> tonesEach) const {
  const int total = std::accumulate(tonesEach.begin(), tonesEach.end(), 0);
  if (total != queued_ || total > kTones) return {};
  std::vector<std::optional<double>> gains;
  gains.reserve(tonesEach.size());
  std::size_t tone = 0;
  for (const int count : tonesEach) {
    double power = 0;
    std::int64_t frames = 0;
    for (int k = 0; k < count; ++k, ++tone) {
      power += power_[tone];
      frames += frames_[tone];
    }
    // Frames weigh the mean: 100 at gain 1 and 300 at 0.5 give 175/400, about -3.6 dB. The floor
    // turns a zero sum into -180 dB.
    if (frames == 0)
      gains.emplace_back();
    else
      gains.emplace_back(10 * std::log10(std::max(power / static_cast<double>(frames), 1e-18)));
  }
  return gains;
}
