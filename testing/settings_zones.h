#pragma once

// Test help: settings file content.

#include <initializer_list>
#include <string>

// A settings line: each item followed by blanks up to the next 14-column zone.
inline std::string zones(std::initializer_list<const char*> items) {
  std::string line;
  for (const char* item : items) {
    line += item;
    line += ' ';
    line += std::string(14 - line.size() % 14, ' ');
  }
  return line;
}
