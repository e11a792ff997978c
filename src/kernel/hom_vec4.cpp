#include "quarn/kernel/hom_vec4.hpp"

#include <cmath>

namespace quarn_kernel {
namespace {
// A norm strictly below this counts as the zero vector.
constexpr double norm_floor = 1e-15;
}  // namespace

std::array<double, 3> HomVec4::cartesian3() const noexcept {
  if (std::fabs(w) < W_EPS) {
    const double n = norm();
    if (n < norm_floor) {
      return {0.0, 0.0, 0.0};
    }
    return {x / n, y / n, z / n};
  }
  return {x / w, y / w, z / w};
}

bool HomVec4::isSamePoint(HomVec4 b, double tol) const noexcept {
  const double na = norm();
  const double nb = b.norm();
  if (na < tol || nb < tol) {
    return false;
  }
  const double d = std::fabs(dot(b)) / (na * nb);
  return d > 1.0 - tol;
}

bool HomVec4::isAntipodalTo(HomVec4 b, double tol) const noexcept {
  return isSamePoint({-b.x, -b.y, -b.z, -b.w}, tol);
}

AffineCard HomVec4::pickBestCard() const noexcept {
  const double aw = std::fabs(w);
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const double az = std::fabs(z);
  if (aw >= ax && aw >= ay && aw >= az) {
    return AffineCard::UW;
  }
  if (ax >= ay && ax >= az) {
    return AffineCard::UX;
  }
  if (ay >= az) {
    return AffineCard::UY;
  }
  return AffineCard::UZ;
}

}  // namespace quarn_kernel
