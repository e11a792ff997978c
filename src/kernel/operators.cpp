/*
 * Builds 4x4 matrices from PGL4 products, transposes and elementwise steps, making NaNs canonical
 * last because the elementwise arithmetic can produce new ones.
 */
#include "quarn/kernel/operators.hpp"

#include <cstddef>
#include <cstdint>

#include "quarn/kernel/canonical_nan.hpp"

namespace quarn_kernel {
namespace {
using detail::canonicalizeNaNs;

// Newton-Schulz iterations granted to the projector's inverse.
constexpr std::uint32_t projector_max_iter = 8;
}  // namespace

PGL4 computeResonance(PGL4 a) noexcept {
  const PGL4 at = a.transpose();
  PGL4 result{};
  for (std::size_t i = 0; i < 16; ++i) {
    result.data[i] = a.data[i] - at.data[i];
  }
  canonicalizeNaNs(result.data);
  return result;
}

PGL4 computeProjector(PGL4 jc, double delta) noexcept {
  const PGL4 i4 = PGL4::identity();
  const PGL4 jct = jc.transpose();
  PGL4 jjt = PGL4::mul(jc, jct);
  for (std::size_t i = 0; i < 4; ++i) {
    jjt.set(i, i, jjt.get(i, i) + delta);
  }
  // inverse adds delta to the diagonal again, so what it approximately inverts is jc jc^T + 2
  // delta I. A zero jc with delta 0 becomes 0/0 there, and the result is NaN.
  const PGL4 jjt_inv = jjt.inverse(delta, projector_max_iter);
  const PGL4 middle = PGL4::mul(jct, jjt_inv);
  const PGL4 projector_part = PGL4::mul(middle, jc);
  PGL4 pi_lambda = i4;
  for (std::size_t i = 0; i < 16; ++i) {
    pi_lambda.data[i] = pi_lambda.data[i] - projector_part.data[i];
  }
  canonicalizeNaNs(pi_lambda.data);
  return pi_lambda;
}

PGL4 deformedTensorProduct(PGL4 x, PGL4 y, double epsilon) noexcept {
  const PGL4 linear = PGL4::mul(x, y);
  PGL4 result = linear;
  for (std::size_t i = 0; i < 16; ++i) {
    // Entry by entry, not a second matrix product: for x = y = 2I and epsilon 0.5, a diagonal
    // entry is 4 + (0.5 * 2) * 2 = 6.
    result.data[i] = result.data[i] + (epsilon * x.data[i]) * y.data[i];
  }
  canonicalizeNaNs(result.data);
  return result;
}

}  // namespace quarn_kernel
