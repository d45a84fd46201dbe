/*
 * Encodes a code point as 1 to 4 UTF-8 bytes, the lead byte carrying the high bits and each later
 * byte six more.
 */
#include "platform/linux/utf8_encoding.h"

std::size_t utf8Bytes(char32_t c, char out[4]) {
  auto put = [](unsigned value) { return static_cast<char>(value); };
  if (c < 0x80) {
    out[0] = put(c);
    return 1;
  }
  if (c < 0x800) {
    // In hexadecimal, U+00E0 gives C0 | 3 = C3 and 80 | 20 = A0.
    out[0] = put(0xC0 | (c >> 6));
    out[1] = put(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = put(0xE0 | (c >> 12));
    out[1] = put(0x80 | ((c >> 6) & 0x3F));
    out[2] = put(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = put(0xF0 | (c >> 18));
  out[1] = put(0x80 | ((c >> 12) & 0x3F));
  out[2] = put(0x80 | ((c >> 6) & 0x3F));
  out[3] = put(0x80 | (c & 0x3F));
  return 4;
}

void appendUtf8(std::string& out, char32_t c) {
  char bytes[4];
  out.append(bytes, utf8Bytes(c, bytes));
}
