// Ziv's rounding test for round-to-nearest.
//
// An approximation hi + lo of a real value v, with |v - (hi + lo)| <= err,
// decides the correctly rounded result when both ends of the interval
// [hi + lo - err, hi + lo + err] round to the same double: rounding is
// monotonic, so v rounds there too. lo - err and lo + err are rounded once
// more; that moves each end by at most 2^-53 (|lo| + err), which each caller's
// err exceeds its true error bound by (its margin; lo itself need not be
// below an ulp of hi).
#pragma once

#include "kernel/elementary/fma_dispatch.hpp"

namespace quarn_kernel::cr::detail {

[[nodiscard]] QUARN_CR_INLINE bool roundsUnambiguously(double hi, double lo, double err,
                                                       double& result) noexcept {
  const double below = hi + (lo - err);
  const double above = hi + (lo + err);
  if (below == above) {
    result = below;
    return true;
  }
  return false;
}

}  // namespace quarn_kernel::cr::detail
