#pragma once

// For tests of shaped tones: the exact step grid, the envelope of a rendered signal and the
// share of its power away from the pitch.

#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "platform/linux/tone_synthesiser.h"
#include "platform/system_clock.h"

inline constexpr std::int16_t kSilenceFrequency = 32767;

// The exact place of a step count on the sample grid, in (fractional) samples.
inline double exactFrame(std::int64_t steps, unsigned rate) {
  return static_cast<double>(steps) * kCyclesPerStep * rate / kCyclesPerSecond;
}

// The level (0 to 1) of tones of `frequency` Hz that start at phase 0 at the frames `starts`:
// for a square wave the size of each sample, for a sine the sample over the ideal carrier
// where that is at least half its peak (NaN elsewhere).
inline std::vector<double> envelopeOf(const std::vector<std::int16_t>& samples,
                                      const std::vector<std::int64_t>& starts, int frequency,
                                      unsigned rate, ToneShape::Waveform waveform) {
  std::vector<double> out(samples.size(), std::numeric_limits<double>::quiet_NaN());
  const double pitch = 1193180.0 / static_cast<double>(1193180 / frequency);
  std::size_t tone = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (waveform == ToneShape::Waveform::kSquare) {
      out[i] = std::abs(samples[i]) / double{ToneSynthesiser::kAmplitude};
      continue;
    }
    while (tone + 1 < starts.size() && starts[tone + 1] <= static_cast<std::int64_t>(i)) ++tone;
    if (starts.empty() || static_cast<std::int64_t>(i) < starts[tone]) continue;
    const double carrier = std::sin(
        2 * M_PI * pitch * static_cast<double>(static_cast<std::int64_t>(i) - starts[tone]) / rate);
    if (samples[i] == 0 && std::abs(carrier) >= 0.5) {
      out[i] = 0;
    } else if (std::abs(carrier) >= 0.5) {
      out[i] = samples[i] / (ToneSynthesiser::kSineAmplitude * carrier);
    }
  }
  return out;
}

struct Crossing {
  double frame;  // where the envelope passes one half, interpolated between frames
  bool rising;
};

// Where an envelope (from envelopeOf) passes one half, rising or falling.
inline std::vector<Crossing> halfCrossings(const std::vector<double>& envelope) {
  std::vector<Crossing> out;
  std::optional<std::size_t> last;  // the last frame where the envelope is known
  for (std::size_t i = 0; i < envelope.size(); ++i) {
    if (std::isnan(envelope[i])) continue;
    if (last) {
      const double a = envelope[*last] - 0.5;
      const double b = envelope[i] - 0.5;
      if ((a < 0) != (b < 0)) {
        const double at = static_cast<double>(*last) + a / (a - b) * static_cast<double>(i - *last);
        out.push_back({at, b >= 0});
      }
    }
    last = i;
  }
  return out;
}

// The power of `samples` farther than `halfWidth` Hz from `pitch`, in dB of the whole.
inline double powerOutsideBandDb(const std::vector<std::int16_t>& samples, unsigned rate,
                                 double pitch, double halfWidth) {
  std::size_t n = 1;
  while (n < samples.size()) n *= 2;
  std::vector<std::complex<double>> x(n);
  for (std::size_t i = 0; i < samples.size(); ++i) x[i] = samples[i];
  // Iterative radix-2 FFT.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> step = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> w = 1;
      for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
        const std::complex<double> a = x[i + k];
        const std::complex<double> b = x[i + k + len / 2] * w;
        x[i + k] = a + b;
        x[i + k + len / 2] = a - b;
      }
    }
  }
  double inside = 0;
  double all = 0;
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const double power = std::norm(x[k]);
    const double hz = static_cast<double>(k) * rate / static_cast<double>(n);
    all += power;
    if (std::abs(hz - pitch) <= halfWidth) inside += power;
  }
  return 10 * std::log10((all - inside) / all);
}
