// A named check: what the runner calls, and the status it hands back.
#pragma once

#include <cstdint>
#include <source_location>
#include <span>
#include <string_view>

namespace quarn_selfcheck {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
// libstdc++ defines std::source_location only for compilers that have
// __builtin_source_location (clang 14 has not); the older builtins give the
// same file and line at the call site.
class SourceLocation {
 public:
  static consteval SourceLocation current(const char* file = __builtin_FILE(),
                                          std::uint_least32_t line = __builtin_LINE()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.line_ = line;
    return where;
  }
  [[nodiscard]] constexpr const char* file_name() const noexcept { return file_; }
  [[nodiscard]] constexpr std::uint_least32_t line() const noexcept { return line_; }

 private:
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};
#endif

// The error a check ends with. The runner prints `name` (except for skip).
struct Error {
  std::string_view name;
  friend constexpr bool operator==(Error, Error) = default;
};

inline constexpr Error TestExpectedApproxEqAbs{"TestExpectedApproxEqAbs"};
inline constexpr Error TestUnexpectedResult{"TestUnexpectedResult"};
// A check that declines to run returns this; the runner counts it as skipped
// and never prints its name.
inline constexpr Error SkipCheck{"SkipCheck"};

// Success, or the error that ended the check.
class [[nodiscard]] Status {
 public:
  constexpr Status() noexcept = default;
  constexpr Status(Error error) noexcept
      : error_{error.name} {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] constexpr bool failed() const noexcept { return !error_.empty(); }
  [[nodiscard]] constexpr Error error() const noexcept { return Error{error_}; }

 private:
  std::string_view error_;
};

inline constexpr Status ok{};

using CheckFn = Status (*)();

// One registry entry; the full name is `module` + ".test." + `name`.
struct Check {
  std::string_view module;
  std::string_view name;
  CheckFn fn;
};

using Registry = std::span<const Check>;

namespace trace {
// Appends a location to the current check's failure trace (at most 32 are kept).
void record(SourceLocation where) noexcept;
}  // namespace trace

}  // namespace quarn_selfcheck

// Returns the error of `expr` from the enclosing check, recording this line in
// the failure trace on the way out.
#define QUARN_TRY(expr)                                                                           \
  do {                                                                                            \
    if (const ::quarn_selfcheck::Status quarn_try_status_ = (expr); quarn_try_status_.failed()) { \
      ::quarn_selfcheck::trace::record(::quarn_selfcheck::SourceLocation::current());             \
      return quarn_try_status_;                                                                   \
    }                                                                                             \
  } while (false)
