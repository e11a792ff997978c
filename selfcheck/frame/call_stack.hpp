// The call stack of the current thread, written straight to stderr without
// allocation, for the panic path and the crash handler.
#pragma once

namespace quarn_selfcheck {

// Loads what the unwinder needs, so that a later call from a signal handler
// does not have to (the first backtrace() may load libgcc_s).
void primeCallStack() noexcept;

// Writes "call stack:\n" and one frame per line to fd 2. The caller holds the
// console lock, or is a crash handler that must not take it.
void writeCallStack() noexcept;

}  // namespace quarn_selfcheck
