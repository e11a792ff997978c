// A small log for checks and for the frame itself. Messages at or above the
// threshold go to stderr as "{level}: {message}\n"; every error-level message
// is counted, written or not, and the count decides the exit status.
#pragma once

#include <cstdint>
#include <string_view>

namespace quarn_selfcheck {

enum class LogLevel : std::uint8_t { error, warning, info, debug };

// The least severe level that is still written; the runner sets `warning`
// before each check.
void setLogThreshold(LogLevel threshold) noexcept;

void log(LogLevel level, std::string_view message) noexcept;
inline void logError(std::string_view message) noexcept {
  log(LogLevel::error, message);
}
inline void logWarn(std::string_view message) noexcept {
  log(LogLevel::warning, message);
}
inline void logInfo(std::string_view message) noexcept {
  log(LogLevel::info, message);
}
inline void logDebug(std::string_view message) noexcept {
  log(LogLevel::debug, message);
}

// Error-level messages so far; it stops at the largest value instead of
// wrapping.
[[nodiscard]] std::uint64_t errorLogCount() noexcept;

}  // namespace quarn_selfcheck
