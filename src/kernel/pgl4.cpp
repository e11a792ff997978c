#include "quarn/kernel/pgl4.hpp"

#include <cmath>

namespace quarn_kernel {
namespace {
// A determinant of smaller magnitude counts as zero: nothing to normalise.
constexpr double det_floor = 1e-15;
}  // namespace

PGL4 PGL4::normalizeDet() const noexcept {
  const double d = det();
  if (std::fabs(d) < det_floor) {
    return *this;
  }
  // det(k*M) = k^4 * det(M) for a 4x4 matrix.
  const double det_scale = std::pow(std::fabs(d), -0.25);
  PGL4 result = *this;
  for (double& v : result.data) {
    v = v * det_scale;
  }
  return result;
}

PGL4 pglRotateZ(double angle) noexcept {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  return PGL4::init({c, s, 0.0, 0.0, -s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0});
}

}  // namespace quarn_kernel
