/*
 * Counts error messages in one atomic and filters output by another, so neither step needs the
 * console lock, which is taken only to write.
 */
#include "log.hpp"

#include <atomic>
#include <limits>

#include "console.hpp"

namespace quarn_selfcheck {
namespace {

std::atomic<LogLevel> threshold_level{LogLevel::warning};
std::atomic<std::uint64_t> error_count{0};

std::string_view levelName(LogLevel level) noexcept {
  switch (level) {
    case LogLevel::error:
      return "error";
    case LogLevel::warning:
      return "warning";
    case LogLevel::info:
      return "info";
    case LogLevel::debug:
      return "debug";
  }
  return "log";
}

void countError() noexcept {
  std::uint64_t seen = error_count.load();
  // A failed exchange reloads `seen`, so the limit is tested again before each retry; wrapping to
  // 0 would let a failed run exit with 0.
  while (seen != std::numeric_limits<std::uint64_t>::max() &&
         !error_count.compare_exchange_weak(seen, seen + 1)) {
  }
}

}  // namespace

void setLogThreshold(LogLevel threshold) noexcept {
  threshold_level.store(threshold);
}

void log(LogLevel level, std::string_view message) noexcept {
  if (level == LogLevel::error) {
    countError();
  }
  // Larger values are less severe: at threshold warning (1), info (2) is dropped and error (0)
  // passes.
  if (level > threshold_level.load()) {
    return;
  }
  // Held across all four writes so that another thread's text cannot split the line.
  const console::Lock lock;
  console::write(levelName(level));
  console::write(": ");
  console::write(message);
  console::write("\n");
}

std::uint64_t errorLogCount() noexcept {
  return error_count.load();
}

}  // namespace quarn_selfcheck
