/// @file
/// The canonical quiet NaN, the one NaN that every computed result of quarn
/// carries, and the functions that put it in place of any other NaN.
/// Internal to quarn.
///
/// IEEE 754 fixes that an invalid operation or a NaN operand gives a NaN, but
/// not which one: x86's SSE answers an invalid operation with a negative NaN
/// (bits 0xfff8000000000000) and ARM, POWER and RISC-V with a positive one;
/// when two NaNs meet, x86 passes on the first operand's and other processors
/// their own choice, RISC-V never passes a payload on at all; and compilers
/// swap the operands of additions and multiplications freely. So the sign and
/// payload of a NaN result depend on the processor, the compiler and the
/// optimisation level. Replacing every NaN result by one fixed pattern makes
/// NaN results as reproducible as all others.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/bit_cast.hpp"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__SSE2__)
#include <immintrin.h>
#define QUARN_NAN_TEST_X86 1
#else
#define QUARN_NAN_TEST_X86 0
#endif

namespace quarn_kernel::detail {

// Positive, quiet, payload zero: std::numeric_limits<double>::quiet_NaN() on
// every platform quarn supports, and the default NaN of ARM and RISC-V.
inline constexpr std::uint64_t canonical_nan_bits = 0x7ff8000000000000;
inline constexpr std::uint32_t canonical_nan_bits_f32 = 0x7fc00000;

// c, with the hint that it almost never holds: NaN results are the
// exception, so the compiler branches around the replacement (a test and a
// predicted jump, off the result's critical path) instead of selecting.
[[nodiscard, gnu::always_inline]] constexpr bool rarely(bool c) noexcept {
#if defined(__GNUC__) || defined(__clang__)
  return __builtin_expect_with_probability(c, false, 0.0);
#else
  return c;
#endif
}

// The canonical NaNs, from out of line: a NaN result then branches away
// from the common path, which falls through (inline, the compiler would lay
// the replacement out as a block that every result jumps around).
[[nodiscard, gnu::cold, gnu::noinline]] inline double canonicalNaNOutOfLine() noexcept {
  return bitCast<double>(canonical_nan_bits);
}

[[nodiscard, gnu::cold, gnu::noinline]] inline float canonicalNaNOutOfLineF32() noexcept {
  return bitCast<float>(canonical_nan_bits_f32);
}

// v, or the canonical quiet NaN when v is any NaN.
[[nodiscard, gnu::always_inline]] constexpr double canonicalNaN(double v) noexcept {
  if (rarely(v != v)) {
    if (std::is_constant_evaluated()) {
      return bitCast<double>(canonical_nan_bits);
    }
    return canonicalNaNOutOfLine();
  }
  return v;
}

[[nodiscard, gnu::always_inline]] constexpr float canonicalNaN(float v) noexcept {
  if (rarely(v != v)) {
    if (std::is_constant_evaluated()) {
      return bitCast<float>(canonical_nan_bits_f32);
    }
    return canonicalNaNOutOfLineF32();
  }
  return v;
}

// Every NaN lane of a GNU vector (of doubles, or of floats) made canonical,
// in place: one comparison and one blend. (In place, because a function that
// took or returned a 32- or 64-byte vector by value would need the
// instruction set of its callers.)
template <typename Lanes>
[[gnu::always_inline]] inline void canonicalizeLanes(Lanes& v) noexcept {
  using Scalar = std::remove_cvref_t<decltype(v[0])>;
  if constexpr (sizeof(Scalar) == sizeof(double)) {
    v = v != v ? bitCast<double>(canonical_nan_bits) : v;
  } else {
    v = v != v ? bitCast<float>(canonical_nan_bits_f32) : v;
  }
}

// Whether a lane of v[0..n-1] is NaN. On x86, for vectors of two or four
// doubles or of four floats: one unordered comparison per pair of vectors
// (the last one with itself when n is odd), the results or-ed together, one
// movemask. Elsewhere: every lane's own comparison, or-ed.
template <typename Lanes, std::size_t n>
[[nodiscard, gnu::always_inline]] inline bool anyNaN(const Lanes (&v)[n]) noexcept {
  using Scalar = std::remove_cvref_t<decltype(v[0][0])>;
#if QUARN_NAN_TEST_X86
  constexpr auto partner = [](std::size_t i) { return i + 1 < n ? i + 1 : i; };
  if constexpr (sizeof(Lanes) == 16 && sizeof(Scalar) == sizeof(double)) {
    __m128d nan = _mm_cmpunord_pd(v[0], v[partner(0)]);
    for (std::size_t i = 2; i < n; i += 2) {
      nan = _mm_or_pd(nan, _mm_cmpunord_pd(v[i], v[partner(i)]));
    }
    return _mm_movemask_pd(nan) != 0;
  }
  if constexpr (sizeof(Lanes) == 16 && sizeof(Scalar) == sizeof(float)) {
    __m128 nan = _mm_cmpunord_ps(v[0], v[partner(0)]);
    for (std::size_t i = 2; i < n; i += 2) {
      nan = _mm_or_ps(nan, _mm_cmpunord_ps(v[i], v[partner(i)]));
    }
    return _mm_movemask_ps(nan) != 0;
  }
#if defined(__AVX__)
  if constexpr (sizeof(Lanes) == 32 && sizeof(Scalar) == sizeof(double)) {
    __m256d nan = _mm256_cmp_pd(v[0], v[partner(0)], _CMP_UNORD_Q);
    for (std::size_t i = 2; i < n; i += 2) {
      nan = _mm256_or_pd(nan, _mm256_cmp_pd(v[i], v[partner(i)], _CMP_UNORD_Q));
    }
    return _mm256_movemask_pd(nan) != 0;
  }
#endif
#endif
  auto nan = v[0] != v[0];
  for (std::size_t i = 1; i < n; ++i) {
    nan = nan | (v[i] != v[i]);
  }
  bool any = false;
  for (std::size_t lane = 0; lane < sizeof(Lanes) / sizeof(Scalar); ++lane) {
    any = any || nan[lane] != 0;
  }
  return any;
}

// Every NaN lane of the n vectors made canonical, in place: anyNaN() asks
// first, and the blends run only when it answers yes. Where there is no
// blend instruction (SSE2) that is fewer instructions than a blend per
// vector, and it keeps them off the result's critical path.
template <typename Lanes, std::size_t n>
[[gnu::always_inline]] inline void canonicalizeLanes(Lanes (&v)[n]) noexcept {
  if (rarely(anyNaN(v))) {
    for (Lanes& lanes : v) {
      canonicalizeLanes(lanes);
    }
  }
}

// Every NaN among n doubles in memory replaced by the canonical one: the
// rare path for results already stored, once a test has found a NaN among
// the vectors they came from. Out of line, so that the common path keeps
// the results where they are and holds no register for the canonical NaN.
[[gnu::noinline, gnu::cold]] inline void replaceNaNs(double* values, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) {
    values[i] = canonicalNaN(values[i]);
  }
}

