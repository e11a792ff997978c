// a b + c: one fused multiply-add in the FMA instantiation, a product and a
// sum otherwise. The two differ by at most the product's rounding, which the
// error bounds of the callers count; where a b is exact they are equal.
#pragma once

#include <cmath>

#include "kernel/elementary/fma_dispatch.hpp"

namespace quarn_kernel::cr::detail {

template <bool Fma>
[[nodiscard]] QUARN_CR_INLINE double mulAdd(double a, double b, double c) noexcept {
  if constexpr (Fma) {
    return std::fma(a, b, c);
  } else {
    return a * b + c;
  }
}

}  // namespace quarn_kernel::cr::detail
