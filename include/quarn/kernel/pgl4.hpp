/// @file
/// PGL4, a projective transform of real projective 3-space as a 4x4 matrix
/// acting on homogeneous points (column vectors), and its builders.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/bit_cast.hpp"
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/panic.hpp"

namespace quarn_kernel {

/// A 4x4 matrix indexed m[row][col], the way matrices are written on paper
/// (PGL4 itself stores columns; see PGL4::fromRowMajor()).
using RowMajor4x4 = std::array<std::array<double, 4>, 4>;

struct PGL4;
struct InverseReport;

namespace detail {
// Determinant of the 3x3 matrix left when row r and column c are struck out.
[[nodiscard]] constexpr double minor3(const PGL4& m, std::size_t r, std::size_t c) noexcept;

// PGL4::det's cofactor expansion, its NaNs as the arithmetic makes them.
[[nodiscard]] constexpr double detExpansion(const PGL4& m) noexcept;

// The iteration of PGL4::inverse as plain loops: the last iterate, M_reg times
// it, and the number of iterations run.
struct NewtonSchulzState;
[[nodiscard]] constexpr NewtonSchulzState newtonSchulz(const PGL4& m, double delta,
                                                       std::uint32_t max_iter) noexcept;

#if QUARN_KERNEL_VECTORS
// The run-time forms of PGL4::apply, mul and transpose, defined below.
[[nodiscard, gnu::always_inline]] inline HomVec4 applyVectors(const PGL4& m, HomVec4 v) noexcept;
// canonical_nans false leaves NaNs as the arithmetic makes them: only for the
// benchmark that measures what the canonical ones cost.
template <bool canonical_nans = true>
[[nodiscard, gnu::always_inline]] inline PGL4 mulVectors(const PGL4& a, const PGL4& b) noexcept;
[[nodiscard, gnu::always_inline]] inline PGL4 transposeVectors(const PGL4& m) noexcept;
#if defined(__AVX512F__)
[[nodiscard, gnu::always_inline]] inline double detVectors(const PGL4& m) noexcept;
#endif
// The run-time form of PGL4::inverseReport, in inverse.cpp beside inverse.
[[nodiscard]] InverseReport inverseReportVectors(const PGL4& m, double delta,
                                                 std::uint32_t max_iter) noexcept;
#endif
}  // namespace detail

/// A projective transform: a 4x4 matrix of doubles acting on HomVec4 points
/// as column vectors.
///
/// Storage is column-major: element (row, col) is data[col * 4 + row], so
/// data[0..3] is column 0. mul(a, b) is a*b and, applied to a point, acts
/// with b first. Any 16 values are a valid PGL4, singular and non-finite ones
/// included; every k*M with k != 0 is the same projective transform.
///
/// @par Bit-exactness
/// apply(), mul(), transpose(), det(), adjugate() and closedFormInverse() run
/// as vector code at run time (two, four or eight doubles per instruction, by
/// the instruction set the caller is built for; closedFormInverse(), in a
/// build without AVX-512, by the widest one the processor has) and as plain
/// loops in constant expressions. Both compute the
/// same products and the same sums in the same order, element by element, so
/// the bits do not depend on the instruction set, the optimisation level or
/// constant evaluation, in any rounding direction.
///
/// @par NaN results
/// Every element an operation computes that is NaN is the canonical quiet
/// NaN 0x7ff8000000000000 (positive, payload zero), whatever NaN the
/// arithmetic formed; elements an operation only moves (transpose(), get(),
/// init(), the builders' arguments, a matrix returned unchanged by a
/// fallback) keep their bits.
struct alignas(16) PGL4 {
  /// The 16 elements, column after column: element (row, col) is
  /// data[col * 4 + row].
  std::array<double, 16> data;

  /// The identity transform.
  /// @return diag(1, 1, 1, 1).
  [[nodiscard]] static constexpr PGL4 identity() noexcept {
    return PGL4{{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}};
  }

