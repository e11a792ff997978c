// The exact step of x^(-1/4), apart for its tests.
#pragma once

#include <cstdint>

namespace quarn_kernel::cr::detail {

// The sign of s^(-1/4) - m, decided exactly, for s in [1, 16) and
// m = significand * 2^exponent with significand below 2^54: 1 when s^(-1/4)
// lies above m, 0 on it, -1 below.
[[nodiscard]] int compareFourthRoot(double s, std::uint64_t significand, int exponent) noexcept;

// Whether s^(-1/4) lies above the midpoint between `lower` and the next
// double up, decided exactly, for s in [1, 16) and lower in (1/2, 1].
[[nodiscard]] bool fourthRootAboveMidpoint(double s, double lower) noexcept;

}  // namespace quarn_kernel::cr::detail
