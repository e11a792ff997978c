/*
 * Compares values and turns a mismatch into an error Status. The float and double overloads
 * forward to shared templates. A failed expectation records its own line in this file first, and
 * QUARN_TRY in the caller then adds the line of the check, so the trace reads from the inside out.
 */
#include "expect.hpp"

#include <cmath>

#include "console.hpp"
#include "format_number.hpp"
#include "panic.hpp"

namespace quarn_selfcheck {
namespace {

// All arithmetic in T: a float comparison never widens to double.
template <class T>
bool approxEqAbsIn(T x, T y, T tolerance) noexcept {
  // -0 compares equal to 0 and passes; NaN fails both comparisons.
  if (!(tolerance >= T{0})) {
    // Negating >= also catches a NaN tolerance, which a plain "tolerance < 0" would let through.
    panic("reached unreachable code");
  }
  // Must come before the subtraction: infinity minus infinity is NaN, which is within no
  // tolerance.
  if (x == y) {
    return true;  // equal infinities, and +0 against -0, at any tolerance
  }
  if (std::isnan(x) || std::isnan(y)) {
    return false;
  }
  return std::fabs(x - y) <= tolerance;
}

template <class T>
Status expectApproxEqAbsIn(T expected, T actual, T tolerance) noexcept {
  if (approxEqAbsIn(expected, actual, tolerance)) {
    return ok;
  }
  {
    // Held across all the pieces so that another thread cannot write into the middle of the line;
    // each write() takes the recursive lock again.
    const console::Lock lock;
    console::write("actual ");
    console::write(formatNumber(actual).view());
    console::write(", not within absolute tolerance ");
    console::write(formatNumber(tolerance).view());
    console::write(" of expected ");
    console::write(formatNumber(expected).view());
    console::write("\n");
  }
  trace::record(SourceLocation::current());
  return TestExpectedApproxEqAbs;
}

}  // namespace

bool approxEqAbs(double x, double y, double tolerance) noexcept {
  return approxEqAbsIn(x, y, tolerance);
}

bool approxEqAbs(float x, float y, float tolerance) noexcept {
  return approxEqAbsIn(x, y, tolerance);
}

Status expectApproxEqAbs(double expected, double actual, double tolerance) noexcept {
  return expectApproxEqAbsIn(expected, actual, tolerance);
}

Status expectApproxEqAbs(float expected, float actual, float tolerance) noexcept {
  return expectApproxEqAbsIn(expected, actual, tolerance);
}

Status expect(bool condition) noexcept {
  if (condition) {
    return ok;
  }
  trace::record(SourceLocation::current());
  return TestUnexpectedResult;
}

}  // namespace quarn_selfcheck
