/// @file
/// The 4-lane single-precision fast path: lanes 0..3 play the roles x, y, z,
/// w of a point, in float instead of double.
#pragma once

#include <cstddef>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/canonical_nan.hpp"

namespace quarn_kernel {

#if (defined(__GNUC__) || defined(__clang__)) && !defined(QUARN_SIMD_PORTABLE)

/// Four floats in one 128-bit vector register (SSE on x86-64, NEON on ARM).
///
/// With g++ and clang++ this is a GNU vector type: +, -, * and / work lane by
/// lane, each lane rounded to single precision on its own, and v[0]..v[3]
/// read the lanes. Elsewhere, or when QUARN_SIMD_PORTABLE is defined in every
/// translation unit, it is a struct of four floats with the same operations
/// and the same bits. Build one with f32x4().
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

/// A 4-lane vector from its lanes. Always inlined.
/// @param x,y,z,w  lanes 0 to 3; any floats.
/// @return         the vector (x, y, z, w).
[[nodiscard, gnu::always_inline]] constexpr SimdVec4 f32x4(float x, float y, float z,
                                                           float w) noexcept {
  return SimdVec4{x, y, z, w};
}

/// Single-precision dot product over all four lanes. Always inlined;
/// constexpr with g++ (clang++ cannot read vector lanes in constant
/// expressions).
/// @param a,b  any vectors.
/// @return     ((p0 + p1) + p2) + p3 with p = a * b lane by lane.
/// @par Bit-exactness
/// One lane-wise product, then the lanes summed strictly in order, each
/// operation rounded to single precision on its own: no horizontal-add
/// reordering, no fused multiply-add.
[[nodiscard, gnu::always_inline]] QUARN_SIMD_CONSTEXPR float simdDot4(SimdVec4 a,
                                                                      SimdVec4 b) noexcept {
  const SimdVec4 p = a * b;
  return detail::canonicalNaN(((p[0] + p[1]) + p[2]) + p[3]);
}

#undef QUARN_SIMD_CONSTEXPR

/// v scaled to unit length over all four lanes, lane 3 included (the float
/// counterpart of HomVec4::normalize()).
/// @param v  any vector.
/// @return   v divided lane by lane (true divisions) by
///           std::sqrt(simdDot4(v, v)), in single precision.
/// @par Fallbacks
/// A squared length strictly below 1e-15f gives (0, 0, 0, 1); a NaN squared
/// length passes that test and gives NaN in every lane, and an infinite one
/// gives 0 or NaN per lane.
/// @par Bit-exactness
/// The square root and the divisions are correctly rounded: the same bits
/// everywhere.
[[nodiscard]] SimdVec4 simdNormalize3(SimdVec4 v) noexcept;

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
