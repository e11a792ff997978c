// Standard error, shared by the runner, the expectations, the log, the panic
// path and the progress display, which is redrawn from another thread. Every
// write goes out under one process-wide recursive lock so that lines never
// interleave.
#pragma once

#include <string_view>

namespace quarn_selfcheck::console {

// Holds the console lock for its lifetime, so that a line written in several
// pieces reaches the terminal in one run. Recursive: a thread that already
// holds the lock (a panic inside a write) may take it again.
class [[nodiscard]] Lock {
 public:
  Lock() noexcept;
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
};

// Called under the lock before any text goes out; a progress display installs
// one that clears itself from the screen when it is drawn.
using EraseHook = void (*)() noexcept;
void setEraseHook(EraseHook hook) noexcept;

// Takes the lock, erases what the hook erases, then writes `text` to fd 2.
// A failed write is dropped: the run goes on whatever the console does. A
// non-blocking stderr that is full is waited for, as a blocking one would be.
void write(std::string_view text) noexcept;

// Writes `text` to fd 2 without the hook; for the display's own drawing, by a
// caller that holds the lock, and for signal handlers (async-signal-safe).
void writeRaw(std::string_view text) noexcept;

// Whether the text written so far through write() ends its line (true before
// any text); for a caller that holds the lock.
[[nodiscard]] bool atLineStart() noexcept;

}  // namespace quarn_selfcheck::console
