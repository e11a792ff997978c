// A point of real projective 3-space as four homogeneous coordinates.
#pragma once

#include <array>
#include <cstdint>

namespace quarn_kernel {

// A weight whose magnitude is strictly below this counts as zero when
// dehomogenising: the point lies at infinity.
inline constexpr double W_EPS = 1e-6;

// The four standard affine charts of RP^3, stored in one byte.
enum class AffineCard : std::uint8_t { UW = 0, UX = 1, UY = 2, UZ = 3 };

// p and every non-zero multiple of p (negative ones included) are the same
// projective point. Any four doubles are accepted; nothing is kept normalised.
struct HomVec4 {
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
  [[nodiscard]] double norm() const noexcept;

  // The representative of unit length (each component divided by the norm),
  // or (0, 0, 0, 1) when the norm is strictly below 1e-15.
  [[nodiscard]] HomVec4 normalize() const noexcept;

  // ((x*bx + y*by) + z*bz) + w*bw, summed in this order.
  [[nodiscard, gnu::always_inline]] constexpr double dot(HomVec4 b) const noexcept {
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

}  // namespace quarn_kernel
