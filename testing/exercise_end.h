#pragma once

#include <gtest/gtest.h>

#include "exercise/exercise.h"
#include "platform/exit_status.h"

// Runs a whole exercise and returns the status it ended the program with; an exercise that
// returns instead of ending the program fails the test.
inline int statusAtTheEnd(Exercise& exercise) {
  try {
    exercise.run();
  } catch (const ProgramExit& end) {
    return end.status;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}
