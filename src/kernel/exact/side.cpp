// The out-of-line part of side: the exact sign of the dot product
// (exact_dot.cpp) where the inline filter (exact_filters.hpp) is undecided.
#include "kernel/exact/exact_arithmetic.hpp"
#include "kernel/exact/float_parts.hpp"
#include "quarn/kernel/exact.hpp"

namespace quarn_kernel::exact::detail {

Sign sideExact(HomVec4 plane, HomVec4 point) noexcept {
  const double p[4] = {plane.x, plane.y, plane.z, plane.w};
  const double q[4] = {point.x, point.y, point.z, point.w};
  for (int i = 0; i < 4; ++i) {
    if (!isFinite(p[i]) || !isFinite(q[i])) {
      return Sign::zero;
    }
  }
  return exactDotSign(p, q);
}

}  // namespace quarn_kernel::exact::detail