  /// The 16 values verbatim, in storage order. Always inlined.
  /// @param values  the elements column after column: values[col * 4 + row]
  ///                is element (row, col). Any doubles.
  /// @return        PGL4{values}.
  [[nodiscard, gnu::always_inline]] static constexpr PGL4 init(
      std::array<double, 16> values) noexcept {
    return PGL4{values};
  }

  /// The matrix as written on paper, row after row.
  /// @param m  m[row][col] is element (row, col). Any doubles.
  /// @return   the PGL4 whose element (row, col) is m[row][col].
  [[nodiscard]] static constexpr PGL4 fromRowMajor(RowMajor4x4 m) noexcept {
    PGL4 result{};
    for (std::size_t col = 0; col < 4; ++col) {
      for (std::size_t row = 0; row < 4; ++row) {
        result.data[col * 4 + row] = m[row][col];
      }
    }
    return result;
  }

  /// Element (row, col). Always inlined.
  /// @param row,col  indices in [0, 3].
  /// @return         data[col * 4 + row].
  /// @par Errors
  /// An index of 4 or more panics with "index out of bounds: index {i}, len 4"
  /// (row checked first; see setPanicHandler()). In a constant expression it
  /// is a compile error, since the panic is not constexpr.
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

  /// Writes element (row, col); the only operation that changes a PGL4 in
  /// place. Always inlined.
  /// @param row,col  indices in [0, 3].
  /// @param val      the new value, any double.
  /// @par Errors
  /// As for get(): an index of 4 or more panics.
  [[gnu::always_inline]] constexpr void set(std::size_t row, std::size_t col, double val) noexcept {
    if (row >= 4) [[unlikely]] {
      panicIndexOutOfBounds(row, 4);
    }
    if (col >= 4) [[unlikely]] {
      panicIndexOutOfBounds(col, 4);
    }
    data[col * 4 + row] = val;
  }

  /// The image of the point v under the transform.
  /// @param v  any point.
  /// @return   M*v, neither dehomogenised nor normalised.
  /// @par Bit-exactness
  /// Row r of the result is (((0.0 + m(r,0)*v.x) + m(r,1)*v.y) + m(r,2)*v.z)
  /// + m(r,3)*v.w: the sum starts at +0.0 and adds the columns in order, each
  /// operation rounded on its own.
  [[nodiscard]] constexpr HomVec4 apply(HomVec4 v) const noexcept {
#if QUARN_KERNEL_VECTORS
    if (!std::is_constant_evaluated()) {
      return detail::applyVectors(*this, v);
    }
#endif
    const std::array<double, 4> comp{v.x, v.y, v.z, v.w};
    std::array<double, 4> result{0.0, 0.0, 0.0, 0.0};
    for (std::size_t row = 0; row < 4; ++row) {
      for (std::size_t col = 0; col < 4; ++col) {
        result[row] = result[row] + get(row, col) * comp[col];
      }
    }
    return HomVec4::init(detail::canonicalNaN(result[0]), detail::canonicalNaN(result[1]),
                         detail::canonicalNaN(result[2]), detail::canonicalNaN(result[3]));
  }

  /// The matrix product a*b: the transform that applies b first, then a.
  /// @param a,b  any matrices.
  /// @return     a*b.
  /// @par Bit-exactness
  /// Element (i, j) is the sum of a(i, k) * b(k, j) over k = 0, 1, 2, 3 in
  /// order, starting from +0.0, each operation rounded on its own.
  [[nodiscard]] static constexpr PGL4 mul(PGL4 a, PGL4 b) noexcept {
#if QUARN_KERNEL_VECTORS
    if (!std::is_constant_evaluated()) {
      return detail::mulVectors(a, b);
    }
#endif
    PGL4 result{};
    for (std::size_t col = 0; col < 4; ++col) {
      for (std::size_t row = 0; row < 4; ++row) {
        double sum = 0.0;
        for (std::size_t k = 0; k < 4; ++k) {
          sum = sum + a.get(row, k) * b.get(k, col);
        }
        result.set(row, col, detail::canonicalNaN(sum));
      }
    }
    return result;
  }

