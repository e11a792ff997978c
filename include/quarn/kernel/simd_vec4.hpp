// The 4-lane single-precision fast path: lanes 0..3 play the roles x, y, z, w.
#pragma once

#include <cstddef>

namespace quarn_kernel {

#if (defined(__GNUC__) || defined(__clang__)) && !defined(QUARN_SIMD_PORTABLE)

// One 4-wide SSE/NEON register. Arithmetic is lane-wise, each lane rounded to
// single precision; lanes are read as v[0]..v[3].
typedef float SimdVec4 __attribute__((vector_size(4 * sizeof(float))));

// Clang cannot read vector lanes in constant expressions.
#if defined(__clang__)
#define QUARN_SIMD_CONSTEXPR inline
#else
#define QUARN_SIMD_CONSTEXPR constexpr
#endif

#else

// Four plain floats with the same lane-wise operations, for compilers without
// GNU vector extensions (or when QUARN_SIMD_PORTABLE is defined in every
// translation unit).
struct SimdVec4 {
  float lane[4];

  [[nodiscard]] constexpr float& operator[](std::size_t i) noexcept { return lane[i]; }
  [[nodiscard]] constexpr float operator[](std::size_t i) const noexcept { return lane[i]; }

  [[nodiscard]] friend constexpr SimdVec4 operator+(SimdVec4 a, SimdVec4 b) noexcept {
    return {{a.lane[0] + b.lane[0], a.lane[1] + b.lane[1], a.lane[2] + b.lane[2],
             a.lane[3] + b.lane[3]}};
  }
  [[nodiscard]] friend constexpr SimdVec4 operator-(SimdVec4 a, SimdVec4 b) noexcept {
    return {{a.lane[0] - b.lane[0], a.lane[1] - b.lane[1], a.lane[2] - b.lane[2],
             a.lane[3] - b.lane[3]}};
  }
  [[nodiscard]] friend constexpr SimdVec4 operator*(SimdVec4 a, SimdVec4 b) noexcept {
    return {{a.lane[0] * b.lane[0], a.lane[1] * b.lane[1], a.lane[2] * b.lane[2],
             a.lane[3] * b.lane[3]}};
  }
  [[nodiscard]] friend constexpr SimdVec4 operator/(SimdVec4 a, SimdVec4 b) noexcept {
    return {{a.lane[0] / b.lane[0], a.lane[1] / b.lane[1], a.lane[2] / b.lane[2],
             a.lane[3] / b.lane[3]}};
  }
};

#define QUARN_SIMD_CONSTEXPR constexpr

#endif

// x in lane 0 through w in lane 3.
[[nodiscard, gnu::always_inline]] constexpr SimdVec4 f32x4(float x, float y, float z,
                                                           float w) noexcept {
  return SimdVec4{x, y, z, w};
}

// One lane-wise product, then the lanes summed strictly in order:
// ((p0 + p1) + p2) + p3, each addition rounded to single precision.
[[nodiscard, gnu::always_inline]] QUARN_SIMD_CONSTEXPR float simdDot4(SimdVec4 a,
                                                                      SimdVec4 b) noexcept {
  const SimdVec4 p = a * b;
  return ((p[0] + p[1]) + p[2]) + p[3];
}

#undef QUARN_SIMD_CONSTEXPR

// v scaled to unit length over all four lanes, lane 3 included: v divided
// lane-wise by sqrtf(simdDot4(v, v)). A squared length strictly below 1e-15f
// gives (0, 0, 0, 1); a NaN squared length passes that test and gives NaN in
// every lane.
[[nodiscard]] SimdVec4 simdNormalize3(SimdVec4 v) noexcept;

}  // namespace quarn_kernel
