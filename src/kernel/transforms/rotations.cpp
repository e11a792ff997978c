// Rotations about the x and y axes and about any axis through the origin.
#include <algorithm>
#include <cmath>

#include "kernel/transforms/transform_parts.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/transforms.hpp"

namespace quarn_kernel {

PGL4 pglRotateX(double angle) noexcept {
  const cr::SinCos sc = cr::sincos(angle);
  const double c = sc.cos;
  const double s = sc.sin;
  PGL4 result =
      PGL4::init({1.0, 0.0, 0.0, 0.0, 0.0, c, s, 0.0, 0.0, -s, c, 0.0, 0.0, 0.0, 0.0, 1.0});
  detail::canonicalizeNaNs(result.data);
  return result;
}

PGL4 pglRotateY(double angle) noexcept {
  const cr::SinCos sc = cr::sincos(angle);
  const double c = sc.cos;
  const double s = sc.sin;
  PGL4 result =
      PGL4::init({c, 0.0, -s, 0.0, 0.0, 1.0, 0.0, 0.0, s, 0.0, c, 0.0, 0.0, 0.0, 0.0, 1.0});
  detail::canonicalizeNaNs(result.data);
  return result;
}

PGL4 pglRotateAxis(double ax, double ay, double az, double angle) noexcept {
  if (!detail::allFinite({ax, ay, az, angle})) [[unlikely]] {
    return detail::nanRotation();
  }
  if (std::max({std::fabs(ax), std::fabs(ay), std::fabs(az)}) > detail::huge_component)
      [[unlikely]] {
    ax = ax * detail::huge_scale;
    ay = ay * detail::huge_scale;
    az = az * detail::huge_scale;
  }
  const double length = std::sqrt((ax * ax + ay * ay) + az * az);
  if (length < detail::zero_length) {
    return PGL4::identity();
  }
  // The unit quaternion (cos(angle/2), sin(angle/2) * axis / length), whose
  // rotation block needs no 1 - cos(angle): that difference would lose the
  // relative accuracy of small angles.
  const cr::SinCos half = cr::sincos(angle * 0.5);
  const double k = half.sin / length;
  return detail::fromBlock(detail::quaternionBlock(half.cos, ax * k, ay * k, az * k, 2.0));
}

}  // namespace quarn_kernel
