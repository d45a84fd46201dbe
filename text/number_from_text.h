#pragma once

#include <string_view>

// Reads a number from typed or command-line text: blanks, tabs and line feeds at the start
// are skipped; "&H" / "&O" (or "&" and digits) give a hexadecimal / octal whole number;
// otherwise an optional sign, digits with at most one point, and an optional exponent of
// "E" or "D" (either case) with an optional sign. Blanks and tabs inside the number are
// ignored; reading stops at the first character that cannot continue it; no digits gives 0.
// A number beyond double precision raises RunError(6). A "%" right after a number that is
// not a whole number in the signed 16-bit range, or a "&" after one not in the signed
// 32-bit range, raises RunError(13).
double numberFromText(std::string_view text);
