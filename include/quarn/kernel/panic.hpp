/// @file
/// The kernel's one way to stop: a fault that no result can express (an index
/// outside a matrix, mismatched batch spans) ends the process through a
/// replaceable panic handler.
#pragma once

#include <cstddef>
#include <string_view>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED

namespace quarn_kernel {

/// A function that reports a panic its own way and ends the process.
///
/// It receives the message (not NUL-terminated; no trailing newline) and must
/// not return: it may log and then call std::abort(), std::_Exit() or the
/// like. If it returns anyway, panic() calls std::abort(). It must not throw
/// (it is noexcept) and may be called from any thread.
using PanicHandler = void (*)(std::string_view message) noexcept;

/// Installs the handler that panic() calls from now on, for every thread.
///
/// The default handler writes "thread {id} panic: {message}" and a newline to
/// standard error and aborts. The exchange is atomic.
/// @param handler  the new handler, or nullptr to restore the default.
/// @return         the handler installed before (never nullptr).
PanicHandler setPanicHandler(PanicHandler handler) noexcept;

/// Stops the process through the installed handler; never returns.
/// @param message  what went wrong; passed to the handler as it is.
[[noreturn]] void panic(std::string_view message) noexcept;

/// panic() with the message "index out of bounds: index {index}, len {len}".
/// @param index  the index that was asked for.
/// @param len    the number of valid indices.
[[noreturn]] void panicIndexOutOfBounds(std::size_t index, std::size_t len) noexcept;

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
