// Whole writes and single reads on a file descriptor that may be
// non-blocking: a build driver built on an event loop can hand the process
// pipes with O_NONBLOCK set, where "no room" and "no data yet" come back as
// EAGAIN instead of a wait. Both wait with poll() and try again, as a
// blocking descriptor would have waited; interrupted calls are retried.
// Everything here is async-signal-safe (write, read, poll, errno only), so the
// crash and interrupt handlers use it too.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace quarn_selfcheck::fd_io {

// Writes all of `text`. False on a real error (EPIPE for a reader that is
// gone, EBADF, ...) or a write that takes nothing, with part of `text` maybe
// written.
[[nodiscard]] bool writeAll(int fd, std::string_view text) noexcept;

// One read of at most `size` bytes, after waiting for data if there is none
// yet: the number of bytes read, 0 at the end of input, -1 on an error.
[[nodiscard]] ssize_t readSome(int fd, char* buffer, std::size_t size) noexcept;

}  // namespace quarn_selfcheck::fd_io
