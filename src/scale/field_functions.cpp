#include "quarn/scale/field_functions.hpp"

#include <cmath>

#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/elementary.hpp"

namespace quarn_scale {
namespace {
using quarn_kernel::detail::canonicalNaN;

constexpr double pi = 3.141592653589793;
// Magnitudes strictly below this count as zero.
constexpr double zero_floor = 1e-15;
}  // namespace

double nullFluidDensity(double theta_deg) noexcept {
  constexpr double threshold = 85.0;
  // NaN fails this comparison and propagates through the formula.
  if (theta_deg <= threshold) {
    return 0.0;
  }
  const double diff = theta_deg - threshold;
  const double diff_rad = (diff * pi) / 180.0;
  return canonicalNaN(diff_rad * diff_rad);
}

double orderChaosAngle(quarn_kernel::HomVec4 point) noexcept {
  const quarn_kernel::HomVec4 p = point.normalize();
  const double w_abs = std::fabs(p.w);
  const double z_abs = std::fabs(p.z);
  if (w_abs < zero_floor && z_abs < zero_floor) {
    // On the x-y plane the angle from the W axis is undefined: take the middle.
    return 45.0;
  }
  const double angle_rad = quarn_kernel::cr::atan2(z_abs, w_abs);
  return canonicalNaN((angle_rad * 180.0) / pi);
}

double operationalTime(double c, double dI, double d_sigma) noexcept {
  if (std::fabs(d_sigma) < zero_floor) {
    return 0.0;
  }
  return canonicalNaN((c * dI) / d_sigma);
}

}  // namespace quarn_scale