  /// The transpose: rows become columns. Exact (elements are moved, not
  /// computed).
  /// @return the matrix whose element (row, col) is this one's (col, row).
  [[nodiscard]] constexpr PGL4 transpose() const noexcept {
#if QUARN_KERNEL_VECTORS
    if (!std::is_constant_evaluated()) {
      return detail::transposeVectors(*this);
    }
#endif
    const std::array<double, 16>& d = data;
    return PGL4{{d[0], d[4], d[8], d[12], d[1], d[5], d[9], d[13], d[2], d[6], d[10], d[14], d[3],
                 d[7], d[11], d[15]}};
  }

  /// The determinant.
  /// @return the determinant, any double (NaN when an element is NaN, or from
  ///         inf - inf).
  /// @par Bit-exactness
  /// Cofactor expansion along row 0: ((m00*M0 - m01*M1) + m02*M2) - m03*M3,
  /// where Mj is the 3x3 minor without row 0 and column j. Each minor expands
  /// along its first row, (a*(e*i - f*h) - b*(d*i - f*g)) + c*(d*h - e*g),
  /// and the six 2x2 determinants of rows 2 and 3 that the minors share are
  /// each formed once, by the same products and differences in the same
  /// order.
  [[nodiscard]] constexpr double det() const noexcept {
    // (The four minors share their 2x2 determinants of rows 2 and 3, so each
    // of those six is computed once: the same products and differences that
    // detail::minor3 forms, in the same order.)
#if QUARN_KERNEL_VECTORS && defined(__AVX512F__)
    if (!std::is_constant_evaluated()) {
      return detail::canonicalNaN(detail::detVectors(*this));
    }
#endif
    return detail::canonicalNaN(detail::detExpansion(*this));
  }

  /// The same projective transform scaled to determinant +1 or -1.
  /// @return every element times k = cr::invFourthRoot(|det()|), the
  ///         correctly rounded |det()|^(-1/4), so that the
  ///         determinant becomes +-1 up to rounding (det(kM) = k^4 det(M));
  ///         its sign is kept.
  /// @par Fallbacks
  /// A determinant of magnitude strictly below 1e-15 returns the matrix
  /// unchanged; a NaN determinant makes every element NaN.
  /// @par Bit-exactness
  /// One correctly rounded power, then 16 products: the same bits
  /// everywhere.
  [[nodiscard]] PGL4 normalizeDet() const noexcept;

  /// Newton–Schulz approximation of the inverse of the regularised matrix
  /// M + delta*I.
  ///
  /// delta shifts the diagonal before inverting: delta = 0 inverts M itself;
  /// a small positive delta (1e-10, say) moves a singular M off singularity
  /// (M + delta*I is singular only when -delta is an eigenvalue of M) at the
  /// price of a bias of order delta in the result. The iteration starts from
  /// X0 = (M + delta*I)^T / |M + delta*I|_F^2, from which it converges for
  /// every invertible matrix, and repeats X <- X(2I - (M + delta*I)X) until
  /// every element of (M + delta*I)X - I is below 1e-12 in magnitude or
  /// max_iter iterations are spent. Convergence is quadratic once it sets in,
  /// but the iterations needed grow with the condition number: about 10 for
  /// diag(2, 3, 4, 1), many more for ill-conditioned matrices.
  ///
  /// @param delta     added to each diagonal element once; any double.
  /// @param max_iter  iteration limit; 0 returns X0.
  /// @return          the last iterate, whether or not it converged (the
  ///                  function reports nothing; inverseReport() returns the
  ///                  same matrix with the iterations, the residual and
  ///                  whether it converged). NaN everywhere when M + delta*I is the zero
  ///                  matrix (X0 is 0/0) or holds a NaN.
  /// @par Bit-exactness
  /// Every product is mul()'s, every sum in its order; the iterates are the
  /// same bits on every platform and instruction set.
  [[nodiscard]] PGL4 inverse(double delta, std::uint32_t max_iter) const noexcept;

