#include "text/integer_text.h"

#include <cstdlib>

std::string integerText(std::int16_t value) {
  // In int, where the magnitude of -32768 is whole.
  const int magnitude = std::abs(static_cast<int>(value));
  return (value < 0 ? "-" : " ") + std::to_string(magnitude);
}
