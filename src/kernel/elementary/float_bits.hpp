// Bit-level access to binary64 numbers: their encodings and exact powers of
// two, without the C library.
#pragma once

#include <cstdint>

#include "kernel/elementary/fma_dispatch.hpp"
#include "quarn/kernel/bit_cast.hpp"
#include "quarn/kernel/canonical_nan.hpp"

namespace quarn_kernel::cr::detail {

[[nodiscard]] QUARN_CR_INLINE constexpr std::uint64_t toBits(double x) noexcept {
  return quarn_kernel::detail::bitCast<std::uint64_t>(x);
}

[[nodiscard]] QUARN_CR_INLINE constexpr double fromBits(std::uint64_t bits) noexcept {
  return quarn_kernel::detail::bitCast<double>(bits);
}

// 2^k for -1022 <= k <= 1023, exactly.
[[nodiscard]] QUARN_CR_INLINE constexpr double powerOfTwo(int k) noexcept {
  return fromBits(static_cast<std::uint64_t>(k + 1023) << 52U);
}

// The unbiased exponent field of a finite non-zero x (subnormals give -1023).
[[nodiscard]] QUARN_CR_INLINE constexpr int biasedExponent(double x) noexcept {
  return static_cast<int>((toBits(x) >> 52U) & 0x7ffU);
}

[[nodiscard]] QUARN_CR_INLINE constexpr double magnitude(double x) noexcept {
  return fromBits(toBits(x) & 0x7fffffffffffffffULL);
}

[[nodiscard]] QUARN_CR_INLINE constexpr bool signBit(double x) noexcept {
  return (toBits(x) >> 63U) != 0;
}

[[nodiscard]] QUARN_CR_INLINE constexpr double withSignOf(double magnitude_value,
                                                          bool negative) noexcept {
  return negative ? -magnitude_value : magnitude_value;
}

// The result of every NaN case: the canonical quiet NaN, whatever the
// argument's payload and whatever NaN the processor's arithmetic would make
// (x86 makes 0xfff8..., ARM and RISC-V 0x7ff8..., and only some pass a
// payload on).
[[nodiscard]] QUARN_CR_INLINE constexpr double quietNaN() noexcept {
  return fromBits(quarn_kernel::detail::canonical_nan_bits);
}

}  // namespace quarn_kernel::cr::detail
