#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/nan_ignoring.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_kernel {
namespace {
// Largest |element| of M*X - I at which the iteration counts as converged.
constexpr double residual_bound = 1e-12;
}  // namespace

PGL4 PGL4::inverse(double delta, std::uint32_t max_iter) const noexcept {
  const PGL4 i4 = identity();

  PGL4 m_reg = *this;
  for (std::size_t i = 0; i < 4; ++i) {
    m_reg.set(i, i, m_reg.get(i, i) + delta);
  }
  const PGL4 mt = m_reg.transpose();

  double norm_sq = 0.0;
  for (std::size_t i = 0; i < 16; ++i) {
    norm_sq = norm_sq + m_reg.data[i] * m_reg.data[i];
  }

  // X0 = M^T / |M|_F^2: every eigenvalue of M*X0 lies in (0, 1], so the
  // error I - M*X, squared at each step, goes to zero. A zero matrix gives
  // 0/0 here, and NaN all the way through.
  PGL4 x = mt;
  for (std::size_t i = 0; i < 16; ++i) {
    x.data[i] = x.data[i] / norm_sq;
  }

  for (std::uint32_t iter = 0; iter < max_iter; ++iter) {
    const PGL4 mx = mul(m_reg, x);
    PGL4 two_i_minus_mx = mx;
    for (std::size_t i = 0; i < 16; ++i) {
      two_i_minus_mx.data[i] = 2.0 * i4.data[i] - mx.data[i];
    }
    x = mul(x, two_i_minus_mx);

    const PGL4 residual_check = mul(m_reg, x);
    double residual = 0.0;
    for (std::size_t i = 0; i < 16; ++i) {
      // The maximum ignores a NaN operand, so a NaN difference leaves residual as is.
      residual =
          quarn_common::maxIgnoringNaN(residual, std::fabs(residual_check.data[i] - i4.data[i]));
    }
    if (residual < residual_bound) {
      break;
    }
  }
  return x;
}

}  // namespace quarn_kernel
