// The accurate paths of acos and atan2: the arc tangent series in multiple
// precision, raising the precision until the rounding is decided.
#pragma once

#include "kernel/elementary/multiprecision.hpp"

namespace quarn_kernel::cr::detail {

// atan(t) for |t| <= 2, within 2^atan_untrusted_bits ulps of the result.
inline constexpr int atan_untrusted_bits = 12;
[[nodiscard]] MpFloat mpAtan(MpFloat t) noexcept;

// pi * 2^k, truncated to `limbs` limbs (within one ulp).
[[nodiscard]] MpFloat mpPiTimesPowerOfTwo(int k, int limbs) noexcept;

// Correctly rounded acos(x) for x in [-1, 1].
[[nodiscard]] double accurateAcos(double x) noexcept;

// Correctly rounded atan2(y, x) for finite x and y.
[[nodiscard]] double accurateAtan2(double y, double x) noexcept;

// Correctly rounded atan(n / d) for positive n and d with n / d < 2^-60.
// There atan(q) = q (1 - q^2/3 + ...) lies within 2^-120 q below q, which no
// rounding of a quotient of doubles can tell from q, except on an exact tie
// of the subnormal range: atan(q) then lies just below the tie.
[[nodiscard]] double atanOfTinyRatio(double n, double d) noexcept;

}  // namespace quarn_kernel::cr::detail
