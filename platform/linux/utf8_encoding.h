#pragma once

#include <cstddef>
#include <string>

// The UTF-8 form of a Unicode character, for the terminal's text and the statistics' panels.

// Writes the 1 to 4 bytes of `character` to `out` and returns how many. Touches nothing else,
// so that a signal handler may call it.
std::size_t utf8Bytes(char32_t character, char out[4]);

// Appends the UTF-8 form of `character` to `out`.
void appendUtf8(std::string& out, char32_t character);
