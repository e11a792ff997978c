#include "quarn/kernel/simd_vec4.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "quarn/kernel/canonical_nan.hpp"

namespace quarn_kernel {
namespace {
// A squared length strictly below this counts as zero.
constexpr float length_floor = 1e-15F;
}  // namespace

SimdVec4 simdNormalize3(SimdVec4 v) noexcept {
  // simdDot4(v, v) without its NaN made canonical: a NaN d fails the test
  // below and reaches the quotients, which are made canonical themselves.
  const SimdVec4 squares = v * v;
  const float d = ((squares[0] + squares[1]) + squares[2]) + squares[3];
  if (d < length_floor) {
    return f32x4(0.0F, 0.0F, 0.0F, 1.0F);
  }
  const float len = std::sqrt(d);
  // A true lane-wise division: a reciprocal multiply would round differently.
  SimdVec4 result = v / f32x4(len, len, len, len);
  // A quotient can be NaN only when d is NaN or infinite: a finite d bounds
  // every lane, and is not below the floor here.
  if (detail::rarely(!(d < std::numeric_limits<float>::infinity()))) {
    for (std::size_t lane = 0; lane < 4; ++lane) {
      result[lane] = detail::canonicalNaN(static_cast<float>(result[lane]));
    }
  }
  return result;
}

}  // namespace quarn_kernel
