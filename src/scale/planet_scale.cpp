#include "quarn/scale/planet_scale.hpp"

#include <cmath>

#include "common/nan_ignoring.hpp"
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/elementary.hpp"

namespace quarn_scale {
namespace {
// Half-width of the open equatorial band in W.
constexpr double equatorial_band = 0.01;
}  // namespace

double PlanetScale::wFromDistance(double s) const noexcept {
  return quarn_kernel::detail::canonicalNaN(quarn_kernel::cr::cos(s / two_r));
}

double PlanetScale::distanceFromW(double w) const noexcept {
  // Minimum first, then maximum: a NaN w becomes 1 and maps to distance 0.
  const double w_clamped = quarn_common::maxIgnoringNaN(quarn_common::minIgnoringNaN(w, 1.0), -1.0);
  return quarn_kernel::detail::canonicalNaN(two_r * quarn_kernel::cr::acos(w_clamped));
}

PlanetScale::TrajectoryClass PlanetScale::trajectoryClass(double s) const noexcept {
  const double w = wFromDistance(s);
  if (std::fabs(w) < equatorial_band) {
    return TrajectoryClass::equatorial;
  }
  if (w > 0.0) {
    return TrajectoryClass::normal;
  }
  // W <= -0.01, or NaN, which fails both comparisons above.
  return TrajectoryClass::antipodal;
}

}  // namespace quarn_scale
