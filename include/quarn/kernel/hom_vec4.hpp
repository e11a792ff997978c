/// @file
/// HomVec4, a point of real projective 3-space as four homogeneous
/// coordinates, and AffineCard, the four standard affine charts.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/square_root.hpp"

// GCC and Clang vector types let the kernel work on two or four coordinates
// per instruction. Every lane is rounded on its own exactly like the scalar
// operation it replaces, and the lanes are summed in the same order, so the
// vector code computes the same bits as the plain code (which is what runs in
// constant expressions, and with other compilers).
#if (defined(__GNUC__) || defined(__clang__)) && !defined(QUARN_SIMD_PORTABLE)
#define QUARN_KERNEL_VECTORS 1
#else
#define QUARN_KERNEL_VECTORS 0
#endif

namespace quarn_kernel {

/// A weight (w coordinate) whose magnitude is strictly below this counts as
/// zero when dehomogenising: the point lies at infinity (see
/// HomVec4::cartesian3()).
inline constexpr double W_EPS = 1e-6;

/// The four standard affine charts of RP^3, stored in one byte. Chart U_c
/// holds the points whose coordinate c is not zero; dividing by c maps it
/// onto ordinary 3-space.
enum class AffineCard : std::uint8_t {
  UW = 0,  ///< w != 0: the ordinary points, (x/w, y/w, z/w).
  UX = 1,  ///< x != 0.
  UY = 2,  ///< y != 0.
  UZ = 3,  ///< z != 0.
};

#if QUARN_KERNEL_VECTORS
namespace detail {
// Values are held in F64x2/F64x4/F64x8; memory is read and written through
// the ...m types, which may alias doubles and assume no more than the 16-byte
// alignment of HomVec4 and PGL4.
// The wider types exist in every build: kernels compiled for AVX-512 by a
// target attribute use them where the build itself does not enable it.
typedef double F64x2 __attribute__((vector_size(16), may_alias));
typedef double F64x4 __attribute__((vector_size(32)));
typedef double F64x4m __attribute__((vector_size(32), may_alias, aligned(16)));
typedef double F64x8 __attribute__((vector_size(64)));
typedef double F64x8m __attribute__((vector_size(64), may_alias, aligned(16)));
}  // namespace detail
#endif

struct HomVec4;

namespace detail {
// HomVec4::dot() with a NaN sum left as the processor forms it, for the
// kernel's own uses whose results make NaN canonical anyway (norm(), and
// the distances, which never return one).
[[nodiscard, gnu::always_inline]] constexpr double dotSum(const HomVec4& a,
                                                          const HomVec4& b) noexcept;
}  // namespace detail

/// A point of real projective 3-space: four homogeneous coordinates.
///
/// p and every non-zero multiple of p (negative ones included) are the same
/// projective point; (x, y, z, 1) is the ordinary point (x, y, z), and
/// (x, y, z, 0) the point at infinity in direction (x, y, z). Any four doubles
/// are accepted, zeros, infinities and NaN included; nothing is kept
/// normalised. Aligned to 16 bytes, like one 128-bit register, so that two
/// coordinates load as one; an aggregate, so `HomVec4{x, y, z, w}` works too.
///
/// @par NaN results
/// Every coordinate or number an operation computes that is NaN is the
/// canonical quiet NaN 0x7ff8000000000000 (positive, payload zero), whatever
/// NaN the arithmetic formed; coordinates an operation only moves (init(),
/// fromCartesian()) keep their bits.
struct alignas(16) HomVec4 {
  double x;  ///< First coordinate.
  double y;  ///< Second coordinate.
  double z;  ///< Third coordinate.
  double w;  ///< Weight: 1 for an ordinary point, 0 for a point at infinity.

  /// The point with these coordinates, taken verbatim. Always inlined.
  /// @param x,y,z,w  any doubles.
  /// @return         HomVec4{x, y, z, w}.
  [[nodiscard, gnu::always_inline]] static constexpr HomVec4 init(double x, double y, double z,
                                                                  double w) noexcept {
    return HomVec4{x, y, z, w};
  }

  /// The ordinary point with Cartesian coordinates c. Always inlined.
  /// @param c  (x, y, z), any doubles.
  /// @return   (c[0], c[1], c[2], 1).
  [[nodiscard, gnu::always_inline]] static constexpr HomVec4 fromCartesian(
      std::array<double, 3> c) noexcept {
    return HomVec4{c[0], c[1], c[2], 1.0};
  }

  /// Dehomogenises: the Cartesian coordinates of the point.
  /// @return (x/w, y/w, z/w), three true divisions, when |w| >= W_EPS.
  /// @par Fallbacks
  /// When |w| < W_EPS the point lies at infinity and its direction
  /// (x/n, y/n, z/n) with n = norm() (w included) is returned instead, or
  /// (0, 0, 0) when n is strictly below 1e-15. A NaN w fails the test
  /// |w| < W_EPS and so divides by w (NaN results).
  [[nodiscard]] std::array<double, 3> cartesian3() const noexcept;

  /// Euclidean length of the 4-vector, w included.
  /// @return sqrt(dot(*this)), that is sqrt(((x*x + y*y) + z*z) + w*w), in
  ///         [0, inf]; the canonical NaN when a coordinate is NaN. Overflows
  ///         to inf for coordinates beyond about 1e154.
  /// @par Bit-exactness
  /// The sum runs in the order shown, each operation rounded on its own, and
  /// the square root is correctly rounded: the same bits everywhere.
  [[nodiscard]] inline double norm() const noexcept;

