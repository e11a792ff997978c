/*
 * Sends text to stderr: write() takes the lock, runs the erase hook, writes, then notes whether
 * the text ended a line, while writeRaw() uses neither lock nor hook and leaves line_start alone.
 */
#include "console.hpp"

#include <unistd.h>

#include <atomic>
#include <mutex>

#include "fd_io.hpp"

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
  // Empty text changes nothing, and back() on it would be undefined.
  if (!text.empty()) {
    line_start = text.back() == '\n';
  }
}

void writeRaw(std::string_view text) noexcept {
  // A closed or broken stderr is not the run's concern.
  static_cast<void>(fd_io::writeAll(STDERR_FILENO, text));
}

bool atLineStart() noexcept {
  return line_start;
}

}  // namespace quarn_selfcheck::console
