#pragma once

// Test help: the converter run in-process, its status and what it said on its message stream.

#include <sstream>
#include <string>
#include <vector>

#include "tools/mkped/mkped_run.h"

struct Converted {
  int status;
  std::string messages;
};

inline Converted convert(const std::vector<std::string>& args) {
  std::ostringstream text, messages;
  int status = runMkped(args, {text, messages, -1, -1});
  return {status, messages.str()};
}
