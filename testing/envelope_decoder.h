#pragma once

// Test help: reads the Morse of one station out of a sound that holds several, soft edges and
// all (the independent decoder of the test tools needs hard ones). The sound is demodulated at
// the station's pitch (I and Q), each averaged twice over 20 ms, whose response is nil at every
// multiple of 50 Hz and far down between (the nearest other station is 50 Hz away), and the
// envelope cut at half its largest value. The tones and silences are then read against the
// shortest tone: a dash from twice it, a gap between characters from twice and between words
// from five times; a run shorter than 10 ms is taken as part of the one before.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "morse/morse_table.h"

// The envelope of `sound` at `pitchHz`, in the sound's units (a sine of amplitude A reads A).
inline std::vector<double> envelopeAt(const std::vector<double>& sound, double pitchHz,
                                      unsigned rate) {
  const double w = 2 * 3.14159265358979323846 * pitchHz / rate;
  const auto window = static_cast<std::size_t>(rate / 50);
  std::vector<double> i(sound.size()), q(sound.size());
  for (std::size_t n = 0; n < sound.size(); ++n) {
    i[n] = 2 * sound[n] * std::cos(w * static_cast<double>(n));
    q[n] = -2 * sound[n] * std::sin(w * static_cast<double>(n));
  }
  // A moving average centred on each frame, twice.
  const auto average = [window](std::vector<double>& v) {
    std::vector<double> out(v.size());
    double sum = 0;
    for (std::size_t n = 0; n < v.size() + window / 2; ++n) {
      if (n < v.size()) sum += v[n];
      if (n >= window) sum -= v[n - window];
      if (n >= window / 2) out[n - window / 2] = sum / static_cast<double>(window);
    }
    v = out;
  };
  for (auto* v : {&i, &q}) {
    average(*v);
    average(*v);
  }
  std::vector<double> envelope(sound.size());
  for (std::size_t n = 0; n < sound.size(); ++n) envelope[n] = std::hypot(i[n], q[n]);
  return envelope;
}

// The text the station at `pitchHz` sends in `sound`: characters of the Morse table and "?",
// words apart by a blank; "#" for a sign the table does not hold.
inline std::string decodeStation(const std::vector<double>& sound, double pitchHz, unsigned rate) {
  const std::vector<double> envelope = envelopeAt(sound, pitchHz, rate);
  const double peak = *std::max_element(envelope.begin(), envelope.end());
  // The runs of key-down and key-up frames, from the first key-down.
  std::vector<std::pair<bool, std::int64_t>> runs;
  for (double e : envelope) {
    const bool down = e > peak / 2;
    if (runs.empty() && !down) continue;
    if (runs.empty() || runs.back().first != down) runs.emplace_back(down, 0);
    ++runs.back().second;
  }
  // Runs shorter than 10 ms are where the cut wavers about a crossing: joined to their
  // neighbours.
  const std::int64_t shortest = rate / 100;
  std::vector<std::pair<bool, std::int64_t>> joined;
  for (const auto& run : runs) {
    if (!joined.empty() && (run.second < shortest || joined.back().first == run.first)) {
      joined.back().second += run.second;
    } else {
      joined.push_back(run);
    }
  }
  runs = joined;
  std::int64_t dot = INT64_MAX;
  for (const auto& [down, length] : runs)
    if (down) dot = std::min(dot, length);
  MorseTable table;
  table.load();
  const auto character = [&table](const std::string& pattern) -> std::string {
    if (pattern == "..--..") return "?";
    for (int code = 47; code <= 90; ++code)
      if (table.patternFor(static_cast<char>(code)) == pattern)
        return std::string(1, static_cast<char>(code));
    return "#";
  };
  std::string text, pattern;
  for (const auto& [down, length] : runs) {
    if (down) {
      pattern += length > 2 * dot ? '-' : '.';
    } else if (length > 2 * dot) {
      text += character(pattern);
      pattern.clear();
      if (length > 5 * dot) text += ' ';
    }
  }
  if (!pattern.empty()) text += character(pattern);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
