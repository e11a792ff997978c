#include "quarn/kernel/pgl4.hpp"

#include <cmath>

#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel {
namespace {
// A determinant of smaller magnitude counts as zero: nothing to normalise.
constexpr double det_floor = 1e-15;
}  // namespace

PGL4 PGL4::normalizeDet() const noexcept {
  // One result object on every path, so that it is built in place.
  PGL4 result = *this;
  const double d = det();
  if (std::fabs(d) < det_floor) {
    return result;
  }
  // det(k*M) = k^4 * det(M) for a 4x4 matrix; |d|^(-1/4) correctly rounded.
  const double det_scale = cr::invFourthRoot(std::fabs(d));
  for (double& v : result.data) {
    v = v * det_scale;
  }
  detail::canonicalizeNaNs(result.data);
  return result;
}

PGL4 pglRotateZ(double angle) noexcept {
  // Correctly rounded cosine and sine, from one argument reduction.
  const cr::SinCos sc = cr::sincos(angle);
  const double c = detail::canonicalNaN(sc.cos);
  const double s = detail::canonicalNaN(sc.sin);
  // Negating flips the sign of a NaN too, so -s is made canonical again.
  const double minus_s = detail::canonicalNaN(-sc.sin);
  return PGL4::init({c, s, 0.0, 0.0, minus_s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0});
}

}  // namespace quarn_kernel
