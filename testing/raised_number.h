#pragma once

#include <functional>

#include "platform/run_error.h"

// For tests: the number of the RunError that `step` raised, 0 when it raised none.
inline int raisedNumber(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunError& error) {
    return error.number();
  }
  return 0;
}
