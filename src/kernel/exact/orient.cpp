// The out-of-line part of orient, and detSign: the Laplace filter for any
// four columns (exact_filters.hpp), then, for what it leaves undecided, the
// exact integer evaluation (exact_determinant.cpp). orient's filter for four
// points with one weight is inline in exact.hpp.
#include "kernel/exact/exact_arithmetic.hpp"
#include "kernel/exact/float_parts.hpp"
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

Sign orientGeneral(const double* columns) noexcept {
  return orientOfColumns(columns);
}

}  // namespace detail

Sign detSign(const PGL4& m) noexcept {
  return detail::orientOfColumns(m.data.data());
}

}  // namespace quarn_kernel::exact
