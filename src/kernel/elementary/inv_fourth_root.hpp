// The exact step of x^(-1/4), and whether the fast path decides, apart for
// their tests.
#pragma once

#include <cstdint>

#include "kernel/elementary/rounding_direction.hpp"

namespace quarn_kernel::cr::detail {

// The sign of s^(-1/4) - m, decided exactly, for s in [1, 16) and
// m = significand * 2^exponent with significand below 2^54: 1 when s^(-1/4)
// lies above m, 0 on it, -1 below.
[[nodiscard]] int compareFourthRoot(double s, std::uint64_t significand, int exponent) noexcept;

// Whether s^(-1/4) lies above the midpoint between `lower` and the next
// double up, decided exactly, for s in [1, 16) and lower in (1/2, 1].
[[nodiscard]] bool fourthRootAboveMidpoint(double s, double lower) noexcept;

// Whether the fast path (the split-operand instantiation) decides x^(-1/4)
// in direction d, for x in [2^-512, 2^512). Call it in round-to-nearest:
// the fast path's arithmetic runs in the caller's mode.
[[nodiscard]] bool invFourthRootFastPathDecides(double x, Direction d) noexcept;

}  // namespace quarn_kernel::cr::detail
