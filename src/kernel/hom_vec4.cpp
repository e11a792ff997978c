#include "quarn/kernel/hom_vec4.hpp"

#include <cmath>

#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/square_root.hpp"

namespace quarn_kernel {
namespace {
// A norm strictly below this counts as the zero vector.
constexpr double norm_floor = 1e-15;

// norm() without its NaN made canonical: a NaN here only ever fails a
// comparison or reaches a result that is made canonical itself.
double normSum(const HomVec4& p) noexcept {
  return detail::squareRoot(detail::dotSum(p, p));
}
}  // namespace

std::array<double, 3> HomVec4::cartesian3() const noexcept {
  // One result object on every path, so that it is built in place.
  std::array<double, 3> result{0.0, 0.0, 0.0};
  if (std::fabs(w) < W_EPS) {
    const double n = normSum(*this);
    if (n < norm_floor) {
      return result;
    }
    result = {x / n, y / n, z / n};
  } else {
    result = {x / w, y / w, z / w};
  }
  detail::canonicalizeNaNs(result);
  return result;
}

bool HomVec4::isSamePoint(HomVec4 b, double tol) const noexcept {
  const double na = normSum(*this);
  const double nb = normSum(b);
  if (na < tol || nb < tol) {
    return false;
  }
  const double d = std::fabs(detail::dotSum(*this, b)) / (na * nb);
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
