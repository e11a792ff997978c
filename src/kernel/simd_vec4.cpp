#include "quarn/kernel/simd_vec4.hpp"

#include <cmath>

namespace quarn_kernel {
namespace {
// A squared length strictly below this counts as zero.
constexpr float length_floor = 1e-15F;
}  // namespace

SimdVec4 simdNormalize3(SimdVec4 v) noexcept {
  const float d = simdDot4(v, v);
  if (d < length_floor) {
    return f32x4(0.0F, 0.0F, 0.0F, 1.0F);
  }
  const float len = std::sqrt(d);
  // A true lane-wise division: a reciprocal multiply would round differently.
  return v / f32x4(len, len, len, len);
}

}  // namespace quarn_kernel
