#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_system.h"

// The loose reading of the settings file, one item at a time. Blanks before an item are
// skipped; an item runs up to a blank, comma, carriage return or the end of the file; NUL
// bytes are dropped from it; 0x1A counts as the end of the file; a line feed or a tab is
// part of the item. After an item, blanks are skipped and then one comma, or a carriage
// return with the line feed right after it, is consumed.
class SettingsItemReader {
 public:
  explicit SettingsItemReader(File& file) : file_(file) {}
  // The next item's text, possibly empty. Raises RunError(62) when the file ends before
  // another item starts, and the file errors of a failed read.
  std::string next();

 private:
  static constexpr int kEnd = -1;
  int peek();
  void take() { ++position_; }

  File& file_;
  std::array<std::uint8_t, 256> buffer_{};
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
};

// An item as a number: tabs and line feeds ignored; "&H" or "&O" at the start for a
// hexadecimal or octal integer (unsigned, either letter case); otherwise an optional sign,
// digits with an optional "." and fraction, and an optional exponent ("E" or "D" in either
// case, optional sign, digits). Conversion stops at the first character that does not fit;
// an item without digits is 0 and no error.
//
// The tone: rounded to the nearest integer, halves to the even neighbour; outside -32768 to
// 32767 raises RunError(6).
std::int16_t toneFromItem(std::string_view item);
// The other four values: rounded once to the nearest single-precision value; a value beyond
// the single-precision range raises RunError(6), one too small for it reads as 0.
float singleFromItem(std::string_view item);
