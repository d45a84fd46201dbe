/*
 * Keeps one list of signals and applies it to the process's handlers and to thread masks.
 * Installing saves each old action under its signal number, and restoring puts them back once per
 * install. Faults get the handler but stay out of the masks.
 */
#include "platform/linux/terminating_signals.h"

#include <pthread.h>

#include <vector>

namespace {

constexpr int kFixedSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                 SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGALRM, SIGTERM, SIGSTKFLT,
                                 SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSYS};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT};

// Built on the first call and then shared; the span from terminatingSignals points into this
// vector.
const std::vector<int>& signalList() {
  static const std::vector<int> list = [] {
    std::vector<int> all(std::begin(kFixedSignals), std::end(kFixedSignals));
    // SIGRTMIN is a function call in glibc: the library keeps the first few for itself.
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) all.push_back(s);
    return all;
  }();
  return list;
}

struct sigaction previousActions[NSIG];
bool installed = false;

// Faults are left out because Linux kills the process when an instruction raises a blocked
// SIGSEGV, without running the handler.
sigset_t outsideSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : signalList())
    if (!isFaultSignal(s)) sigaddset(&set, s);
  return set;
}

}  // namespace

std::span<const int> terminatingSignals() { return signalList(); }

bool isFaultSignal(int signal) {
  for (int s : kFaultSignals)
    if (s == signal) return true;
  return false;
}

void ignoreWriteSignals() {
  struct sigaction ignore {};
  sigemptyset(&ignore.sa_mask);
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

// A second install with no restore between would save `handler` itself as the previous action.
void installTerminatingSignals(void (*handler)(int)) {
  signalList();  // built before any handler can need it
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);  // no second way out while the first gives the terminal back
  for (int s : signalList()) {
    action.sa_flags = isFaultSignal(s) ? SA_RESETHAND | SA_NODEFER : 0;
    sigaction(s, &action, &previousActions[s]);
  }
  installed = true;
}

void restoreTerminatingSignals() {
  if (!installed) return;
  installed = false;
  for (int s : signalList()) sigaction(s, &previousActions[s], nullptr);
}

HeldSignals::HeldSignals() {
  sigset_t held = outsideSignals();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

// Puts back the saved mask rather than unblocking, so an inner HeldSignals ends without releasing
// what an outer one holds.
HeldSignals::~HeldSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

void leaveSignalsToTheMainThread() {
  sigset_t held = outsideSignals();
  pthread_sigmask(SIG_BLOCK, &held, nullptr);
}
