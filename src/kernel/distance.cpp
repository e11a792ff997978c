#include "quarn/kernel/distance.hpp"

#include <cmath>

#include "common/nan_ignoring.hpp"
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/square_root.hpp"

namespace quarn_kernel {
namespace {
using detail::canonicalNaN;
using quarn_common::maxIgnoringNaN;
using quarn_common::minIgnoringNaN;

// A norm strictly below this counts as the zero vector.
constexpr double norm_floor = 1e-15;

// norm() without its NaN made canonical: the distance is never NaN.
double normSum(const HomVec4& p) noexcept {
  return detail::squareRoot(detail::dotSum(p, p));
}
}  // namespace

double fsDistance(HomVec4 a, HomVec4 b) noexcept {
  const double na = normSum(a);
  const double nb = normSum(b);
  if (na < norm_floor || nb < norm_floor) {
    return 0.0;
  }
  const double d = detail::dotSum(a, b);
  // A NaN ratio (inf/inf) gives way to 1, that is distance 0.
  // The ratio is never negative; only rounding above 1 needs cutting off.
  // So cos_theta lies in [0, 1] and the distance is never NaN.
  const double cos_theta = minIgnoringNaN(std::fabs(d) / (na * nb), 1.0);
  return cr::acos(cos_theta);
}

double wFromDistance(double s_meters, double R_meters) noexcept {
  const double q = s_meters / (2.0 * R_meters);
  return canonicalNaN(cr::cos(q));
}

double sFromW(double W, double R_meters) noexcept {
  // Minimum first, then maximum: a NaN W becomes 1 and maps to distance 0.
  const double w_clamped = maxIgnoringNaN(minIgnoringNaN(W, 1.0), -1.0);
  return canonicalNaN((2.0 * R_meters) * cr::acos(w_clamped));
}

}  // namespace quarn_kernel
