// Process-wide guards set up before any check runs.
#pragma once

namespace quarn_selfcheck {

// Reports SIGSEGV, SIGILL, SIGBUS and SIGFPE (the kind of fault, its address
// and the call stack) on an alternate stack, so that a stack overflow is
// reported too, then aborts; such a signal sent by another process (kill,
// sigqueue) is reported as "Signal SIGSEGV sent by process {pid}" instead of
// an address. SIGABRT from abort() or a failed assert is reported as
// "Aborted" and the call stack, and ends the process by SIGABRT. Every stop
// signal (stop_signals.hpp) whose action is the default one erases the
// progress display and then ends the process with its default action.
// SIGPIPE gets a handler that does nothing, so a closed stderr does not end
// the run. Every handler erases the progress display before it writes.
void installCrashHandlers() noexcept;

// Raises the soft stack limit to 16 MiB, capped at the hard limit; a larger or
// unlimited soft limit is left alone.
void raiseStackLimit() noexcept;

}  // namespace quarn_selfcheck
