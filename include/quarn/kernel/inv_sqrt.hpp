/// @file
/// A fast double-precision approximation of 1/sqrt(x) that uses neither a
/// square root nor a division.
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED

namespace quarn_kernel {

/// Approximate inverse square root, from the bit pattern of x and three
/// Newton–Raphson steps.
///
/// The estimate 0x5fe6eb50c7b537a9 minus the bits of x shifted right by one
/// (relative error up to about 3.4 %) is refined by exactly three steps
/// y = y * (1.5 - (x/2 * y) * y). For example 4.0 gives 0.49999999998618955,
/// 1.0 gives 0.9999999999723791 and 9.0 gives 0.33333333333142373.
/// @param x  any double; meaningful for x > 0.
/// @return   about 1/sqrt(x): for every positive finite x (subnormals
///           included) the relative error is below 3.2e-11.
/// @par Fallbacks
/// - x <= 0 (both zeros, negatives, -inf) returns +0.0.
/// - NaN of either sign returns NaN.
/// - +inf returns +0.0, the limit of 1/sqrt(x); the raw steps would turn it
///   into -inf.
/// - A positive subnormal is scaled by 2^54 into the normal range first and
///   the result by 2^27 back; both scalings are exact, so subnormals meet the
///   same error bound (the raw estimate for them is off by many orders of
///   magnitude and three steps cannot recover it).
/// @par Bit-exactness
/// Integer bit arithmetic, then multiplications and subtractions each rounded
/// on its own: the same bits everywhere, independent of the C library.
[[nodiscard]] double cordicInvSqrt(double x) noexcept;

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
