// Projective transforms of real projective 3-space: 4x4 matrices acting on
// homogeneous points (column vectors).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/panic.hpp"

namespace quarn_kernel {

// A 4x4 matrix indexed m[row][col], the way matrices are written on paper.
using RowMajor4x4 = std::array<std::array<double, 4>, 4>;

struct PGL4;

namespace detail {
// Determinant of the 3x3 matrix left when row r and column c are struck out.
[[nodiscard]] constexpr double minor3(const PGL4& m, std::size_t r, std::size_t c) noexcept;
}  // namespace detail

// Column-major storage: element (row, col) is data[col * 4 + row], so data[0..3]
// is column 0. mul(a, b) is a*b and, applied to a point, acts with b first.
// Any 16 values are a valid PGL4, singular and non-finite ones included.
struct PGL4 {
  std::array<double, 16> data;

  [[nodiscard]] static constexpr PGL4 identity() noexcept {
    return PGL4{{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}};
  }

  // The 16 values verbatim, in storage order: column after column.
  [[nodiscard, gnu::always_inline]] static constexpr PGL4 init(
      std::array<double, 16> values) noexcept {
    return PGL4{values};
  }

  // Element (row, col) becomes m[row][col].
  [[nodiscard]] static constexpr PGL4 fromRowMajor(RowMajor4x4 m) noexcept {
    PGL4 result{};
    for (std::size_t col = 0; col < 4; ++col) {
      for (std::size_t row = 0; row < 4; ++row) {
        result.data[col * 4 + row] = m[row][col];
      }
    }
    return result;
  }

  // An index of 4 or more panics ("index out of bounds: index {i}, len 4"); in a
  // constant expression it is a compile error, since the panic is not constexpr.
  [[nodiscard, gnu::always_inline]] constexpr double get(std::size_t row,
                                                         std::size_t col) const noexcept {
    if (row >= 4) [[unlikely]] {
      panicIndexOutOfBounds(row, 4);
    }
    if (col >= 4) [[unlikely]] {
      panicIndexOutOfBounds(col, 4);
    }
    return data[col * 4 + row];
  }

  [[gnu::always_inline]] constexpr void set(std::size_t row, std::size_t col, double val) noexcept {
    if (row >= 4) [[unlikely]] {
      panicIndexOutOfBounds(row, 4);
    }
    if (col >= 4) [[unlikely]] {
      panicIndexOutOfBounds(col, 4);
    }
    data[col * 4 + row] = val;
  }

  // The image of v, neither dehomogenised nor normalised. Each row's sum starts
  // at 0.0 and adds the columns in order x, y, z, w.
  [[nodiscard]] constexpr HomVec4 apply(HomVec4 v) const noexcept {
    const std::array<double, 4> comp{v.x, v.y, v.z, v.w};
    std::array<double, 4> result{0.0, 0.0, 0.0, 0.0};
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t col = 0; col < 4; ++col) {
        result[row] = result[row] + get(row, col) * comp[col];
      }
    }
    return HomVec4::init(result[0], result[1], result[2], result[3]);
  }

  // a*b; each element sums k = 0..3 from 0.0.
  [[nodiscard]] static constexpr PGL4 mul(PGL4 a, PGL4 b) noexcept {
    PGL4 result{};
    for (std::size_t col = 0; col < 4; ++col) {
      for (std::size_t row = 0; row < 4; ++row) {
        double sum = 0.0;
        for (std::size_t k = 0; k < 4; ++k) {
          sum = sum + a.get(row, k) * b.get(k, col);
        }
        result.set(row, col, sum);
      }
    }
    return result;
  }

  [[nodiscard]] constexpr PGL4 transpose() const noexcept {
    PGL4 result{};
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t col = 0; col < 4; ++col) {
        result.set(row, col, get(col, row));
      }
    }
    return result;
  }

  // Cofactor expansion along row 0: ((g0*M0 - g1*M1) + g2*M2) - g3*M3.
  [[nodiscard]] constexpr double det() const noexcept {
    const double g0 = get(0, 0);
    const double g1 = get(0, 1);
    const double g2 = get(0, 2);
    const double g3 = get(0, 3);
    return ((g0 * detail::minor3(*this, 0, 0) - g1 * detail::minor3(*this, 0, 1)) +
            g2 * detail::minor3(*this, 0, 2)) -
           g3 * detail::minor3(*this, 0, 3);
  }

  // Every element times |det|^(-1/4), so the determinant becomes +1 or -1 (its
  // sign is kept). A determinant of magnitude strictly below 1e-15 returns the
  // matrix unchanged; a NaN determinant makes every element NaN.
  [[nodiscard]] PGL4 normalizeDet() const noexcept;

  // Newton-Schulz approximation of (self + delta*I)^-1: starts from the
  // transpose over the squared Frobenius norm and iterates X <- X(2I - MX) until
  // max|MX - I| < 1e-12 or max_iter iterations are spent. Never fails; it returns
  // the last iterate, whether or not it converged.
  [[nodiscard]] PGL4 inverse(double delta, std::uint32_t max_iter) const noexcept;
};

namespace detail {

constexpr double minor3(const PGL4& m, std::size_t r, std::size_t c) noexcept {
  std::array<std::array<double, 3>, 3> s{};
  std::size_t si = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i == r) {
      continue;
    }
    std::size_t sj = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      if (j == c) {
        continue;
      }
      s[si][sj] = m.get(i, j);
      ++sj;
    }
    ++si;
  }
  return s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]) -
         s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]) +
         s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
}

constexpr bool isFinite(double v) noexcept {
  return v == v && v != std::numeric_limits<double>::infinity() &&
         v != -std::numeric_limits<double>::infinity();
}

// Deliberately declared and never defined, and not constexpr: reaching a call
// to it during constant evaluation is a compile error that names the cause.
void pglFromHomogeneous_matrix_is_singular();

}  // namespace detail

// The identity with column 3 = (tx, ty, tz, 1).
[[nodiscard]] constexpr PGL4 pglTranslate(double tx, double ty, double tz) noexcept {
  return PGL4::init({1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, tx, ty, tz, 1.0});
}

// diag(sx, sy, sz, 1).
[[nodiscard]] constexpr PGL4 pglScale(double sx, double sy, double sz) noexcept {
  return PGL4::init({sx, 0.0, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, 0.0, sz, 0.0, 0.0, 0.0, 0.0, 1.0});
}

// Rotation by `angle` radians about the z axis, counter-clockwise seen from +z
// (the x axis turns towards the y axis).
[[nodiscard]] PGL4 pglRotateZ(double angle) noexcept;

// PGL4::fromRowMajor(m) for a matrix fixed at build time. A singular m is
// rejected at build time: the compile error names
// detail::pglFromHomogeneous_matrix_is_singular. Singular here means that an
// element is not finite (NaN or infinite), or that det() is exactly zero or
// not finite. (g++ already refuses the overflowing product of a determinant
// that overflows, so there the error names that product instead.)
consteval PGL4 pglFromHomogeneous(RowMajor4x4 m) {
  const PGL4 result = PGL4::fromRowMajor(m);
  // Elements first: arithmetic that makes a NaN is no constant expression, and
  // the diagnostic should name the cause.
  for (const double v : result.data) {
    if (!detail::isFinite(v)) {
      detail::pglFromHomogeneous_matrix_is_singular();
    }
  }
  const double d = result.det();
  if (!detail::isFinite(d) || d == 0.0) {
    detail::pglFromHomogeneous_matrix_is_singular();
  }
  return result;
}

}  // namespace quarn_kernel
