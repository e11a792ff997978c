// The accurate path of the correctly rounded functions: binary floating-point
// numbers of 64 n bits, n up to 16 limbs (1024 bits), with truncating
// arithmetic whose error is bounded in units of the last place.
//
// The ulp of a number is 2^(exp - 64 limbs). Unless a function says otherwise,
// its result lies within one ulp of the exact result on its (exact) operands.
// Addition and subtraction truncate the smaller operand to limbs + 1 limbs
// before they add, so their error is within one ulp of the result plus
// 2^(exp of the larger operand - 64 (limbs + 1)).
//
// Nothing allocates: a number is a fixed array of limbs on the stack.
#pragma once

#include <cstdint>

#include "kernel/elementary/rounding_direction.hpp"

namespace quarn_kernel::cr::detail {

inline constexpr int mp_max_limbs = 16;

// value = (negative ? -1 : 1) * sum_i m[i] 2^(-64 (i + 1)) * 2^exp, the top
// bit of m[0] set; zero has every limb zero. The operations read and write
// the first `limbs` limbs; both operands of a binary operation have the same
// number of limbs.
struct MpFloat {
  std::uint64_t m[mp_max_limbs];
  std::int64_t exp;
  int limbs;
  bool negative;
};

[[nodiscard]] MpFloat mpZero(int limbs) noexcept;
[[nodiscard]] MpFloat mpFromDouble(double x, int limbs) noexcept;  // exact, x finite
// The value sum_i words[i] 2^(-64 (i + 1)) * 2^exp from a table whose first
// word has its top bit set, truncated to `limbs` limbs.
[[nodiscard]] MpFloat mpFromWords(const std::uint64_t* words, std::int64_t exp, int limbs) noexcept;

[[nodiscard]] bool mpIsZero(const MpFloat& a) noexcept;
[[nodiscard]] MpFloat mpNegate(MpFloat a) noexcept;
[[nodiscard]] MpFloat mpScaleByPowerOfTwo(MpFloat a, std::int64_t k) noexcept;  // exact

[[nodiscard]] MpFloat mpAdd(const MpFloat& a, const MpFloat& b) noexcept;
[[nodiscard]] MpFloat mpSub(const MpFloat& a, const MpFloat& b) noexcept;
[[nodiscard]] MpFloat mpMul(const MpFloat& a, const MpFloat& b) noexcept;
[[nodiscard]] MpFloat mpMulSmall(const MpFloat& a, std::uint64_t k) noexcept;  // k > 0
[[nodiscard]] MpFloat mpDivSmall(const MpFloat& a, std::uint64_t k) noexcept;  // k > 0

// 1/a and a/b within 4 and 6 ulps; b, a != 0.
[[nodiscard]] MpFloat mpReciprocal(const MpFloat& a) noexcept;
[[nodiscard]] MpFloat mpDiv(const MpFloat& a, const MpFloat& b) noexcept;
// sqrt(a) within 4 ulps; a > 0.
[[nodiscard]] MpFloat mpSqrt(const MpFloat& a) noexcept;

// Correct rounding in direction d to a double (subnormals and overflow
// included) of a real value within 2^untrusted_bits ulps of `a`. Returns false
// when that does not decide the rounding: the value may lie on either side of
// a breakpoint, a midpoint between two doubles when rounding to nearest, a
// double itself in the directed modes.
[[nodiscard]] bool mpRoundToDouble(const MpFloat& a, int untrusted_bits, Direction d,
                                   double& result) noexcept;

// `a` itself rounded in direction d.
[[nodiscard]] double mpRoundedDouble(const MpFloat& a, Direction d) noexcept;

}  // namespace quarn_kernel::cr::detail
