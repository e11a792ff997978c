// Correctly rounded elementary functions of double precision.
//
// Each function returns the double nearest to the exact mathematical value
// (round to nearest, ties to even). A correctly rounded result is unique, so
// these give the same bits on every compiler, flag set, CPU and operating
// system, unlike the C library's functions, which differ between libraries in
// the last bit. The kernel and the planet model use them for every cosine,
// sine, arc cosine, two-argument arc tangent and power they compute.
//
// How: a fast evaluation in double-double arithmetic with a proven error
// bound, then Ziv's rounding test; when the bound does not decide the
// rounding, an accurate path in 192-bit arithmetic (raising its precision to
// 512 and 1024 bits while the rounding stays undecided; x^(-1/4) decides
// exactly with integer arithmetic). The argument reduction of sin and cos is
// exact for every double: it multiplies by as many bits of 2/pi as the
// exponent needs. Nothing allocates and nothing keeps state.
//
// Special values are those of C's cos, sin, acos, atan2 and pow (Annex F):
// NaN gives NaN, sin and cos of an infinity give NaN, acos outside [-1, 1]
// gives NaN. The floating-point exception flags are not part of the contract.
#pragma once

namespace quarn_kernel::cr {

// cos(x), x in radians; any finite x. cos(+-inf) and cos(NaN) are NaN.
[[nodiscard]] double cos(double x) noexcept;

// sin(x), x in radians; any finite x. sin(+-0) is +-0; sin(+-inf) and sin(NaN)
// are NaN.
[[nodiscard]] double sin(double x) noexcept;

struct SinCos {
  double sin;
  double cos;
};

// Both at once, sharing the argument reduction: exactly {sin(x), cos(x)}.
[[nodiscard]] SinCos sincos(double x) noexcept;

// acos(x) in radians, in [0, pi], for x in [-1, 1]; acos(1) is +0. Outside
// [-1, 1], and for NaN, the result is NaN.
[[nodiscard]] double acos(double x) noexcept;

// The angle of the point (x, y) in radians, in [-pi, pi], with the signed
// zeros and infinities of C's atan2: atan2(+-0, +0) = +-0,
// atan2(+-0, -0) = +-pi, atan2(+-inf, +inf) = +-pi/4, and so on.
[[nodiscard]] double atan2(double y, double x) noexcept;

// x^(-1/4), as pow(x, -0.25): for x > 0 the correctly rounded value;
// +-0 gives +inf, +inf gives +0, x < 0 and NaN give NaN.
[[nodiscard]] double invFourthRoot(double x) noexcept;

}  // namespace quarn_kernel::cr
