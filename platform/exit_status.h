#pragma once

// The program's end, with its exit status. Thrown by the endings once they have closed files
// and silenced the sound; main (or a test) catches it after the stack has unwound, so that
// every owner of a terminal, device or file releases it on the way out.
struct ProgramExit {
  int status;
};

// Exit statuses of the trainer.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;

[[noreturn]] inline void exitProgram(int status) { throw ProgramExit{status}; }
