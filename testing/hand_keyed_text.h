#pragma once

// Test help: the text that the samples of one hard-keyed sending spell, read the way an ear
// reads a hand: the unit is the sending's own shortest element (a dot, or the silence inside a
// character), and a tone or a silence of two units or more is a dash or a letter gap. Its own
// table, so that it reads what was sent and not what the trainer's table says.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "testing/sample_stretches.h"

inline std::string handKeyedText(const std::vector<std::int16_t>& samples) {
  static const std::map<std::string, char> kCharacters = {
      {".-", 'A'},    {"-...", 'B'},  {"-.-.", 'C'},  {"-..", 'D'},   {".", 'E'},
      {"..-.", 'F'},  {"--.", 'G'},   {"....", 'H'},  {"..", 'I'},    {".---", 'J'},
      {"-.-", 'K'},   {".-..", 'L'},  {"--", 'M'},    {"-.", 'N'},    {"---", 'O'},
      {".--.", 'P'},  {"--.-", 'Q'},  {".-.", 'R'},   {"...", 'S'},   {"-", 'T'},
      {"..-", 'U'},   {"...-", 'V'},  {".--", 'W'},   {"-..-", 'X'},  {"-.--", 'Y'},
      {"--..", 'Z'},  {"-----", '0'}, {".----", '1'}, {"..---", '2'}, {"...--", '3'},
      {"....-", '4'}, {".....", '5'}, {"-....", '6'}, {"--...", '7'}, {"---..", '8'},
      {"----.", '9'}, {"-..-.", '/'}};
  std::vector<Stretch> stretches = stretchesOf(samples);
  // Only what lies between the first tone and the last counts.
  while (!stretches.empty() && !stretches.back().sound) stretches.pop_back();
  if (!stretches.empty() && !stretches.front().sound) stretches.erase(stretches.begin());
  if (stretches.empty()) return "";
  std::int64_t shortest = stretches.front().length;
  for (const Stretch& s : stretches) shortest = std::min(shortest, s.length);
  // The unit: the mean of the elements near the shortest one.
  double sum = 0;
  int count = 0;
  for (const Stretch& s : stretches)
    if (s.length * 2 < shortest * 3) sum += static_cast<double>(s.length), ++count;
  const double unit = sum / count;
  std::string text, pattern;
  const auto endLetter = [&] {
    const auto found = kCharacters.find(pattern);
    text += found == kCharacters.end() ? '?' : found->second;
    pattern.clear();
  };
  for (const Stretch& s : stretches) {
    const bool long_ = static_cast<double>(s.length) >= 2 * unit;
    if (s.sound) {
      pattern += long_ ? '-' : '.';
    } else if (long_) {
      endLetter();
    }
  }
  endLetter();
  return text;
}
