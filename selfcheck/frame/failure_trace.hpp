// The failure trace: the chain of code locations through which a check's error
// was returned, first the expectation's own return, then each QUARN_TRY that
// passed it on. `trace::record` is declared in check.hpp, beside QUARN_TRY.
#pragma once

#include <cstddef>
#include <span>

#include "check.hpp"

namespace quarn_selfcheck::trace {

inline constexpr std::size_t max_entries = 32;

// Forgets every location recorded so far (the runner does this per check).
void clear() noexcept;

// The locations recorded since the last clear, oldest first; the ones beyond
// the first 32 are dropped.
[[nodiscard]] std::span<const SourceLocation> entries() noexcept;

// Writes "    at {file}:{line}\n" per location under the console lock.
void print() noexcept;

}  // namespace quarn_selfcheck::trace
