#include "morse/keying_steps.h"

#include <algorithm>

#include "morse/tone_output.h"

namespace {

// The one sign of the stations' texts that callsigns never hold.
constexpr std::string_view kQuestionMark = "..--..";

}  // namespace

std::vector<std::uint16_t> keyingSteps(const MorseTable& table, std::string_view text,
                                       float dotTicks) {
  const std::uint16_t dot = toneStepsFor(dotTicks);
  const std::uint16_t dash = toneStepsFor(dotTicks * 3.0f);
  const std::uint16_t characterGap = toneStepsFor(dotTicks * 2.0f);
  const std::uint16_t wordGap = toneStepsFor(dotTicks * 4.0f);
  std::vector<std::uint16_t> steps;
  // The silence owed before the next tone, once there has been one.
  unsigned silence = 0;
  for (char c : text) {
    if (c == ' ') {
      if (!steps.empty()) silence += wordGap;
      continue;
    }
    const std::string_view pattern = c == '?' ? kQuestionMark : table.patternFor(c);
    bool keyed = false;
    for (char element : pattern) {
      if (element != '.' && element != '-') continue;
      if (!steps.empty()) steps.push_back(static_cast<std::uint16_t>(std::min(silence, 65535u)));
      steps.push_back(element == '.' ? dot : dash);
      silence = dot;
      keyed = true;
    }
    if (keyed) silence += characterGap;
  }
  return steps;
}
