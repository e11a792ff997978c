/*
 * Captures the thread's return addresses in a fixed array and prints them with
 * backtrace_symbols_fd(), which, unlike backtrace_symbols(), does not call malloc.
 */
#include "call_stack.hpp"

#include <execinfo.h>
#include <unistd.h>

#include "console.hpp"

namespace quarn_selfcheck {
namespace {

// Deeper stacks lose their outermost frames.
constexpr int max_frames = 64;

}  // namespace

void primeCallStack() noexcept {
  void* frames[1];
  static_cast<void>(backtrace(frames, 1));
}

void writeCallStack() noexcept {
  void* frames[max_frames];
  const int depth = backtrace(frames, max_frames);
  console::writeRaw("call stack:\n");
  backtrace_symbols_fd(frames, depth, STDERR_FILENO);
}

}  // namespace quarn_selfcheck
