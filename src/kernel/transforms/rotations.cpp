// Rotations about the x and y axes and about any axis through the origin.
#include <cmath>

#include "kernel/transforms/transform_parts.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/transforms.hpp"

namespace quarn_kernel {

PGL4 pglRotateX(double angle) noexcept {
  const cr::SinCos sc = cr::sincos(angle);
  // Negating flips a NaN's sign too: -s is made canonical on its own.
  double c = sc.cos, s = sc.sin, minus_s = -sc.sin;
  detail::canonicalize(c, s, minus_s);
  return PGL4::init({1.0, 0.0, 0.0, 0.0, 0.0, c, s, 0.0, 0.0, minus_s, c, 0.0, 0.0, 0.0, 0.0, 1.0});
}

PGL4 pglRotateY(double angle) noexcept {
  const cr::SinCos sc = cr::sincos(angle);
  double c = sc.cos, s = sc.sin, minus_s = -sc.sin;
  detail::canonicalize(c, s, minus_s);
  return PGL4::init({c, 0.0, minus_s, 0.0, 0.0, 1.0, 0.0, 0.0, s, 0.0, c, 0.0, 0.0, 0.0, 0.0, 1.0});
}

PGL4 pglRotateAxis(double ax, double ay, double az, double angle) noexcept {
  double length = std::sqrt((ax * ax + ay * ay) + az * az);
  // One test on the common path: NaN, overflow and short axes all fail it.
  // (A NaN or infinite angle needs none: its sine and cosine are NaN, and
  // so is every element of the block.)
  if (!(length >= detail::zero_length && length <= detail::largest)) [[unlikely]] {
    if (!detail::allFinite({ax, ay, az, angle})) {
      return detail::nanRotation();
    }
    if (length < detail::zero_length) {
      return PGL4::identity();
    }
    // A finite axis whose squares overflow.
    ax = ax * detail::huge_scale;
    ay = ay * detail::huge_scale;
    az = az * detail::huge_scale;
    length = std::sqrt((ax * ax + ay * ay) + az * az);
  }
  // The unit quaternion (cos(angle/2), sin(angle/2) * axis / length), whose
  // rotation block needs no 1 - cos(angle): that difference would lose the
  // relative accuracy of small angles.
  const cr::SinCos half = cr::sincos(angle * 0.5);
  const double k = half.sin / length;
  return detail::fromBlock(detail::quaternionBlock(half.cos, ax * k, ay * k, az * k, 2.0));
}

}  // namespace quarn_kernel