  /// inverse(delta, max_iter), bit for bit, with how the iteration ended.
  /// @param delta     added to each diagonal element once, as in inverse().
  /// @param max_iter  iteration limit, as in inverse().
  /// @return          the matrix of inverse(delta, max_iter); the iterations
  ///                  run (0 when max_iter is 0); the residual, the largest
  ///                  |element of M_reg X - I| for the returned X over the 16
  ///                  elements in storage order, NaN elements ignored (for
  ///                  max_iter 0 that of the initial guess); and whether it
  ///                  converged: residual below 1e-12 and no element of
  ///                  M_reg X - I NaN, so a matrix of NaN never counts as
  ///                  converged.
  /// @par Bit-exactness
  /// The same products and sums as inverse(); the residual is that of its
  /// last check.
  [[nodiscard]] constexpr InverseReport inverseReport(double delta,
                                                      std::uint32_t max_iter) const noexcept;

  /// The classical adjoint, which for a projective transform is its inverse
  /// transform, with no division at all.
  ///
  /// mul(*this, adjugate()) is det() * I up to rounding, and a non-zero
  /// multiple of a matrix is the same projective map. Defined for every
  /// matrix, singular ones included.
  /// @return  element (row, col) is the cofactor of element (col, row): the
  ///          3x3 minor with row col and column row struck out, expanded as
  ///          det()'s minors are, formed as 0.0 - minor when row + col is odd
  ///          (so a zero cofactor is +0.0, never -0.0).
  /// @par Bit-exactness
  /// The same products and differences in the same order in constant
  /// expressions and in every vector kernel.
  [[nodiscard]] constexpr PGL4 adjugate() const noexcept;

