/*
 * Holds the fixed list of named signals and builds from it, through forEachStopSignal, a set that
 * includes the real-time signals too.
 */
#include "stop_signals.hpp"

#include <array>

namespace quarn_selfcheck {
namespace {

constexpr auto named_stop_signals = std::to_array<int>({
    SIGINT,
    SIGTERM,
    SIGHUP,
    SIGQUIT,
    SIGUSR1,
    SIGUSR2,
    SIGALRM,
    SIGVTALRM,
    SIGPROF,
    SIGXCPU,
    SIGXFSZ,
    SIGTRAP,
    SIGSYS,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
});

}  // namespace

std::span<const int> namedStopSignals() noexcept {
  return named_stop_signals;
}

sigset_t stopSignalSet() noexcept {
  sigset_t set;
  // A sigset_t must be initialized before sigaddset may touch it.
  sigemptyset(&set);
  forEachStopSignal([&set](int signal) { sigaddset(&set, signal); });
  return set;
}

}  // namespace quarn_selfcheck
