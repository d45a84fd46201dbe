#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The fading that each tone of one sending met: the sum of the power gain g^2 of the band's
// fading over the tone's key-down frames, and how many they were. The band fills it as it
// renders; grouped by the tones of each character it gives the fade each character met.
class ToneGains {
 public:
  // Room for the tones of a callsign of 12 characters of up to 5 tones each, and a few more.
  static constexpr int kTones = 64;

  // Forgets every tone, for a new sending.
  void clear() { *this = ToneGains(); }
  // The tones queued for the sending so far (more than kTones are counted, not kept).
  void setQueued(int tones) { queued_ = tones; }
  int queued() const { return queued_; }
  // One key-down frame of tone `tone` (from 0) at the fading gain `gain`.
  void add(int tone, double gain) {
    if (tone < 0 || tone >= kTones) return;
    const auto k = static_cast<std::size_t>(tone);
    power_[k] += gain * gain;
    ++frames_[k];
  }

  // The mean power gain in dB over the key-down frames of each character, in order, for
  // characters of `tonesEach` tones: nothing for a character none of whose frames has been
  // made yet (or that has no tone). Empty when the tones queued are not those of the
  // characters (a dot too short to sound at all, a sending dropped or cut short), so that no
  // figure is put on the wrong character.
  std::vector<std::optional<double>> characterGainsDb(std::span<const int> tonesEach) const;

 private:
  int queued_ = 0;
  std::array<double, kTones> power_{};
  std::array<std::int32_t, kTones> frames_{};
};
