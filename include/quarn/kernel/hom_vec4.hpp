// A point of real projective 3-space as four homogeneous coordinates.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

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

// A weight whose magnitude is strictly below this counts as zero when
// dehomogenising: the point lies at infinity.
inline constexpr double W_EPS = 1e-6;

// The four standard affine charts of RP^3, stored in one byte.
enum class AffineCard : std::uint8_t { UW = 0, UX = 1, UY = 2, UZ = 3 };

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

// p and every non-zero multiple of p (negative ones included) are the same
// projective point. Any four doubles are accepted; nothing is kept normalised.
// Aligned like one 128-bit register, so that two coordinates load as one.
struct alignas(16) HomVec4 {
  double x;
  double y;
  double z;
  double w;

  [[nodiscard, gnu::always_inline]] static constexpr HomVec4 init(double x, double y, double z,
                                                                  double w) noexcept {
    return HomVec4{x, y, z, w};
  }

  // (x, y, z, 1).
  [[nodiscard, gnu::always_inline]] static constexpr HomVec4 fromCartesian(
      std::array<double, 3> c) noexcept {
    return HomVec4{c[0], c[1], c[2], 1.0};
  }

  // Cartesian coordinates (x/w, y/w, z/w). For |w| < W_EPS the point is at
  // infinity and its direction (x, y, z) / norm() is returned instead, or
  // (0, 0, 0) when the norm is below 1e-15.
  [[nodiscard]] std::array<double, 3> cartesian3() const noexcept;

  // Euclidean length of the 4-vector, w included: sqrt(((x*x + y*y) + z*z) + w*w).
  [[nodiscard]] inline double norm() const noexcept;

  // The representative of unit length (each component divided by the norm),
  // or (0, 0, 0, 1) when the norm is strictly below 1e-15.
  [[nodiscard]] inline HomVec4 normalize() const noexcept;

  // ((x*bx + y*by) + z*bz) + w*bw, summed in this order.
  [[nodiscard, gnu::always_inline]] constexpr double dot(HomVec4 b) const noexcept {
#if QUARN_KERNEL_VECTORS
    if (!std::is_constant_evaluated()) {
      // All four products at once, then the same three additions in order.
#if defined(__AVX__)
      const detail::F64x4 p = *reinterpret_cast<const detail::F64x4m*>(&x) *
                              *reinterpret_cast<const detail::F64x4m*>(&b.x);
      return ((p[0] + p[1]) + p[2]) + p[3];
#else
      const detail::F64x2 p = *reinterpret_cast<const detail::F64x2*>(&x) *
                              *reinterpret_cast<const detail::F64x2*>(&b.x);
      const detail::F64x2 q = *reinterpret_cast<const detail::F64x2*>(&z) *
                              *reinterpret_cast<const detail::F64x2*>(&b.z);
      return ((p[0] + p[1]) + q[0]) + q[1];
#endif
    }
#endif
    return ((x * b.x + y * b.y) + z * b.z) + w * b.w;
  }

  // True when the absolute cosine between the 4-vectors exceeds 1 - tol
  // strictly. A norm below tol (strictly) on either side gives false.
  [[nodiscard]] bool isSamePoint(HomVec4 b, double tol) const noexcept;

  // isSamePoint against -b; since the sign of a representative does not
  // matter, this answers whether b is p or -p for the point p of *this.
  [[nodiscard]] bool isAntipodalTo(HomVec4 b, double tol) const noexcept;

  // The chart of the coordinate of largest magnitude; ties go to the earlier
  // coordinate in the order w, x, y, z, and NaN never wins.
  [[nodiscard]] AffineCard pickBestCard() const noexcept;
};

// norm and normalize are defined here, so that a caller's loop keeps them in
// registers instead of paying a call, the way the smaller operations are.

inline double HomVec4::norm() const noexcept {
  return std::sqrt(dot(*this));
}

inline HomVec4 HomVec4::normalize() const noexcept {
  // A norm strictly below this counts as the zero vector.
  constexpr double norm_floor = 1e-15;
  const double n = norm();
  if (n < norm_floor) {
    return {0.0, 0.0, 0.0, 1.0};
  }
#if QUARN_KERNEL_VECTORS
  // Four true divisions, lane by lane: a reciprocal multiply would round
  // differently. Two lanes per instruction even with AVX: the divider takes
  // the same time per lane either way, and two two-lane divisions were
  // faster than one four-lane division behind the square root.
  HomVec4 result;
  const detail::F64x2 nn{n, n};
  *reinterpret_cast<detail::F64x2*>(&result.x) = *reinterpret_cast<const detail::F64x2*>(&x) / nn;
  *reinterpret_cast<detail::F64x2*>(&result.z) = *reinterpret_cast<const detail::F64x2*>(&z) / nn;
  return result;
#else
  return {x / n, y / n, z / n, w / n};
#endif
}

}  // namespace quarn_kernel