// Every NaN among n doubles in memory made canonical, in place: the values
// are read two at a time for one test (on x86 an unordered comparison per
// two pairs and a movemask), and only when it finds a NaN does
// replaceNaNs() run. For results computed in plain loops: a test per value
// would cost a compare and a jump each, and would keep the compiler from
// vectorising the loop that computes them.
template <std::size_t n>
[[gnu::always_inline]] inline void canonicalizeNaNs(std::array<double, n>& values) noexcept {
  bool any = false;
#if QUARN_NAN_TEST_X86
  const auto pair = [&values](std::size_t i) {
    return i + 1 < n ? _mm_loadu_pd(&values[i]) : _mm_load_sd(&values[i]);
  };
  __m128d nan = _mm_cmpunord_pd(pair(0), pair(n > 2 ? 2 : 0));
  for (std::size_t i = 4; i < n; i += 4) {
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(pair(i), pair(i + 2 < n ? i + 2 : i)));
  }
  any = _mm_movemask_pd(nan) != 0;
#else
  for (const double v : values) {
    any = any || v != v;
  }
#endif
  if (rarely(any)) {
    replaceNaNs(values.data(), n);
  }
}

}  // namespace quarn_kernel::detail

#endif  // QUARN_LANGUAGE_SUPPORTED
