#pragma once

// Test help: callsign file content.

#include <string>

// One 80-byte record holding the same callsign in all five slots, so every draw gives it.
inline std::string recordOf(const std::string& callsign) {
  std::string slot = callsign + std::string(12 - callsign.size(), ' ') + "    ";
  std::string record;
  for (int k = 0; k < 5; ++k) record += slot;
  return record;
}