  /// The representative of unit length: the same projective point on the
  /// unit 3-sphere.
  /// @return (x/n, y/n, z/n, w/n) with n = norm(), four true divisions (no
  ///         multiplication by 1/n, which rounds differently).
  /// @par Fallbacks
  /// (0, 0, 0, 1) when n is strictly below 1e-15. An infinite coordinate
  /// makes n infinite and the result NaN or zero per coordinate; a NaN
  /// coordinate makes every coordinate NaN (the canonical NaN).
  [[nodiscard]] inline HomVec4 normalize() const noexcept;

  /// Euclidean dot product of the two 4-vectors. Always inlined.
  /// @param b  the other vector.
  /// @return   ((x*b.x + y*b.y) + z*b.z) + w*b.w.
  /// @par Bit-exactness
  /// Four products, then three additions in exactly this order, none fused.
  /// The vector code used at run time and the plain code used in constant
  /// expressions compute the same bits.
  [[nodiscard, gnu::always_inline]] constexpr double dot(HomVec4 b) const noexcept {
    return detail::canonicalNaN(detail::dotSum(*this, b));
  }

  /// Equality up to scale: whether *this and b represent the same projective
  /// point, sign included or not.
  /// @param b    the other point.
  /// @param tol  tolerance on the cosine, and the smallest accepted norm;
  ///             typically 1e-12. Unitless.
  /// @return     true when |dot(b)| / (norm() * b.norm()) > 1 - tol, strictly.
  /// @par Fallbacks
  /// false when either norm is strictly below tol (a zero vector is no
  /// point), and false whenever the cosine is NaN.
  [[nodiscard]] bool isSamePoint(HomVec4 b, double tol) const noexcept;

  /// isSamePoint() against -b. Since the sign of a representative does not
  /// matter in RP^3, this gives the same answer as isSamePoint(b, tol): the
  /// antipodes p and -p on the unit sphere are one projective point.
  /// @param b    the other point.
  /// @param tol  as for isSamePoint().
  /// @return     isSamePoint({-b.x, -b.y, -b.z, -b.w}, tol).
  [[nodiscard]] bool isAntipodalTo(HomVec4 b, double tol) const noexcept;

  /// The affine chart best suited to dehomogenise the point: the one of the
  /// coordinate of largest magnitude.
  /// @return the chart of the largest |coordinate|; ties go to the earlier
  ///         coordinate in the order w, x, y, z (so the zero vector gives
  ///         AffineCard::UW), and a NaN coordinate never wins. All four NaN
  ///         gives AffineCard::UZ.
  [[nodiscard]] AffineCard pickBestCard() const noexcept;
};

namespace detail {

constexpr double dotSum(const HomVec4& a, const HomVec4& b) noexcept {
#if QUARN_KERNEL_VECTORS
  if (!std::is_constant_evaluated()) {
    // All four products at once, then the same three additions in order.
#if defined(__AVX__)
    const F64x4 p = *reinterpret_cast<const F64x4m*>(&a.x) * *reinterpret_cast<const F64x4m*>(&b.x);
    return ((p[0] + p[1]) + p[2]) + p[3];
#else
    const F64x2 p = *reinterpret_cast<const F64x2*>(&a.x) * *reinterpret_cast<const F64x2*>(&b.x);
    const F64x2 q = *reinterpret_cast<const F64x2*>(&a.z) * *reinterpret_cast<const F64x2*>(&b.z);
    return ((p[0] + p[1]) + q[0]) + q[1];
#endif
  }
#endif
  return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
}

}  // namespace detail

// norm and normalize are defined here, so that a caller's loop keeps them in
// registers instead of paying a call, the way the smaller operations are.

inline double HomVec4::norm() const noexcept {
  return detail::canonicalNaN(detail::squareRoot(detail::dotSum(*this, *this)));
}

inline HomVec4 HomVec4::normalize() const noexcept {
  // A norm strictly below this counts as the zero vector.
  constexpr double norm_floor = 1e-15;
  const double n = detail::squareRoot(detail::dotSum(*this, *this));
  if (n < norm_floor) {
    return {0.0, 0.0, 0.0, 1.0};
  }
  // A quotient can be NaN only when n is NaN or infinite: a finite n bounds
  // every coordinate, and is not below the floor here. So one test of n
  // decides whether the quotients need their NaNs made canonical.
  const bool may_be_nan = detail::rarely(!(n < std::numeric_limits<double>::infinity()));
#if QUARN_KERNEL_VECTORS
  // Four true divisions, lane by lane: a reciprocal multiply would round
  // differently. Two lanes per instruction even with AVX: the divider takes
  // the same time per lane either way, and two two-lane divisions were
  // faster than one four-lane division behind the square root.
  HomVec4 result;
  const detail::F64x2 nn{n, n};
  *reinterpret_cast<detail::F64x2*>(&result.x) = *reinterpret_cast<const detail::F64x2*>(&x) / nn;
  *reinterpret_cast<detail::F64x2*>(&result.z) = *reinterpret_cast<const detail::F64x2*>(&z) / nn;
  if (may_be_nan) {
    detail::replaceNaNs(&result.x, 4);
  }
  return result;
#else
  if (may_be_nan) {
    return {detail::canonicalNaN(x / n), detail::canonicalNaN(y / n), detail::canonicalNaN(z / n),
            detail::canonicalNaN(w / n)};
  }
  return {x / n, y / n, z / n, w / n};
#endif
}

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
