#include "platform/linux/utf8_assembler.h"

std::optional<char32_t> Utf8Assembler::feed(std::uint8_t byte) {
  if (needed_ > 0) {
    if (byte >= low_ && byte <= high_) {
      code_ = (code_ << 6) | (byte & 0x3F);
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ == 0) return code_;
      return std::nullopt;
    }
    needed_ = 0;  // the character was cut short: dropped, and this byte starts afresh
  }
  low_ = 0x80;
  high_ = 0xBF;
  if (byte < 0x80) return byte;
  if (byte >= 0xC2 && byte <= 0xDF) {
    code_ = byte & 0x1F;
    needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    code_ = byte & 0x0F;
    needed_ = 2;
    if (byte == 0xE0) low_ = 0xA0;   // no overlong three-byte form
    if (byte == 0xED) high_ = 0x9F;  // no surrogate
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    code_ = byte & 0x07;
    needed_ = 3;
    if (byte == 0xF0) low_ = 0x90;   // no overlong four-byte form
    if (byte == 0xF4) high_ = 0x8F;  // nothing beyond U+10FFFF
  }
  // Anything else (0x80 to 0xC1, 0xF5 to 0xFF) begins no character: dropped.
  return std::nullopt;
}
