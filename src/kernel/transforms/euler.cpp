// Euler angles of the z, y, x order, intrinsic (z-y'-x'', yaw, pitch, roll)
// and extrinsic (about the fixed z, y, x axes), in both directions.
#include <cmath>

#include "kernel/transforms/transform_parts.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/transforms.hpp"

namespace quarn_kernel {
namespace {

EulerAngles nanAngles() noexcept {
  const double nan = detail::bitCast<double>(detail::canonical_nan_bits);
  return {nan, nan, nan};
}

}  // namespace

PGL4 pglEulerZYXIntrinsic(double yaw, double pitch, double roll) noexcept {
  const cr::SinCos z = cr::sincos(yaw);
  const double cz = z.cos, sz = z.sin;
  const cr::SinCos y = cr::sincos(pitch);
  const double cy = y.cos, sy = y.sin;
  const cr::SinCos x = cr::sincos(roll);
  const double cx = x.cos, sx = x.sin;
  // Rz(yaw) Ry(pitch) Rx(roll), each product rounded in the order written.
  const double czsy = cz * sy;
  const double szsy = sz * sy;
  return detail::fromBlock({cz * cy, sz * cy, -sy,                              //
                            czsy * sx - sz * cx, szsy * sx + cz * cx, cy * sx,  //
                            czsy * cx + sz * sx, szsy * cx - cz * sx, cy * cx});
}

PGL4 pglEulerZYXExtrinsic(double a, double b, double c) noexcept {
  const cr::SinCos z = cr::sincos(a);
  const double cz = z.cos, sz = z.sin;
  const cr::SinCos y = cr::sincos(b);
  const double cy = y.cos, sy = y.sin;
  const cr::SinCos x = cr::sincos(c);
  const double cx = x.cos, sx = x.sin;
  // Rx(c) Ry(b) Rz(a), each product rounded in the order written.
  const double sxsy = sx * sy;
  const double cxsy = cx * sy;
  return detail::fromBlock({cy * cz, cx * sz + sxsy * cz, sx * sz - cxsy * cz,     //
                            -(cy * sz), cx * cz - sxsy * sz, sx * cz + cxsy * sz,  //
                            sy, -(sx * cy), cx * cy});
}

EulerAngles eulerZYXIntrinsic(const PGL4& m) noexcept {
  const std::array<double, 9> b = detail::blockOf(m);
  const double m00 = b[0], m10 = b[1], m20 = b[2];
  const double m01 = b[3], m11 = b[4], m21 = b[5];
  const double m02 = b[6], m12 = b[7], m22 = b[8];
  if (!detail::allFinite({m00, m10, m20, m01, m11, m21, m02, m12, m22})) [[unlikely]] {
    return nanAngles();
  }
  // Row 2 is (-sin pitch, cos pitch sin roll, cos pitch cos roll).
  const double cos_pitch = std::sqrt(m21 * m21 + m22 * m22);
  if (cos_pitch < detail::zero_length) {
    // Gimbal lock: only yaw - roll (pitch = pi/2) or yaw + roll (pitch =
    // -pi/2) is defined; roll is set to 0, and column 1 is then
    // (-sin yaw, cos yaw, 0) in both cases.
    return {cr::atan2(-m01, m11), cr::atan2(-m20, 0.0), 0.0};
  }
  const double roll = cr::atan2(m21, m22);
  const double pitch = cr::atan2(-m20, cos_pitch);
  // Yaw from m Rx(-roll), whose column 1 is (-sin yaw, cos yaw, 0): taking
  // the rounded roll back out keeps yaw consistent with it, even near
  // gimbal lock, where roll and yaw are each ill-conditioned.
  const cr::SinCos r = cr::sincos(roll);
  const double yaw = cr::atan2(r.sin * m02 - r.cos * m01, r.cos * m11 - r.sin * m12);
  return {yaw, pitch, roll};
}

EulerAngles eulerZYXExtrinsic(const PGL4& m) noexcept {
  const std::array<double, 9> b = detail::blockOf(m);
  const double m00 = b[0], m10 = b[1], m20 = b[2];
  const double m01 = b[3], m11 = b[4], m21 = b[5];
  const double m02 = b[6], m12 = b[7], m22 = b[8];
  if (!detail::allFinite({m00, m10, m20, m01, m11, m21, m02, m12, m22})) [[unlikely]] {
    return nanAngles();
  }
  // For Rx(c) Ry(b) Rz(a), column 2 is (sin b, -sin c cos b, cos c cos b).
  const double cos_b = std::sqrt(m12 * m12 + m22 * m22);
  if (cos_b < detail::zero_length) {
    // Gimbal lock: c is set to 0, and row 1 is then (sin a, cos a, 0).
    return {cr::atan2(m10, m11), cr::atan2(m02, 0.0), 0.0};
  }
  const double c = cr::atan2(-m12, m22);
  const double angle_b = cr::atan2(m02, cos_b);
  // a from Rx(-c) m, whose row 1 is (sin a, cos a, 0).
  const cr::SinCos x = cr::sincos(c);
  const double a = cr::atan2(x.cos * m10 + x.sin * m20, x.cos * m11 + x.sin * m21);
  return {a, angle_b, c};
}

}  // namespace quarn_kernel
