// The steps that several builders of quarn/kernel/transforms.hpp share: the
// rotation matrix of a quaternion, finiteness tests, the scaling of vectors
// whose squares would overflow, and the matrix of canonical NaNs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>

#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_kernel::detail {

// A norm, length or divisor of smaller magnitude counts as zero.
inline constexpr double zero_length = 1e-15;

// Vectors whose sum of squares overflows are scaled by 2^-600 (exactly)
// and the sum formed again; huge_component is the test of the functions
// that scale before summing.
inline constexpr double huge_component = 0x1p500;
inline constexpr double huge_scale = 0x1p-600;
inline constexpr double largest = std::numeric_limits<double>::max();

[[nodiscard]] inline bool allFinite(std::initializer_list<double> values) noexcept {
  bool finite = true;
  for (const double v : values) {
    finite = finite && std::isfinite(v);
  }
  return finite;
}

// Every NaN among the values replaced by the canonical one, in place. The
// values are tested while they are still scalars in registers: a test on
// the stored matrix (canonicalizeNaNs) or on an array would reload narrow
// stores as wide vectors, and the failed store-to-load forwarding would
// cost more than the builder itself.
template <typename... Values>
[[gnu::always_inline]] inline void canonicalize(Values&... v) noexcept {
  if (rarely(((v != v) | ...))) {
    ((v = canonicalNaN(v)), ...);
  }
}

// a / b and c / d in one two-lane division: each lane the correctly rounded
// IEEE quotient, the same bits as two scalar divisions, at the cost of one
// where the processor divides two doubles at once.
struct Quotients {
  double first;
  double second;
};

[[gnu::always_inline]] inline Quotients divide2(double a, double b, double c, double d) noexcept {
  typedef double F64x2 __attribute__((vector_size(16)));
  const F64x2 q = F64x2{a, c} / F64x2{b, d};
  return {q[0], q[1]};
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
// quaternionBlock(w, x, y, z, 2 / |q|^2), after scaling q by 2^-600 when
// |q|^2 overflows.
[[nodiscard]] inline std::array<double, 9> rotationBlock(double w, double x, double y,
                                                         double z) noexcept {
  double norm2 = ((w * w + x * x) + y * y) + z * z;
  // One test on the common path: NaN, overflow and tiny norms all fail it.
  if (!(norm2 >= zero_length * zero_length && norm2 <= largest)) [[unlikely]] {
    if (!allFinite({w, x, y, z})) {
      const double nan = bitCast<double>(canonical_nan_bits);
      return {nan, nan, nan, nan, nan, nan, nan, nan, nan};
    }
    if (norm2 < zero_length * zero_length) {
      return {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    }
    // Finite components whose squares overflow.
    w = w * huge_scale;
    x = x * huge_scale;
    y = y * huge_scale;
    z = z * huge_scale;
    norm2 = ((w * w + x * x) + y * y) + z * z;
  }
  // 2 / |q|^2 scales the products so that q need not be normalised first.
  return quaternionBlock(w, x, y, z, 2.0 / norm2);
}

// The 4x4 matrix with the 3x3 block b (storage order), zero translation and
// row 3 = (0, 0, 0, 1).
[[nodiscard]] inline PGL4 fromBlock(const std::array<double, 9>& block) noexcept {
  double b0 = block[0], b1 = block[1], b2 = block[2], b3 = block[3], b4 = block[4];
  double b5 = block[5], b6 = block[6], b7 = block[7], b8 = block[8];
  canonicalize(b0, b1, b2, b3, b4, b5, b6, b7, b8);
  return PGL4::init({b0, b1, b2, 0.0, b3, b4, b5, 0.0, b6, b7, b8, 0.0, 0.0, 0.0, 0.0, 1.0});
}

// Element (row, col) of the upper-left block of m, for the formulas that
// read the block on paper.
[[nodiscard]] inline std::array<double, 9> blockOf(const PGL4& m) noexcept {
  return {m.data[0], m.data[1], m.data[2], m.data[4], m.data[5],
          m.data[6], m.data[8], m.data[9], m.data[10]};
}

}  // namespace quarn_kernel::detail
