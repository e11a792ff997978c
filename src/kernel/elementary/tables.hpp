// Constants of the correctly rounded elementary functions, generated with
// MPFR (tables.cpp).
#pragma once

#include <cstdint>

#include "kernel/elementary/double_double.hpp"

namespace quarn_kernel::cr::detail {

// Words of 2/pi after the binary point: enough for the exact reduction of
// every double (exponent up to 1023) at the accurate path's top precision.
inline constexpr int two_over_pi_words = 40;
extern const std::uint64_t two_over_pi_bits[two_over_pi_words];

// Words of pi/4 after the binary point.
inline constexpr int pi_words = 20;
extern const std::uint64_t pi_bits[pi_words];

// pi/2 = half_pi.hi + half_pi.lo + O(2^-107).
extern const DoubleDouble half_pi;

// pi/2 = half_pi_parts[0] + [1] + [2] + O(2^-161), each part the double
// nearest to what the earlier ones leave.
extern const double half_pi_parts[3];

// sin(j pi/512) and cos(j pi/512), j = 0 .. 255, covering [0, pi/2): each
// row holds sin hi, sin lo, cos hi, cos lo.
extern const double sin_cos_table[256][4];

}  // namespace quarn_kernel::cr::detail
