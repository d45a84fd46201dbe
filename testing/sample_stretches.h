#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

// For tests of rendered sound: a run of equal-looking samples, sound (non-zero) or silence
// (zero), and a signal cut into such runs.
struct Stretch {
  bool sound;
  std::int64_t length;
  friend bool operator==(const Stretch&, const Stretch&) = default;
  friend void PrintTo(const Stretch& s, std::ostream* os) {
    *os << (s.sound ? "tone " : "silence ") << s.length;
  }
};

inline std::vector<Stretch> stretchesOf(const std::vector<std::int16_t>& samples) {
  std::vector<Stretch> out;
  for (std::int16_t s : samples) {
    bool sound = s != 0;
    if (out.empty() || out.back().sound != sound) out.push_back({sound, 0});
    ++out.back().length;
  }
  return out;
}
