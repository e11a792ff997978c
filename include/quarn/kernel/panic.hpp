// The kernel's one way to stop: a fault that no result can express (an index
// outside a matrix) ends the process through a replaceable panic handler.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarn_kernel {

// A panic handler must not return; it writes `message` its own way and ends
// the process. The default one writes "thread {id} panic: {message}" to stderr
// and aborts.
using PanicHandler = void (*)(std::string_view message) noexcept;

// Installs `handler` (nullptr restores the default); returns the previous one.
PanicHandler setPanicHandler(PanicHandler handler) noexcept;

[[noreturn]] void panic(std::string_view message) noexcept;

// Panics with "index out of bounds: index {index}, len {len}".
[[noreturn]] void panicIndexOutOfBounds(std::size_t index, std::size_t len) noexcept;

}  // namespace quarn_kernel
