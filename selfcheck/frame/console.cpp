#include "console.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace quarn_selfcheck::console {
namespace {

std::recursive_mutex& consoleMutex() noexcept {
  static std::recursive_mutex mutex;
  return mutex;
}

std::atomic<EraseHook> erase_hook{nullptr};

bool line_start = true;  // under the lock

}  // namespace

Lock::Lock() noexcept {
  consoleMutex().lock();
}

Lock::~Lock() {
  consoleMutex().unlock();
}

void setEraseHook(EraseHook hook) noexcept {
  erase_hook.store(hook);
}

void write(std::string_view text) noexcept {
  const Lock lock;
  if (const EraseHook hook = erase_hook.load(); hook != nullptr) {
    hook();
  }
  writeRaw(text);
  if (!text.empty()) {
    line_start = text.back() == '\n';
  }
}

void writeRaw(std::string_view text) noexcept {
  const char* next = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, next, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;  // a closed or broken stderr is not the run's concern
    }
    next += written;
    left -= static_cast<std::size_t>(written);
  }
}

bool atLineStart() noexcept {
  return line_start;
}

}  // namespace quarn_selfcheck::console
