/// @file
/// Correctly rounded elementary functions of double precision: cosine, sine,
/// arc cosine, two-argument arc tangent and x^(-1/4).
///
/// Each function returns the exact mathematical value correctly rounded in the
/// caller's current rounding direction, as IEEE 754-2019 recommends: the
/// nearest double (ties to even) in the default mode, and the double above,
/// below or toward zero after fesetround(FE_UPWARD), FE_DOWNWARD or
/// FE_TOWARDZERO. A correctly rounded result is unique, so these give the same
/// bits on every compiler, flag set, processor and operating system for the
/// same rounding direction, unlike the C library's functions, which differ
/// between libraries in the last bit. Exact results (acos(1) = +0, x^(-1/4)
/// of 16^k, signed zeros) are the same in every direction. The kernel and the
/// planet model use them for every cosine, sine, arc cosine, arc tangent and
/// power they compute.
///
/// How: a fast evaluation in double-double arithmetic with a proven error
/// bound, then Ziv's rounding test; when the bound does not decide the
/// rounding, an accurate path in 192-bit arithmetic that raises its precision
/// to 512 and 1024 bits while the rounding stays undecided (x^(-1/4) decides
/// exactly with integer arithmetic instead). The argument reduction of sin and
/// cos is exact for every double. In a directed mode a call evaluates in
/// round-to-nearest and restores the caller's mode before it returns; reading
/// the direction costs a few instructions per call. Nothing allocates and
/// nothing keeps state; every function may be called from any number of
/// threads at once. docs/elementary-functions.md has the design and the test
/// figures.
///
/// Special values are those of C's cos, sin, acos, atan2 and pow (Annex F),
/// constants such as pi rounded in the caller's direction. Every NaN result,
/// of an invalid argument (acos(2), cos(inf)) or of a NaN argument, is the
/// canonical quiet NaN 0x7ff8000000000000: a NaN argument's sign and payload
/// are not passed on, since processors differ in whether they keep them. The floating-point
/// exception flags are not part of the contract. Flush-to-zero and
/// denormals-are-zero are not IEEE arithmetic and are not supported.
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED

namespace quarn_kernel::cr {

/// The cosine, correctly rounded.
/// @param x  radians; any double.
/// @return   cos(x), in [-1, 1].
/// @par Fallbacks
/// cos(+-inf) and cos(NaN) are NaN; cos(+-0) is 1.
/// @par Bit-exactness
/// Correctly rounded in the caller's direction: the same bits everywhere.
[[nodiscard]] double cos(double x) noexcept;

/// The sine, correctly rounded.
/// @param x  radians; any double.
/// @return   sin(x), in [-1, 1].
/// @par Fallbacks
/// sin(+-0) is +-0; sin(+-inf) and sin(NaN) are NaN.
/// @par Bit-exactness
/// Correctly rounded in the caller's direction: the same bits everywhere.
[[nodiscard]] double sin(double x) noexcept;

/// Sine and cosine of one angle.
struct SinCos {
  double sin;  ///< sin(x)
  double cos;  ///< cos(x)
};

/// The sine and the cosine at once, sharing the argument reduction.
/// @param x  radians; any double.
/// @return   exactly {sin(x), cos(x)}.
/// @par Bit-exactness
/// Both correctly rounded: the same bits as sin() and cos().
[[nodiscard]] SinCos sincos(double x) noexcept;

/// The arc cosine, correctly rounded.
/// @param x  in [-1, 1].
/// @return   acos(x) in radians, in [0, pi]; acos(1) is +0 in every direction.
/// @par Fallbacks
/// x outside [-1, 1], and NaN, give NaN.
/// @par Bit-exactness
/// Correctly rounded in the caller's direction: the same bits everywhere.
[[nodiscard]] double acos(double x) noexcept;

/// The angle of the point (x, y), correctly rounded.
/// @param y,x  the point's coordinates (y first, as in C); any doubles.
/// @return     atan2(y, x) in radians, in [-pi, pi].
/// @par Fallbacks
/// The signed zeros and infinities of C's atan2 (pi and its fractions rounded
/// in the caller's direction): atan2(+-0, +0) = +-0, atan2(+-0, -0) = +-pi,
/// atan2(+-0, x < 0) = +-pi, atan2(y < 0, +-0) = -pi/2, atan2(y > 0, +-0) =
/// pi/2, atan2(+-y, +inf) = +-0 and atan2(+-y, -inf) = +-pi for finite y > 0,
/// atan2(+-inf, x) = +-pi/2 for finite x, atan2(+-inf, +inf) = +-pi/4,
/// atan2(+-inf, -inf) = +-3pi/4; NaN in either argument gives NaN.
/// @par Bit-exactness
/// Correctly rounded in the caller's direction, subnormal results included:
/// the same bits everywhere.
[[nodiscard]] double atan2(double y, double x) noexcept;

/// x^(-1/4), the power that normalizeDet() takes, correctly rounded.
/// @param x  any double; the power is real for x > 0.
/// @return   x^(-1/4), as pow(x, -0.25) defines it.
/// @par Fallbacks
/// +-0 gives +inf, +-inf gives +0, x < 0 and NaN give NaN.
/// @par Bit-exactness
/// Correctly rounded in the caller's direction: the same bits everywhere.
[[nodiscard]] double invFourthRoot(double x) noexcept;

}  // namespace quarn_kernel::cr

#endif  // QUARN_LANGUAGE_SUPPORTED
