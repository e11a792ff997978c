// Composing an affine transform from translation, rotation and scale, and
// taking one apart.
#include <algorithm>
#include <cmath>

#include "kernel/transforms/transform_parts.hpp"
#include "quarn/kernel/transforms.hpp"

namespace quarn_kernel {
namespace {

// Columns of a normalised block whose dot products are all below this in
// magnitude count as orthogonal: the block is a rotation up to rounding.
constexpr double orthogonality_tolerance = 1e-12;

TrsDecomposition failed(TrsStatus status) noexcept {
  const double nan = detail::bitCast<double>(detail::canonical_nan_bits);
  return {nan, nan, nan, {nan, nan, nan, nan}, nan, nan, nan, status};
}

double length(double x, double y, double z) noexcept {
  return std::sqrt((x * x + y * y) + z * z);
}

}  // namespace

PGL4 pglCompose(double tx, double ty, double tz, QuaternionWXYZ rotation, double sx, double sy,
                double sz) noexcept {
  const std::array<double, 9> r =
      detail::rotationBlock(rotation.w, rotation.x, rotation.y, rotation.z);
  // Column j of the block is column j of the rotation times the j-th scale.
  double m00 = r[0] * sx, m10 = r[1] * sx, m20 = r[2] * sx;
  double m01 = r[3] * sy, m11 = r[4] * sy, m21 = r[5] * sy;
  double m02 = r[6] * sz, m12 = r[7] * sz, m22 = r[8] * sz;
  detail::canonicalize(m00, m10, m20, m01, m11, m21, m02, m12, m22, tx, ty, tz);
  return PGL4::init({m00, m10, m20, 0.0, m01, m11, m21, 0.0, m02, m12, m22, 0.0, tx, ty, tz, 1.0});
}

TrsDecomposition decomposeAffine(const PGL4& m) noexcept {
  const std::array<double, 16>& d = m.data;
  bool finite = true;
  for (const double v : d) {
    finite = finite && std::isfinite(v);
  }
  if (!finite) [[unlikely]] {
    return failed(TrsStatus::nonfinite);
  }
  if (d[3] != 0.0 || d[7] != 0.0 || d[11] != 0.0 || d[15] == 0.0) [[unlikely]] {
    return failed(TrsStatus::projective);
  }
  // Rows 0 to 2 of the four columns, divided by w unless it is 1.
  const double w = d[15];
  std::array<double, 12> a{};
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 3; ++row) {
      const double v = d[col * 4 + row];
      a[col * 3 + row] = w == 1.0 ? v : v / w;
    }
  }
  // Element (row, col) of the block is a[col * 3 + row].
  const double m00 = a[0], m10 = a[1], m20 = a[2];
  const double m01 = a[3], m11 = a[4], m21 = a[5];
  const double m02 = a[6], m12 = a[7], m22 = a[8];
  const double l0 = length(m00, m10, m20);
  const double l1 = length(m01, m11, m21);
  const double l2 = length(m02, m12, m22);
  const double det = (m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20)) +
                     m02 * (m10 * m21 - m11 * m20);
  if (std::min({l0, l1, l2}) < detail::zero_length || det == 0.0 ||
      !detail::allFinite({l0, l1, l2})) [[unlikely]] {
    return failed(TrsStatus::singular);
  }
  // A reflection goes into the first scale factor, so that the rest is a
  // rotation.
  const double sx = det < 0.0 ? -l0 : l0;
  const double sy = l1;
  const double sz = l2;
  const PGL4 r = PGL4::init({m00 / sx, m10 / sx, m20 / sx, 0.0, m01 / sy, m11 / sy, m21 / sy, 0.0,
                             m02 / sz, m12 / sz, m22 / sz, 0.0, 0.0, 0.0, 0.0, 1.0});
  const auto column_dot = [&r](std::size_t i, std::size_t j) {
    return (r.data[i * 4] * r.data[j * 4] + r.data[i * 4 + 1] * r.data[j * 4 + 1]) +
           r.data[i * 4 + 2] * r.data[j * 4 + 2];
  };
  const bool orthogonal = std::fabs(column_dot(0, 1)) <= orthogonality_tolerance &&
                          std::fabs(column_dot(0, 2)) <= orthogonality_tolerance &&
                          std::fabs(column_dot(1, 2)) <= orthogonality_tolerance;
  return {a[9], a[10], a[11], quaternionFromRotation(r),
          sx,   sy,    sz,    orthogonal ? TrsStatus::trs : TrsStatus::sheared};
}

}  // namespace quarn_kernel
