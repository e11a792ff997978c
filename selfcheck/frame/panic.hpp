// The panic path: a fault no check result can express (a bad tolerance, an
// index out of range in the kernel, a bad command line) ends the process.
#pragma once

#include <string_view>

namespace quarn_selfcheck {

// Writes "thread {tid} panic: {message}\n", the failure trace and the call
// stack to stderr under the console lock, then ends the process with SIGABRT.
[[noreturn]] void panic(std::string_view message) noexcept;

// Makes the kernel's panics (quarn_kernel::panic) take the same path, and
// std::terminate too: an uncaught exception ends the process with
// "thread {tid} panic: uncaught exception: {what()}" ("... of a type not
// derived from std::exception" for others).
void installPanicHandler() noexcept;

}  // namespace quarn_selfcheck
