#pragma once

#include <string>
#include <string_view>

// A copy of the text with "a" to "z" turned into "A" to "Z"; every other byte, the code
// page 437 letters such as "à" (0x85) and "è" (0x8A) among them, stays as it is.
std::string toUpperAscii(std::string_view text);
