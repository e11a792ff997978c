// The accurate paths of acos and atan2: the arc tangent series in multiple
// precision, raising the precision until the rounding is decided.
#pragma once

#include "kernel/elementary/multiprecision.hpp"
#include "kernel/elementary/rounding_direction.hpp"

namespace quarn_kernel::cr::detail {

// atan(t) for |t| <= 2, within 2^atan_untrusted_bits ulps of the result.
inline constexpr int atan_untrusted_bits = 12;
[[nodiscard]] MpFloat mpAtan(MpFloat t) noexcept;

// pi * 2^k, truncated to `limbs` limbs (within one ulp).
[[nodiscard]] MpFloat mpPiTimesPowerOfTwo(int k, int limbs) noexcept;

// acos(x) for x in [-1, 1], correctly rounded in direction d.
[[nodiscard]] double accurateAcos(double x, Direction d) noexcept;

// atan2(y, x) for finite x and y, correctly rounded in direction d.
[[nodiscard]] double accurateAtan2(double y, double x, Direction d) noexcept;

// atan(n / d) for positive n and d with n / d < 2^-60, correctly rounded in
// direction `direction`. There atan(q) = q (1 - q^2/3 + ...) lies within
// 2^-120 q below q, and a quotient of doubles that is not a double lies at
// least 2^-107 q away from every double: atan(q) rounds as q does, except
// where q is a double or, to nearest, an exact tie of the subnormal range;
// atan(q) then lies just below it.
[[nodiscard]] double atanOfTinyRatio(double n, double d, Direction direction) noexcept;

}  // namespace quarn_kernel::cr::detail
