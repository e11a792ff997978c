#include "quarn/kernel/simd_vec4.hpp"

#include <cmath>

#include "quarn/kernel/canonical_nan.hpp"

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
#if (defined(__GNUC__) || defined(__clang__)) && !defined(QUARN_SIMD_PORTABLE)
  // A GNU vector: one test of the four lanes.
  SimdVec4 result[1] = {v / f32x4(len, len, len, len)};
  detail::canonicalizeLanes(result);
  return result[0];
#else
  SimdVec4 result = v / f32x4(len, len, len, len);
  for (std::size_t lane = 0; lane < 4; ++lane) {
    result[lane] = detail::canonicalNaN(result[lane]);
  }
  return result;
#endif
}

}  // namespace quarn_kernel
