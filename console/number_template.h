#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A formatted-number template such as "Velocita=#### CPM": literal text, one field of "#"
// (with "," for thousands separators and "." with decimals) and more literal text.
struct NumberTemplate {
  // The text the template gives for the value: right-aligned, rounded half away from zero
  // on the value's 16 significant digits, "%" in front when the field is too narrow.
  // A template with no field or a field of more than 24 positions raises RunError(5).
  static std::string render(std::string_view numberTemplate, float value);
  static std::string render(std::string_view numberTemplate, std::int16_t value);
  static std::string render(std::string_view numberTemplate, int value) {
    return render(numberTemplate, static_cast<std::int16_t>(value));
  }
};
