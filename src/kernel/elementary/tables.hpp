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

// G(z) = asin(sqrt z) / sqrt z for z in [0, 1/4], expanded at z = j/256,
// j = 0 .. 64. Each row: G hi, G lo, G' hi, G' lo, then the Taylor
// coefficients of degree 2 .. asin_ratio_degree, rounded to double.
inline constexpr int asin_ratio_size = 65;
inline constexpr int asin_ratio_degree = 7;
extern const double asin_ratio_table[asin_ratio_size][asin_ratio_degree + 3];

// The same at 16 centres c_j = j h, h = 1/60 rounded to 48 bits so that
// j h is exact (|z - c_j| <= 1/120 + 2^-54 over [0, 1/4]), few enough for a
// register permute: rows are the centres, G hi, G lo, G' hi, G' lo, then the
// coefficients of degree 2 .. asin_ratio_vector_degree; column j belongs to
// c_j.
inline constexpr int asin_ratio_vector_centers = 16;
inline constexpr double asin_ratio_vector_step = 0x1.111111111111p-6;
inline constexpr int asin_ratio_vector_degree = 9;
alignas(64) extern const
    double asin_ratio_vector_table[asin_ratio_vector_degree + 4][asin_ratio_vector_centers];

// acos(c), pi - acos(c) and asin(c), hi and lo, then the Taylor
// coefficients of asin at c: degree 1 hi, lo, and degrees 2 ..
// asin_taylor_degree. The points c cover [0, 7/8] with 64 steps per binade
// of 1 - c: row i holds 1 - c = 1/8 + i/512 (i < 64), 1/4 + (i - 64)/256
// (i < 128), 1/2 + (i - 128)/128 (i <= 192), so the row follows from the
// bits of 1 - c.
inline constexpr int asin_taylor_size = 193;
inline constexpr int asin_taylor_degree = 9;
extern const double asin_taylor_table[asin_taylor_size][asin_taylor_degree + 7];

// atan(i/512), i = 0 .. 512, as hi and lo.
inline constexpr int atan_table_size = 513;
extern const double atan_table[atan_table_size][2];

}  // namespace quarn_kernel::cr::detail
