// The steps that several builders of quarn/kernel/transforms.hpp share: the
// rotation matrix of a quaternion, finiteness tests, the scaling of vectors
// whose squares would overflow, and the matrix of canonical NaNs.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>

#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_kernel::detail {

// A norm, length or divisor of smaller magnitude counts as zero.
inline constexpr double zero_length = 1e-15;

// Components above this magnitude are scaled by 2^-600 (exactly) before
// their squares are summed, which would otherwise overflow.
inline constexpr double huge_component = 0x1p500;
inline constexpr double huge_scale = 0x1p-600;

[[nodiscard]] inline bool allFinite(std::initializer_list<double> values) noexcept {
  bool finite = true;
  for (const double v : values) {
    finite = finite && std::isfinite(v);
  }
  return finite;
}

// The matrix whose 16 elements are the canonical NaN.
[[nodiscard]] inline PGL4 nanMatrix() noexcept {
  const double nan = bitCast<double>(canonical_nan_bits);
  PGL4 result{};
  result.data.fill(nan);
  return result;
}

// The identity with its upper-left 3x3 block made of canonical NaNs.
[[nodiscard]] inline PGL4 nanRotation() noexcept {
  const double nan = bitCast<double>(canonical_nan_bits);
  return PGL4::init(
      {nan, nan, nan, 0.0, nan, nan, nan, 0.0, nan, nan, nan, 0.0, 0.0, 0.0, 0.0, 1.0});
}

// The rotation block of the quaternion (w, x, y, z) scaled by s, which is
// 2 / |q|^2 (so that q need not be a unit quaternion), in storage order
// (columns 0, 1, 2 of rows 0, 1, 2). The operations, each rounded:
//   xs = x*s, ys = y*s, zs = z*s;
//   wx = w*xs, wy = w*ys, wz = w*zs, xx = x*xs, xy = x*ys, xz = x*zs,
//   yy = y*ys, yz = y*zs, zz = z*zs;
//   column 0: 1 - (yy + zz), xy + wz, xz - wy
//   column 1: xy - wz, 1 - (xx + zz), yz + wx
//   column 2: xz + wy, yz - wx, 1 - (xx + yy)
[[nodiscard]] inline std::array<double, 9> quaternionBlock(double w, double x, double y, double z,
                                                           double s) noexcept {
  const double xs = x * s;
  const double ys = y * s;
  const double zs = z * s;
  const double wx = w * xs;
  const double wy = w * ys;
  const double wz = w * zs;
  const double xx = x * xs;
  const double xy = x * ys;
  const double xz = x * zs;
  const double yy = y * ys;
  const double yz = y * zs;
  const double zz = z * zs;
  return {1.0 - (yy + zz), xy + wz,         xz - wy,  //
          xy - wz,         1.0 - (xx + zz), yz + wx,  //
          xz + wy,         yz - wx,         1.0 - (xx + yy)};
}

// The rotation block of the quaternion (w, x, y, z) normalised, in storage
// order: canonical NaNs when a component is NaN or infinite, the identity
// when |q|^2 = ((w*w + x*x) + y*y) + z*z is below 1e-30, and otherwise
// quaternionBlock(w, x, y, z, 2 / |q|^2), after scaling q by 2^-600 when a
// component is above 2^500 in magnitude.
[[nodiscard]] inline std::array<double, 9> rotationBlock(double w, double x, double y,
                                                         double z) noexcept {
  if (!allFinite({w, x, y, z})) [[unlikely]] {
    const double nan = bitCast<double>(canonical_nan_bits);
    return {nan, nan, nan, nan, nan, nan, nan, nan, nan};
  }
  if (std::fmax(std::fmax(std::fabs(w), std::fabs(x)), std::fmax(std::fabs(y), std::fabs(z))) >
      huge_component) [[unlikely]] {
    w = w * huge_scale;
    x = x * huge_scale;
    y = y * huge_scale;
    z = z * huge_scale;
  }
  const double norm2 = ((w * w + x * x) + y * y) + z * z;
  if (norm2 < zero_length * zero_length) {
    return {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
  }
  // 2 / |q|^2 scales the products so that q need not be normalised first.
  return quaternionBlock(w, x, y, z, 2.0 / norm2);
}

// The 4x4 matrix with the 3x3 block b (storage order), zero translation and
// row 3 = (0, 0, 0, 1).
[[nodiscard]] inline PGL4 fromBlock(const std::array<double, 9>& b) noexcept {
  PGL4 result = PGL4::init(
      {b[0], b[1], b[2], 0.0, b[3], b[4], b[5], 0.0, b[6], b[7], b[8], 0.0, 0.0, 0.0, 0.0, 1.0});
  canonicalizeNaNs(result.data);
  return result;
}

// Element (row, col) of the upper-left block of m, for the formulas that
// read the block on paper.
[[nodiscard]] inline std::array<double, 9> blockOf(const PGL4& m) noexcept {
  return {m.data[0], m.data[1], m.data[2], m.data[4], m.data[5],
          m.data[6], m.data[8], m.data[9], m.data[10]};
}

}  // namespace quarn_kernel::detail
