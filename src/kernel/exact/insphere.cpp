// The out-of-line part of insphere: for five points with one weight, what
// the inline filter (exact_filters.hpp) leaves undecided goes to the integer
// stage (integer_stage.cpp); for any other five points the filter of the
// lifted determinant runs first. The exact evaluation of the lifted
// determinant (lifted_minor.cpp) decides the rest.
#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/integer_stage.hpp"
#include "kernel/exact/lifted_minor.hpp"
#include "quarn/kernel/exact.hpp"
#include "quarn/kernel/exact_filters.hpp"

namespace quarn_kernel::exact::detail {

Sign insphereGeneral(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) noexcept {
  const HomVec4 p[5] = {a, b, c, d, e};
  const bool shared = a.w == e.w && b.w == e.w && c.w == e.w && d.w == e.w && e.w != 0;
  if (!shared) {
    const Verdict v = liftedFilter(p);
    if (v != Verdict::undecided) {
      return static_cast<Sign>(v);
    }
  }
  for (const HomVec4& q : p) {
    if (!isFinite(q.x) || !isFinite(q.y) || !isFinite(q.z) || !isFinite(q.w)) {
      return Sign::zero;
    }
  }
  if (shared) {
    if (const std::optional<Sign> s = insphereOnGrid(a, b, c, d, e)) {
      return *s;
    }
  }
  return liftedMinorSign(p, 0x1fU, 0x1fU);
}

}  // namespace quarn_kernel::exact::detail
