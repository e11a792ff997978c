// The signals that end the process from outside while a run goes on: every
// signal whose default action ends the process, except the faults (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT: the crash report's), SIGPIPE (which the run
// ignores), and SIGKILL and SIGSTOP (which no handler sees). The crash handler
// erases the progress display on each before the signal takes its default
// action; the display's drawing thread blocks them all, so that their handler
// runs on the thread that runs the checks.
#pragma once

#include <signal.h>

#include <span>

namespace quarn_selfcheck {

// SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
// SIGPROF, SIGXCPU, SIGXFSZ, SIGTRAP, SIGSYS, and SIGIO, SIGPWR and SIGSTKFLT
// where the platform has them.
[[nodiscard]] std::span<const int> namedStopSignals() noexcept;

// Calls `fn(signal)` for each named stop signal, then for each real-time
// signal from SIGRTMIN to SIGRTMAX (their default action ends the process too).
template <class Fn>
void forEachStopSignal(Fn fn) {
  for (const int signal : namedStopSignals()) {
    fn(signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    fn(signal);
  }
}

// Every stop signal, as a set.
[[nodiscard]] sigset_t stopSignalSet() noexcept;

}  // namespace quarn_selfcheck
