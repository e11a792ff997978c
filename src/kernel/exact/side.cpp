// The out-of-line part of side, where the inline filter (exact_filters.hpp)
// is undecided: the integer stage (integer_stage.cpp), then the exact sign
// of the dot product (exact_dot.cpp).
#include "kernel/exact/exact_arithmetic.hpp"
#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/integer_stage.hpp"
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
  if (const std::optional<Sign> s = sideOnGrid(plane, point)) {
    return *s;
  }
  return exactDotSign(p, q);
}

}  // namespace quarn_kernel::exact::detail
