// A finite double taken apart exactly: |x| = m 2^e with m odd (or m = 0 for
// a zero), from its bit pattern alone, so that nothing depends on the
// floating-point environment. With the trailing zero bits of m moved into
// e, every non-zero value has exactly one such form, and products of odd
// significands stay odd: two products of doubles are equal exactly when
// their significand products and their exponent sums are.
#pragma once

#include <bit>
#include <cstdint>

#include "quarn/kernel/bit_cast.hpp"

namespace quarn_kernel::exact::detail {

struct FloatParts {
  std::uint64_t m;  // odd, below 2^53; 0 for a zero
  int e;            // -1074 <= e <= 971 + 52
  bool negative;    // the sign bit (also of a zero)
};

[[nodiscard]] inline bool isFinite(double x) noexcept {
  return (quarn_kernel::detail::bitCast<std::uint64_t>(x) & 0x7ff0000000000000ULL) !=
         0x7ff0000000000000ULL;
}

// Only for a finite x.
[[nodiscard]] inline FloatParts partsOf(double x) noexcept {
  const auto bits = quarn_kernel::detail::bitCast<std::uint64_t>(x);
  const auto biased = static_cast<int>((bits >> 52U) & 0x7ffU);
  std::uint64_t m = bits & 0x000fffffffffffffULL;
  int e = -1074;  // subnormals and zero
  if (biased != 0) {
    m |= 0x0010000000000000ULL;
    e = biased - 1075;
  }
  if (m != 0) {
    const int zeros = std::countr_zero(m);
    m >>= static_cast<unsigned>(zeros);
    e += zeros;
  }
  return {m, e, (bits >> 63U) != 0};
}

}  // namespace quarn_kernel::exact::detail
