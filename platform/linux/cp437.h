#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Code page 437, the character set of the trainer's texts, against Unicode.

// The Unicode character that shows the byte on screen. The control bytes 1 to 31 and 127
// show as their PC glyphs (1 is U+263A, 127 is U+2302); byte 0 shows as a blank.
char32_t unicodeFromCp437(std::uint8_t byte);

// The byte of a typed Unicode character: ASCII (control codes included) as itself, any
// other character that code page 437 holds as its byte (U+00E0 "à" is 0x85, U+263A is 1),
// nothing for a character code page 437 lacks.
std::optional<std::uint8_t> cp437FromUnicode(char32_t character);
