#include "fd_io.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace quarn_selfcheck::fd_io {
namespace {

bool wouldBlock(int error) noexcept {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// Waits until `fd` is ready for `events`, or reports an error or a hang-up,
// which the next read or write then returns. False when poll itself fails.
bool waitFor(int fd, short events) noexcept {
  pollfd entry{fd, events, 0};
  for (;;) {
    if (poll(&entry, 1, -1) >= 0) {
      return true;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

}  // namespace

bool writeAll(int fd, std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    const bool retry =
        written < 0 && (errno == EINTR || (wouldBlock(errno) && waitFor(fd, POLLOUT)));
    if (!retry) {
      return false;
    }
  }
  return true;
}

ssize_t readSome(int fd, char* buffer, std::size_t size) noexcept {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) {
      return got;
    }
    if (wouldBlock(errno)) {
      if (!waitFor(fd, POLLIN)) {
        return -1;
      }
    } else if (errno != EINTR) {
      return -1;
    }
  }
}

}  // namespace quarn_selfcheck::fd_io
