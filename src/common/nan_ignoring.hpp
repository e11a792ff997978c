// Minimum and maximum under the rule that a NaN operand, quiet or signalling,
// gives way to the other operand.
//
// std::fmin and std::fmax are not used: the C library follows IEEE 754-2008
// and answers NaN when an operand is a signalling NaN, while a compiler that
// expands them inline answers the other operand, so results would depend on
// the build.
#pragma once

namespace quarn_common {

[[nodiscard]] constexpr double minIgnoringNaN(double a, double b) noexcept {
  if (a != a) {
    return b;
  }
  if (b != b) {
    return a;
  }
  return b < a ? b : a;
}

[[nodiscard]] constexpr double maxIgnoringNaN(double a, double b) noexcept {
  if (a != a) {
    return b;
  }
  if (b != b) {
    return a;
  }
  return a < b ? b : a;
}

}  // namespace quarn_common
