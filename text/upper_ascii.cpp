/*
 * Uppercases a copy by byte range, so no locale plays a part.
 */
#include "text/upper_ascii.h"

std::string toUpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}
