#pragma once

#include <signal.h>

#include <span>

// The signals that end a program by default, and the one way out the trainer gives them.
//
// Every such signal reaches one handler, which gives the terminal back before the program
// ends with status 128 + the signal's number. SIGPIPE and SIGXFSZ are ignored instead: a
// broken pipe or an oversized file is then a failing write (EPIPE, EFBIG), reported by the
// code that made it, not a silent death.

// Every signal whose default action ends the program (also the real-time ones), except
// SIGPIPE and SIGXFSZ, which the trainer ignores.
std::span<const int> terminatingSignals();

// The signals raised by a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGSYS, SIGABRT): after the way out they take their default action again, so that
// a core dump can still be made.
bool isFaultSignal(int signal);

// Ignores SIGPIPE and SIGXFSZ for the whole process. Called first thing by main.
void ignoreWriteSignals();

// Installs `handler` for every terminating signal, all other signals blocked while it runs,
// keeping the previous actions for restoreTerminatingSignals. Fault signals are reset to
// their default on entry and not blocked, so that the handler can raise them again.
void installTerminatingSignals(void (*handler)(int));
void restoreTerminatingSignals();

// Holds back every terminating signal that comes from outside (not the faults) for the
// calling thread while alive; the held signals arrive when it is destroyed. Used around a
// step that must not be cut in the middle, such as replacing a file.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// Blocks every terminating signal that comes from outside in the calling thread for good,
// so that they reach the main thread. Called first by every thread the program starts.
void leaveSignalsToTheMainThread();