  /// The inverse in closed form: the adjugate divided by the determinant.
  /// @return  every element of adjugate() divided by det(), a true division
  ///          per element (not a product with 1/det).
  /// @par Fallbacks
  /// A determinant of magnitude strictly below 1e-15 returns the matrix
  /// unchanged; a NaN determinant makes every element NaN.
  /// @par Bit-exactness
  /// The same bits in constant expressions and in every vector kernel.
  [[nodiscard]] constexpr PGL4 closedFormInverse() const noexcept;
};

/// What PGL4::inverseReport() returns: the Newton–Schulz inverse and how its
/// iteration ended.
struct InverseReport {
  PGL4 inverse;              ///< bit for bit PGL4::inverse(delta, max_iter)
  std::uint32_t iterations;  ///< iterations run, at most max_iter
  double residual;           ///< largest |element of M_reg X - I|, NaNs ignored
  bool converged;            ///< residual < 1e-12 and no NaN in M_reg X - I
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

// |v|, the sign bit cleared as std::fabs does, in constant expressions too.
[[nodiscard]] constexpr double magnitude(double v) noexcept {
  return bitCast<double>(bitCast<std::uint64_t>(v) & ~(std::uint64_t{1} << 63U));
}

// A divisor of smaller magnitude (strictly) counts as zero.
inline constexpr double divisor_floor = 1e-15;

// The Newton-Schulz iteration has converged once every |element of M*X - I|
// is below this.
inline constexpr double residual_bound = 1e-12;

struct NewtonSchulzState {
  PGL4 x;
  PGL4 mx;
  std::uint32_t iterations;
};

constexpr NewtonSchulzState newtonSchulz(const PGL4& m, double delta,
                                         std::uint32_t max_iter) noexcept {
  // Element i of the identity, in storage order.
  auto id = [](std::size_t i) { return i % 5 == 0 ? 1.0 : 0.0; };
  PGL4 m_reg = m;
  for (std::size_t i = 0; i < 4; ++i) {
    m_reg.set(i, i, m_reg.get(i, i) + delta);
  }
  double norm_sq = 0.0;
  for (std::size_t i = 0; i < 16; ++i) {
    norm_sq = norm_sq + m_reg.data[i] * m_reg.data[i];
  }
  // X0 = M^T / |M|_F^2; a zero matrix gives 0/0, NaN all the way through.
  PGL4 x = m_reg.transpose();
  for (std::size_t i = 0; i < 16; ++i) {
    x.data[i] = x.data[i] / norm_sq;
  }
  PGL4 mx = PGL4::mul(m_reg, x);
  std::uint32_t iterations = 0;
  while (iterations < max_iter) {
    PGL4 two_i_minus_mx{};
    for (std::size_t i = 0; i < 16; ++i) {
      two_i_minus_mx.data[i] = 2.0 * id(i) - mx.data[i];
    }
    x = PGL4::mul(x, two_i_minus_mx);
    mx = PGL4::mul(m_reg, x);
    ++iterations;
    // The NaN-ignoring maximum is below the bound exactly when no element
    // reaches it (a NaN never compares >=).
    bool reached = false;
    for (std::size_t i = 0; i < 16; ++i) {
      reached = reached || magnitude(mx.data[i] - id(i)) >= residual_bound;
    }
    if (!reached) {
      break;
    }
  }
  for (double& v : x.data) {
    v = canonicalNaN(v);
  }
  return {x, mx, iterations};
}

#if QUARN_KERNEL_VECTORS

// Column k of a matrix is data[4k .. 4k+3]: rows 0..3 side by side, so one
// product of a column with a broadcast scalar is one term of four row sums.
// Every sum below starts at +0.0 (F64x2{} and the like) and adds its terms in
// k order, as in the plain loops; only the lanes run side by side.

inline HomVec4 applyVectors(const PGL4& m, HomVec4 v) noexcept {
  HomVec4 result;
#if defined(__AVX__)
  const F64x4m* c = reinterpret_cast<const F64x4m*>(m.data.data());
  const F64x4 p = *reinterpret_cast<const F64x4m*>(&v.x);
  F64x4 r = F64x4{} + c[0] * __builtin_shufflevector(p, p, 0, 0, 0, 0);
  r = r + c[1] * __builtin_shufflevector(p, p, 1, 1, 1, 1);
  r = r + c[2] * __builtin_shufflevector(p, p, 2, 2, 2, 2);
  r = r + c[3] * __builtin_shufflevector(p, p, 3, 3, 3, 3);
  canonicalizeLanes(r);
  *reinterpret_cast<F64x4m*>(&result.x) = r;
#else
  // c[2k] holds rows 0, 1 of column k and c[2k + 1] rows 2, 3.
  const F64x2* c = reinterpret_cast<const F64x2*>(m.data.data());
  const F64x2 xy = *reinterpret_cast<const F64x2*>(&v.x);
  const F64x2 zw = *reinterpret_cast<const F64x2*>(&v.z);
  const F64x2 vx = __builtin_shufflevector(xy, xy, 0, 0);
  const F64x2 vy = __builtin_shufflevector(xy, xy, 1, 1);
  const F64x2 vz = __builtin_shufflevector(zw, zw, 0, 0);
  const F64x2 vw = __builtin_shufflevector(zw, zw, 1, 1);
  F64x2 lo = F64x2{} + c[0] * vx;
  F64x2 hi = F64x2{} + c[1] * vx;
  lo = lo + c[2] * vy;
  hi = hi + c[3] * vy;
  lo = lo + c[4] * vz;
  hi = hi + c[5] * vz;
  lo = lo + c[6] * vw;
  hi = hi + c[7] * vw;
  *reinterpret_cast<F64x2*>(&result.x) = lo;
  *reinterpret_cast<F64x2*>(&result.z) = hi;
  const F64x2 rows[2] = {lo, hi};
  if (rarely(anyNaN(rows))) {
    replaceNaNs(&result.x, 4);
  }
#endif
  return result;
}

template <bool canonical_nans>
inline PGL4 mulVectors(const PGL4& a, const PGL4& b) noexcept {
  PGL4 result;
#if defined(__AVX__)
  // b(k, col) is broadcast straight from memory, which costs a load and no
  // shuffle (with AVX-512 this beat two columns per register, whose
  // broadcasts are shuffles).
  const F64x4m* ac = reinterpret_cast<const F64x4m*>(a.data.data());
  F64x4 cols[4];
  for (std::size_t col = 0; col < 4; ++col) {
    const double* bj = b.data.data() + 4 * col;
    F64x4 s = F64x4{} + ac[0] * F64x4{bj[0], bj[0], bj[0], bj[0]};
    s = s + ac[1] * F64x4{bj[1], bj[1], bj[1], bj[1]};
    s = s + ac[2] * F64x4{bj[2], bj[2], bj[2], bj[2]};
    s = s + ac[3] * F64x4{bj[3], bj[3], bj[3], bj[3]};
    cols[col] = s;
  }
  F64x4m* rc = reinterpret_cast<F64x4m*>(result.data.data());
  for (std::size_t col = 0; col < 4; ++col) {
    rc[col] = cols[col];
  }
  if constexpr (canonical_nans) {
    if (rarely(anyNaN(cols))) {
      replaceNaNs(result.data.data(), 16);
    }
  }
#else
  const F64x2* ac = reinterpret_cast<const F64x2*>(a.data.data());
  const F64x2* bc = reinterpret_cast<const F64x2*>(b.data.data());
  F64x2 halves[8];  // rows 0, 1 and rows 2, 3 of each column
  for (std::size_t col = 0; col < 4; ++col) {
    const F64x2 b01 = bc[2 * col];
    const F64x2 b23 = bc[2 * col + 1];
    const F64x2 b0 = __builtin_shufflevector(b01, b01, 0, 0);
    const F64x2 b1 = __builtin_shufflevector(b01, b01, 1, 1);
    const F64x2 b2 = __builtin_shufflevector(b23, b23, 0, 0);
    const F64x2 b3 = __builtin_shufflevector(b23, b23, 1, 1);
    F64x2 lo = F64x2{} + ac[0] * b0;
    F64x2 hi = F64x2{} + ac[1] * b0;
    lo = lo + ac[2] * b1;
    hi = hi + ac[3] * b1;
    lo = lo + ac[4] * b2;
    hi = hi + ac[5] * b2;
    lo = lo + ac[6] * b3;
    hi = hi + ac[7] * b3;
    halves[2 * col] = lo;
    halves[2 * col + 1] = hi;
  }
  F64x2* rc = reinterpret_cast<F64x2*>(result.data.data());
  for (std::size_t i = 0; i < 8; ++i) {
    rc[i] = halves[i];
  }
  if constexpr (canonical_nans) {
    if (rarely(anyNaN(halves))) {
      replaceNaNs(result.data.data(), 16);
    }
  }
#endif
  return result;
}

inline PGL4 transposeVectors(const PGL4& m) noexcept {
  PGL4 result;
#if defined(__AVX512F__)
  const F64x8m* mc = reinterpret_cast<const F64x8m*>(m.data.data());
  F64x8m* rc = reinterpret_cast<F64x8m*>(result.data.data());
  rc[0] = __builtin_shufflevector(mc[0], mc[1], 0, 4, 8, 12, 1, 5, 9, 13);
  rc[1] = __builtin_shufflevector(mc[0], mc[1], 2, 6, 10, 14, 3, 7, 11, 15);
#else
  // Four 2x2 blocks, each transposed with one pair of unpacks; the blocks off
  // the diagonal trade places.
  const F64x2* mc = reinterpret_cast<const F64x2*>(m.data.data());
  F64x2* rc = reinterpret_cast<F64x2*>(result.data.data());
  for (std::size_t bi = 0; bi < 2; ++bi) {
    for (std::size_t bj = 0; bj < 2; ++bj) {
      // Block (bi, bj): rows 2bi, 2bi + 1 of columns 2bj and 2bj + 1.
      const F64x2 c0 = mc[4 * bj + bi];
      const F64x2 c1 = mc[4 * bj + 2 + bi];
      rc[4 * bi + bj] = __builtin_shufflevector(c0, c1, 0, 2);
      rc[4 * bi + 2 + bj] = __builtin_shufflevector(c0, c1, 1, 3);
    }
  }
#endif
  return result;
}

#if defined(__AVX512F__)
// The cofactor expansion with its products side by side: the six 2x2
// determinants of rows 2 and 3 in one register, the four minors in another,
// each formed by the same operations as in PGL4::det, in the same order.
inline double detVectors(const PGL4& m) noexcept {
  const F64x8m* half = reinterpret_cast<const F64x8m*>(m.data.data());
  const F64x8 a = half[0];  // columns 0 and 1
  const F64x8 b = half[1];  // columns 2 and 3
  // Element (row, col) is lane 4 * col + row of a and b together.
#define QUARN_E(row, col) (4 * (col) + (row))
  // dpq = m(2, p) * m(3, q) - m(2, q) * m(3, p) for pq = 01 02 03 12 13 23.
  const F64x8 l1 =
      __builtin_shufflevector(a, b, QUARN_E(2, 0), QUARN_E(2, 0), QUARN_E(2, 0), QUARN_E(2, 1),
                              QUARN_E(2, 1), QUARN_E(2, 2), QUARN_E(2, 2), QUARN_E(2, 2));
  const F64x8 r1 =
      __builtin_shufflevector(a, b, QUARN_E(3, 1), QUARN_E(3, 2), QUARN_E(3, 3), QUARN_E(3, 2),
                              QUARN_E(3, 3), QUARN_E(3, 3), QUARN_E(3, 3), QUARN_E(3, 3));
  const F64x8 l2 =
      __builtin_shufflevector(a, b, QUARN_E(2, 1), QUARN_E(2, 2), QUARN_E(2, 3), QUARN_E(2, 2),
                              QUARN_E(2, 3), QUARN_E(2, 3), QUARN_E(2, 3), QUARN_E(2, 3));
  const F64x8 r2 =
      __builtin_shufflevector(a, b, QUARN_E(3, 0), QUARN_E(3, 0), QUARN_E(3, 0), QUARN_E(3, 1),
                              QUARN_E(3, 1), QUARN_E(3, 2), QUARN_E(3, 2), QUARN_E(3, 2));
  const F64x8 d = l1 * r1 - l2 * r2;
  enum : int { d01, d02, d03, d12, d13, d23 };
  // Minor j = (m(1, c0) * d(c1 c2) - m(1, c1) * d(c0 c2)) + m(1, c2) * d(c0 c1)
  // over the columns c0 < c1 < c2 other than j.
  const F64x4 u1 =
      __builtin_shufflevector(a, b, QUARN_E(1, 1), QUARN_E(1, 0), QUARN_E(1, 0), QUARN_E(1, 0));
  const F64x4 u2 =
      __builtin_shufflevector(a, b, QUARN_E(1, 2), QUARN_E(1, 2), QUARN_E(1, 1), QUARN_E(1, 1));
  const F64x4 u3 =
      __builtin_shufflevector(a, b, QUARN_E(1, 3), QUARN_E(1, 3), QUARN_E(1, 3), QUARN_E(1, 2));
  const F64x4 v1 = __builtin_shufflevector(d, d, d23, d23, d13, d12);
  const F64x4 v2 = __builtin_shufflevector(d, d, d13, d03, d03, d02);
  const F64x4 v3 = __builtin_shufflevector(d, d, d12, d02, d01, d01);
  const F64x4 minors = (u1 * v1 - u2 * v2) + u3 * v3;
  const F64x4 row0 =
      __builtin_shufflevector(a, b, QUARN_E(0, 0), QUARN_E(0, 1), QUARN_E(0, 2), QUARN_E(0, 3));
#undef QUARN_E
  const F64x4 g = row0 * minors;
  return ((g[0] - g[1]) + g[2]) - g[3];
}
#endif

#endif  // QUARN_KERNEL_VECTORS

constexpr double detExpansion(const PGL4& m) noexcept {
  const std::array<double, 16>& d = m.data;
  // Element (row, col) is d[col * 4 + row].
  const double m20 = d[2], m21 = d[6], m22 = d[10], m23 = d[14];
  const double m30 = d[3], m31 = d[7], m32 = d[11], m33 = d[15];
  // dpq: the 2x2 determinant of rows 2, 3 and columns p < q.
  const double d01 = m20 * m31 - m21 * m30;
  const double d02 = m20 * m32 - m22 * m30;
  const double d03 = m20 * m33 - m23 * m30;
  const double d12 = m21 * m32 - m22 * m31;
  const double d13 = m21 * m33 - m23 * m31;
  const double d23 = m22 * m33 - m23 * m32;
  const double m10 = d[1], m11 = d[5], m12 = d[9], m13 = d[13];
  const double minor_0 = m11 * d23 - m12 * d13 + m13 * d12;
  const double minor_1 = m10 * d23 - m12 * d03 + m13 * d02;
  const double minor_2 = m10 * d13 - m11 * d03 + m13 * d01;
  const double minor_3 = m10 * d12 - m11 * d02 + m12 * d01;
  return ((d[0] * minor_0 - d[4] * minor_1) + d[8] * minor_2) - d[12] * minor_3;
}

constexpr bool isFinite(double v) noexcept {
  return v == v && v != std::numeric_limits<double>::infinity() &&
         v != -std::numeric_limits<double>::infinity();
}

// Deliberately declared and never defined, and not constexpr: reaching a call
// to it during constant evaluation is a compile error that names the cause.
void pglFromHomogeneous_matrix_is_singular();

}  // namespace detail

constexpr InverseReport PGL4::inverseReport(double delta, std::uint32_t max_iter) const noexcept {
#if QUARN_KERNEL_VECTORS
  if (!std::is_constant_evaluated()) {
    return detail::inverseReportVectors(*this, delta, max_iter);
  }
#endif
  const detail::NewtonSchulzState state = detail::newtonSchulz(*this, delta, max_iter);
  double residual = 0.0;
  bool nan = false;
  for (std::size_t i = 0; i < 16; ++i) {
    const double e = detail::magnitude(state.mx.data[i] - identity().data[i]);
    if (e != e) {
      nan = true;
    } else if (residual < e) {
      residual = e;
    }
  }
  return {state.x, state.iterations, residual, residual < detail::residual_bound && !nan};
}

/// Translation by (tx, ty, tz).
/// @param tx,ty,tz  the offset, in the units of the points; any doubles.
/// @return          the identity with column 3 = (tx, ty, tz, 1).
[[nodiscard]] constexpr PGL4 pglTranslate(double tx, double ty, double tz) noexcept {
  return PGL4::init({1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, tx, ty, tz, 1.0});
}

/// Scaling along the axes.
/// @param sx,sy,sz  the factors; any doubles (0 gives a singular matrix).
/// @return          diag(sx, sy, sz, 1).
[[nodiscard]] constexpr PGL4 pglScale(double sx, double sy, double sz) noexcept {
  return PGL4::init({sx, 0.0, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, 0.0, sz, 0.0, 0.0, 0.0, 0.0, 1.0});
}

/// Rotation about the z axis, counter-clockwise seen from +z (the x axis
/// turns towards the y axis).
/// @param angle  radians; any double (NaN or inf gives NaN elements).
/// @return       rows (c, -s, 0, 0), (s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1)
///               with c = cr::cos(angle), s = cr::sin(angle), both
///               correctly rounded (from one cr::sincos).
/// @par Bit-exactness
/// The same bits everywhere.
[[nodiscard]] PGL4 pglRotateZ(double angle) noexcept;

/// PGL4::fromRowMajor(m) for a matrix fixed at build time, checked to be
/// invertible when the program is compiled.
///
/// A singular m does not compile: the error names
/// detail::pglFromHomogeneous_matrix_is_singular. Singular here means that
/// an element is not finite (NaN or infinite), or that det() is exactly zero
/// or not finite. (g++ already refuses the overflowing product of a
/// determinant that overflows, so there the error names that product
/// instead.)
/// @param m  m[row][col] is element (row, col).
/// @return   PGL4::fromRowMajor(m).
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

// PGL4::adjugate and PGL4::closedFormInverse, with their vector kernels.
#include "quarn/kernel/adjugate.hpp"  // IWYU pragma: export

#endif  // QUARN_LANGUAGE_SUPPORTED
