// The out-of-line part of orient, and detSign: for four points with one
// weight, the integer stage (integer_stage.cpp); for any four columns, the
// Laplace filter (exact_filters.hpp), then, for what it leaves undecided,
// the exact integer evaluation (exact_determinant.cpp), whose first step,
// the determinant in fixed-width integers of rows or columns brought to a
// common exponent (small_determinant.cpp), is the general matrix's integer
// stage. orient's filter for four points with one weight is inline in
// exact.hpp.
#include "kernel/exact/exact_arithmetic.hpp"
#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/integer_stage.hpp"
#include "quarn/kernel/exact.hpp"
#include "quarn/kernel/exact_filters.hpp"

namespace quarn_kernel::exact {
namespace detail {
namespace {

Sign orientOfColumns(const double* m) noexcept {
  const Verdict v = laplaceFilter(m);
  if (v != Verdict::undecided) {
    return static_cast<Sign>(v);
  }
  for (int k = 0; k < 16; ++k) {
    if (!isFinite(m[k])) {
      return Sign::zero;
    }
  }
  return exactDeterminantSign(m);
}

}  // namespace

Sign orientGeneral(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) noexcept {
  // One weight, finite and not zero (orientOnGrid checks x, y and z).
  if (a.w == d.w && b.w == d.w && c.w == d.w && d.w != 0 && isFinite(d.w)) {
    if (const std::optional<Sign> s = orientOnGrid(a, b, c, d)) {
      return *s;
    }
  }
  const double m[16] = {a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w,
                        c.x, c.y, c.z, c.w, d.x, d.y, d.z, d.w};
  return orientOfColumns(m);
}

}  // namespace detail

Sign detSign(const PGL4& m) noexcept {
  return detail::orientOfColumns(m.data.data());
}

}  // namespace quarn_kernel::exact
