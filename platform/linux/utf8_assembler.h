#pragma once

#include <cstdint>
#include <optional>

// Assembles the bytes typed on a UTF-8 terminal into characters, one byte at a time. A byte
// that cannot begin or continue a character (a Latin-1 byte, a stray continuation byte, an
// overlong form, a surrogate, a code beyond U+10FFFF) is dropped alone: the bytes after it
// are read afresh, so that one bad byte never takes the rest of a burst with it. Pure.
class Utf8Assembler {
 public:
  // The character this byte completes, if any.
  std::optional<char32_t> feed(std::uint8_t byte);
  // Whether a character has begun and waits for more bytes.
  bool pending() const { return needed_ > 0; }

 private:
  char32_t code_ = 0;
  int needed_ = 0;  // continuation bytes still to come
  // The range the next continuation byte must lie in (narrower after some lead bytes, which
  // is how overlong forms, surrogates and codes beyond U+10FFFF are refused).
  std::uint8_t low_ = 0x80;
  std::uint8_t high_ = 0xBF;
};
