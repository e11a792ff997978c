// Expectation primitives used by the named checks.
#pragma once

#include "check.hpp"

namespace quarn_selfcheck {

// IEEE equality first (equal infinities, +0 and -0 pass at any tolerance),
// NaN never equal, then |x - y| <= tolerance in the operands' own precision.
// A negative or NaN tolerance is a fault of the caller and panics with
// "reached unreachable code".
[[nodiscard]] bool approxEqAbs(double x, double y, double tolerance) noexcept;
[[nodiscard]] bool approxEqAbs(float x, float y, float tolerance) noexcept;

// On failure writes "actual {}, not within absolute tolerance {} of expected {}\n"
// to stderr and returns TestExpectedApproxEqAbs.
Status expectApproxEqAbs(double expected, double actual, double tolerance) noexcept;
Status expectApproxEqAbs(float expected, float actual, float tolerance) noexcept;

// Returns TestUnexpectedResult when `ok` is false; writes nothing.
Status expect(bool ok) noexcept;

}  // namespace quarn_selfcheck
