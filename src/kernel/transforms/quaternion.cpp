// Quaternions: the rotation of a quaternion, the quaternion of a rotation
// (Shepperd's method) and spherical linear interpolation.
#include <algorithm>
#include <cmath>

#include "kernel/transforms/transform_parts.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/transforms.hpp"

namespace quarn_kernel {
namespace {

QuaternionWXYZ nanQuaternion() noexcept {
  const double nan = detail::bitCast<double>(detail::canonical_nan_bits);
  return {nan, nan, nan, nan};
}

bool finite(QuaternionWXYZ q) noexcept {
  return detail::allFinite({q.w, q.x, q.y, q.z});
}

// q scaled by 2^-600 (exactly) when a component is so large that the sum of
// squares would overflow.
QuaternionWXYZ withoutOverflow(QuaternionWXYZ q) noexcept {
  if (std::max({std::fabs(q.w), std::fabs(q.x), std::fabs(q.y), std::fabs(q.z)}) >
      detail::huge_component) [[unlikely]] {
    const double k = detail::huge_scale;
    return {q.w * k, q.x * k, q.y * k, q.z * k};
  }
  return q;
}

// ((w*w + x*x) + y*y) + z*z.
double squaredNorm(QuaternionWXYZ q) noexcept {
  return ((q.w * q.w + q.x * q.x) + q.y * q.y) + q.z * q.z;
}

// Each component divided by the norm; q must be finite, of norm at least
// 1e-15 once scaled by withoutOverflow.
QuaternionWXYZ divided(QuaternionWXYZ q, double norm) noexcept {
  const detail::Quotients wx = detail::divide2(q.w, norm, q.x, norm);
  const detail::Quotients yz = detail::divide2(q.y, norm, q.z, norm);
  return {wx.first, wx.second, yz.first, yz.second};
}

// The zero of either sign as +0.
double positiveZero(double v) noexcept {
  return v == 0.0 ? 0.0 : v;
}

}  // namespace

PGL4 pglFromQuaternion(double w, double x, double y, double z) noexcept {
  return detail::fromBlock(detail::rotationBlock(w, x, y, z));
}

QuaternionWXYZ quaternionFromRotation(const PGL4& m) noexcept {
  const std::array<double, 9> b = detail::blockOf(m);
  const double m00 = b[0], m10 = b[1], m20 = b[2];
  const double m01 = b[3], m11 = b[4], m21 = b[5];
  const double m02 = b[6], m12 = b[7], m22 = b[8];
  // (Every branch below reads all nine elements, so a NaN or an infinity
  // among them makes q non-finite, which the test at the end catches.)
  // Shepperd's method: of 4w^2 = 1 + tr, 4x^2 = 1 + m00 - m11 - m22, ... the
  // largest (at least 1, since the four add up to 4) is kept, and the other
  // components come from sums and differences of off-diagonal elements: for
  // the w branch, 4w (w, x, y, z) = (4w^2, m21 - m12, m02 - m20, m10 - m01),
  // and likewise for the others. No cancellation in the kept square, and the
  // common factor 4w (or 4x, ...) goes with the one normalisation at the
  // end, which a block that is not exactly a rotation needs anyway. tr >=
  // m_ii, compared in the order w, x, y, z, is the same choice as the
  // largest of the four squares.
  const double trace = (m00 + m11) + m22;
  QuaternionWXYZ q{};
  if (trace >= m00 && trace >= m11 && trace >= m22) {
    q = {1.0 + trace, m21 - m12, m02 - m20, m10 - m01};
  } else if (m00 >= m11 && m00 >= m22) {
    q = {m21 - m12, ((1.0 + m00) - m11) - m22, m01 + m10, m02 + m20};
  } else if (m11 >= m22) {
    q = {m02 - m20, m01 + m10, ((1.0 - m00) + m11) - m22, m12 + m21};
  } else {
    q = {m10 - m01, m02 + m20, m12 + m21, ((1.0 - m00) - m11) + m22};
  }
  // Any multiple of q will do: scaled down when its squares would overflow.
  q = withoutOverflow(q);
  q = divided(q, std::sqrt(squaredNorm(q)));
  // q and -q are the same rotation: w >= 0, and when w is 0 the first
  // non-zero component positive.
  // (Bitwise and and or, and a product with +-1 rather than a branch: the
  // sign of w in the x, y and z branches is that of the data, and a
  // mispredicted branch would cost more than the four products.)
  const bool negate =
      (q.w < 0.0) | ((q.w == 0.0) &
                     ((q.x < 0.0) | ((q.x == 0.0) & ((q.y < 0.0) | ((q.y == 0.0) & (q.z < 0.0))))));
  const double sign = negate ? -1.0 : 1.0;
  q = {q.w * sign, q.x * sign, q.y * sign, q.z * sign};
  q = {positiveZero(q.w), positiveZero(q.x), positiveZero(q.y), positiveZero(q.z)};
  if (!finite(q)) [[unlikely]] {
    return nanQuaternion();
  }
  return q;
}

QuaternionWXYZ quaternionSlerp(QuaternionWXYZ a, QuaternionWXYZ b, double t) noexcept {
  if (!finite(a) || !finite(b) || !std::isfinite(t)) [[unlikely]] {
    return nanQuaternion();
  }
  a = withoutOverflow(a);
  b = withoutOverflow(b);
  const double a2 = squaredNorm(a);
  const double b2 = squaredNorm(b);
  const double zero2 = detail::zero_length * detail::zero_length;
  if (a2 < zero2 || b2 < zero2) {
    return nanQuaternion();
  }
  a = divided(a, std::sqrt(a2));
  b = divided(b, std::sqrt(b2));
  // The shorter arc: b or -b, whichever is nearer a.
  const double dot = ((a.w * b.w + a.x * b.x) + a.y * b.y) + a.z * b.z;
  if (dot < 0.0) {
    b = {-b.w, -b.x, -b.y, -b.z};
  }
  // The angle between a and b as 2 atan2(|a - b|, |a + b|), accurate for
  // every angle (acos of the dot product loses half the digits near 0).
  const QuaternionWXYZ d{a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z};
  const QuaternionWXYZ s{a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
  const double diff = std::sqrt(squaredNorm(d));
  if (diff == 0.0) {
    return a;
  }
  const double angle = 2.0 * cr::atan2(diff, std::sqrt(squaredNorm(s)));
  const double sin_angle = cr::sin(angle);
  const double wa = cr::sin((1.0 - t) * angle) / sin_angle;
  const double wb = cr::sin(t * angle) / sin_angle;
  QuaternionWXYZ q{wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y,
                   wa * a.z + wb * b.z};
  q = divided(q, std::sqrt(squaredNorm(q)));
  if (!finite(q)) [[unlikely]] {
    return nanQuaternion();
  }
  return q;
}

}  // namespace quarn_kernel
