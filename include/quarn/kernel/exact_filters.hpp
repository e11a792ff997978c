/// @file
/// The floating-point filters of the exact predicates (exact.hpp), inline so
/// that the common case costs no call. Internal to quarn: everything here is
/// in namespace detail.
//
// Each filter evaluates its expression in doubles, bounds the evaluation's
// error from magnitudes it has at hand, and answers a sign only when the
// computed value lies farther from zero than that bound. Otherwise it answers
// `undecided`, and the caller decides exactly.
//
// The bounds hold for every IEEE 754 rounding direction, with or without
// gradual underflow happening inside, and never depend on fused
// multiply-add (a fused operation rounds once where the count below allows
// two, which only shrinks the error).
//
// Error model. Let u = 2^-52. For doubles x, y and o one of + - *, the
// computed fl(x o y), when it does not overflow, is
//     (x o y)(1 + d) + h,   |d| <= u,   |h| <= 2^-1074,
// in every rounding direction: a result in the normal range is off by less
// than one unit in the last place, at most u times the exact value, and a
// result in the subnormal range is off by less than 2^-1074. Sums and
// differences in the subnormal range are exact, so h = 0 for + and -. A
// value that passes through k roundings of the first kind carries a factor
// (1 + d1)...(1 + dk), within gamma_k = k u / (1 - k u) of 1. Each filter
// keeps its inputs in a range where no intermediate overflows and where the
// h terms are below 2^-100 of the bound, and then
//     |computed - exact| <= gamma_k * (sum of |terms|) + 2^-100 * bound.
// Its own bound is computed in doubles too, with at most four roundings, each
// of which may lose a factor (1 - u); the constants leave room for those.
#pragma once

#include <cmath>
#include <cstdint>

// The one-weight filter has a form for AVX2, one for SSE2 and a portable
// one, chosen by the compiler's target macros (QUARN_SIMD_PORTABLE, defined
// in every translation unit, selects the portable one everywhere). All three
// perform the same roundings, so the derivation below covers each.
#if defined(__AVX2__) && !defined(QUARN_SIMD_PORTABLE)
#define QUARN_EXACT_FILTER_AVX2 1
#include <immintrin.h>
#elif defined(__SSE2__) && !defined(QUARN_SIMD_PORTABLE)
#define QUARN_EXACT_FILTER_SSE2 1
#include <emmintrin.h>
#endif

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_kernel::exact::detail {

// A sign a filter proved, or none.
enum class Verdict : std::int8_t { negative = -1, zero = 0, positive = 1, undecided = 2 };

[[nodiscard]] constexpr Verdict verdictOf(double value, double bound) noexcept {
  if (value > bound) {
    return Verdict::positive;
  }
  if (value < -bound) {
    return Verdict::negative;
  }
  return Verdict::undecided;
}

[[nodiscard]] constexpr Verdict flipped(Verdict v) noexcept {
  return v == Verdict::undecided ? v : static_cast<Verdict>(-static_cast<int>(v));
}

// |x|, by clearing the sign bit (one AND instruction).
[[nodiscard]] inline double magnitude(double x) noexcept {
  return std::fabs(x);
}

// The larger of two magnitudes. A NaN may or may not survive, which is
// harmless here: a NaN input also makes the filtered value NaN, and NaN
// decides nothing.
[[nodiscard]] constexpr double larger(double x, double y) noexcept {
  return x < y ? y : x;
}

// ---- The 4x4 determinant ------------------------------------------------------
//
// Element (row, col) of the matrix is m[col * 4 + row]. Laplace expansion by
// rows 0, 1 against rows 2, 3, with the 2x2 minors
//     A_pq = m(0, p) m(1, q) - m(0, q) m(1, p),
//     B_pq = m(2, p) m(3, q) - m(2, q) m(3, p),
// gives det = ((A01 B23 - A02 B13) + (A03 B12 + A12 B03)) + (A23 B01 - A13 B02).
// Each of the 24 terms of det is a product of two products from two minors:
// two products, two differences, one product of minors and three additions,
// 8 roundings. The sum of the magnitudes of the 24 terms is at most
// 24 r0 r1 r2 r3 with r_i the largest magnitude in row i.
//
// Range: 2^-240 <= r_i <= 2^240. Every intermediate then stays below
// 4 * 2^960 (1 + u)^6, far from overflow. The h terms: 24 products inside
// the minors, each carried by a partner minor below 2 r_i r_j (1 + u)^2, and
// 6 products of minors, together below
//     (24 r0 r1 + 24 r2 r3 + 6) 2^-1074 (1 + u)^4 <= 2^-100 r0 r1 r2 r3.
// Error: 24 gamma_8 r0 r1 r2 r3 + 2^-100 r0 r1 r2 r3 < 192.01 u r0 r1 r2 r3.
// Bound: fl(fl(fl(r0 r1) fl(r2 r3)) * 193 u), all four products in the normal
// range (r0 r1 r2 r3 >= 2^-960), so at least 193 u (1 - u)^4 r0 r1 r2 r3,
// which exceeds the error.
//
// A row of zeros (r_i = 0) makes det exactly 0.

inline constexpr double laplace_bound_factor = 193 * 0x1p-52;
inline constexpr double laplace_row_low = 0x1p-240;
inline constexpr double laplace_row_high = 0x1p+240;

[[nodiscard]] inline Verdict laplaceFilter(const double* m) noexcept {
  // Row maxima.
  double r[4];
  for (int i = 0; i < 4; ++i) {
    r[i] = larger(larger(magnitude(m[i]), magnitude(m[4 + i])),
                  larger(magnitude(m[8 + i]), magnitude(m[12 + i])));
  }
  if (r[0] == 0 || r[1] == 0 || r[2] == 0 || r[3] == 0) {
    return Verdict::zero;
  }
  for (const double ri : r) {
    if (!(ri >= laplace_row_low && ri <= laplace_row_high)) {
      return Verdict::undecided;
    }
  }
  const double a01 = m[0] * m[5] - m[4] * m[1];
  const double a02 = m[0] * m[9] - m[8] * m[1];
  const double a03 = m[0] * m[13] - m[12] * m[1];
  const double a12 = m[4] * m[9] - m[8] * m[5];
  const double a13 = m[4] * m[13] - m[12] * m[5];
  const double a23 = m[8] * m[13] - m[12] * m[9];
  const double b01 = m[2] * m[7] - m[6] * m[3];
  const double b02 = m[2] * m[11] - m[10] * m[3];
  const double b03 = m[2] * m[15] - m[14] * m[3];
  const double b12 = m[6] * m[11] - m[10] * m[7];
  const double b13 = m[6] * m[15] - m[14] * m[7];
  const double b23 = m[10] * m[15] - m[14] * m[11];
  const double det = ((a01 * b23 - a02 * b13) + (a03 * b12 + a12 * b03)) + (a23 * b01 - a13 * b02);
  const double bound = ((r[0] * r[1]) * (r[2] * r[3])) * laplace_bound_factor;
  return verdictOf(det, bound);
}

// ---- Four points with one weight ------------------------------------------------
//
// When a, b, c, d share one finite weight w != 0, subtracting column a from
// the others leaves (0, 0, 0) in row w beside w, so
//     det[a b c d] = -w det3(U, V, T),   U = b - a, V = c - a, T = d - a,
// over x, y, z. This is the translation-invariant form: its bound scales
// with the size of the tetrahedron, not with its distance from the origin.
// det3 is evaluated as (U_x m_x - V_x m_y) + T_x m_z with the cofactors
// m_x = V_y T_z - V_z T_y, m_y = U_y T_z - U_z T_y, m_z = U_y V_z - U_z V_y,
// or, four coordinates per vector, as (T_x c_x + T_y c_y) + T_z c_z with
// c = U x V; either way each of its 6 terms on the exact differences carries
// three rounded differences, a product, a difference, a product and at most
// two additions: 8 roundings.
//
// Bound: S_i = (|U_i| + |V_i|) + |T_i| per coordinate i. The terms of det3
// on the exact differences sum to at most the product of the exact row sums
// (the product's expansion contains every term), and each exact difference
// is at most its rounded one / (1 - u), each S_i at least the exact sum of its
// three rounded magnitudes times (1 - u)^2; so the terms sum to at most
// S_x S_y S_z / (1 - u)^9.
//
// Range: 2^-300 <= S_i <= 2^300 (a difference that overflowed is at least
// DBL_MAX and fails the test). Intermediates stay below 2^902; the h terms of
// the 9 products are below (6 S_x + 3) 2^-1074 (1 + u)^5 <= 2^-100 S_x S_y S_z.
// Error: gamma_8 S_x S_y S_z / (1 - u)^9 + 2^-100 S_x S_y S_z
//        < 8.01 u S_x S_y S_z.
// Bound: fl(fl(fl(S_x S_y) S_z) * 9 u) >= 9 u (1 - u)^3 S_x S_y S_z, all in
// the normal range, which exceeds the error.
//
// One weight: S_w = (|b.w - a.w| + |c.w - a.w|) + |d.w - a.w| is 0 exactly
// when the four weights are equal and finite (an infinite or NaN weight
// makes it NaN or infinite), and then a.w != 0 is all that is left to ask.

inline constexpr double affine_bound_factor = 9 * 0x1p-52;
inline constexpr double affine_low = 0x1p-300;
inline constexpr double affine_high = 0x1p+300;

// The filter itself, for any four points: undecided unless they share one
// finite weight w != 0.
[[nodiscard]] inline Verdict affineFilter(const HomVec4& a, const HomVec4& b, const HomVec4& c,
                                          const HomVec4& d) noexcept {
  double det3 = 0;
  double bound = 0;
#if defined(QUARN_EXACT_FILTER_AVX2)
  // One register per point. S_w sits in lane 3 of s, tested against [0, 0].
  const __m256d av = _mm256_loadu_pd(&a.x);
  const __m256d u = _mm256_sub_pd(_mm256_loadu_pd(&b.x), av);
  const __m256d v = _mm256_sub_pd(_mm256_loadu_pd(&c.x), av);
  const __m256d t = _mm256_sub_pd(_mm256_loadu_pd(&d.x), av);
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d s =
      _mm256_add_pd(_mm256_add_pd(_mm256_andnot_pd(sign, u), _mm256_andnot_pd(sign, v)),
                    _mm256_andnot_pd(sign, t));
  const __m256d pass = _mm256_and_pd(
      _mm256_cmp_pd(s, _mm256_setr_pd(affine_low, affine_low, affine_low, 0.0), _CMP_GE_OQ),
      _mm256_cmp_pd(s, _mm256_setr_pd(affine_high, affine_high, affine_high, 0.0), _CMP_LE_OQ));
  if (_mm256_movemask_pd(pass) != 15 || a.w == 0) {
    return Verdict::undecided;
  }
  // c = U x V from the rotations (y, z, x) and (z, x, y); det3 = T . c.
  const __m256d cross =
      _mm256_sub_pd(_mm256_mul_pd(_mm256_permute4x64_pd(u, 0xc9), _mm256_permute4x64_pd(v, 0xd2)),
                    _mm256_mul_pd(_mm256_permute4x64_pd(u, 0xd2), _mm256_permute4x64_pd(v, 0xc9)));
  alignas(32) double p[4];
  _mm256_store_pd(p, _mm256_mul_pd(t, cross));
  alignas(32) double sums[4];
  _mm256_store_pd(sums, s);
  det3 = (p[0] + p[1]) + p[2];
  bound = ((sums[0] * sums[1]) * sums[2]) * affine_bound_factor;
#elif defined(QUARN_EXACT_FILTER_SSE2)
  // Two registers per point: (x, y) and (z, w). S_w sits in lane 1 of szw.
  const __m128d axy = _mm_load_pd(&a.x);
  const __m128d azw = _mm_load_pd(&a.z);
  const __m128d uxy = _mm_sub_pd(_mm_load_pd(&b.x), axy);
  const __m128d uzw = _mm_sub_pd(_mm_load_pd(&b.z), azw);
  const __m128d vxy = _mm_sub_pd(_mm_load_pd(&c.x), axy);
  const __m128d vzw = _mm_sub_pd(_mm_load_pd(&c.z), azw);
  const __m128d txy = _mm_sub_pd(_mm_load_pd(&d.x), axy);
  const __m128d tzw = _mm_sub_pd(_mm_load_pd(&d.z), azw);
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d sxy = _mm_add_pd(_mm_add_pd(_mm_andnot_pd(sign, uxy), _mm_andnot_pd(sign, vxy)),
                                 _mm_andnot_pd(sign, txy));
  const __m128d szw = _mm_add_pd(_mm_add_pd(_mm_andnot_pd(sign, uzw), _mm_andnot_pd(sign, vzw)),
                                 _mm_andnot_pd(sign, tzw));
  const __m128d pass = _mm_and_pd(_mm_and_pd(_mm_cmpge_pd(sxy, _mm_set1_pd(affine_low)),
                                             _mm_cmple_pd(sxy, _mm_set1_pd(affine_high))),
                                  _mm_and_pd(_mm_cmpge_pd(szw, _mm_setr_pd(affine_low, 0.0)),
                                             _mm_cmple_pd(szw, _mm_setr_pd(affine_high, 0.0))));
  if (_mm_movemask_pd(pass) != 3 || a.w == 0) {
    return Verdict::undecided;
  }
  // (m_x, m_y) = (V_y, U_y) T_z - (V_z, U_z) T_y; m_z = U_y V_z - U_z V_y.
  const __m128d m = _mm_sub_pd(_mm_mul_pd(_mm_unpackhi_pd(vxy, uxy), _mm_unpacklo_pd(tzw, tzw)),
                               _mm_mul_pd(_mm_unpacklo_pd(vzw, uzw), _mm_unpackhi_pd(txy, txy)));
  const __m128d mz = _mm_mul_pd(_mm_shuffle_pd(uxy, uzw, 1), _mm_shuffle_pd(vzw, vxy, 2));
  const __m128d q = _mm_mul_pd(_mm_unpacklo_pd(uxy, vxy), m);
  det3 = (_mm_cvtsd_f64(q) - _mm_cvtsd_f64(_mm_unpackhi_pd(q, q))) +
         _mm_cvtsd_f64(txy) * (_mm_cvtsd_f64(mz) - _mm_cvtsd_f64(_mm_unpackhi_pd(mz, mz)));
  bound = ((_mm_cvtsd_f64(sxy) * _mm_cvtsd_f64(_mm_unpackhi_pd(sxy, sxy))) * _mm_cvtsd_f64(szw)) *
          affine_bound_factor;
#else
  const double ux = b.x - a.x;
  const double uy = b.y - a.y;
  const double uz = b.z - a.z;
  const double vx = c.x - a.x;
  const double vy = c.y - a.y;
  const double vz = c.z - a.z;
  const double tx = d.x - a.x;
  const double ty = d.y - a.y;
  const double tz = d.z - a.z;
  const double sx = (std::fabs(ux) + std::fabs(vx)) + std::fabs(tx);
  const double sy = (std::fabs(uy) + std::fabs(vy)) + std::fabs(ty);
  const double sz = (std::fabs(uz) + std::fabs(vz)) + std::fabs(tz);
  const double sw = (std::fabs(b.w - a.w) + std::fabs(c.w - a.w)) + std::fabs(d.w - a.w);
  if (!(sx >= affine_low && sx <= affine_high && sy >= affine_low && sy <= affine_high &&
        sz >= affine_low && sz <= affine_high && sw == 0 && a.w != 0)) {
    return Verdict::undecided;
  }
  const double mx = vy * tz - vz * ty;
  const double my = uy * tz - uz * ty;
  const double mz = uy * vz - uz * vy;
  det3 = (ux * mx - vx * my) + tx * mz;
  bound = ((sx * sy) * sz) * affine_bound_factor;
#endif
  // det[a b c d] = -w det3: a positive weight flips the sign.
  const Verdict verdict = verdictOf(det3, bound);
  return a.w > 0 ? flipped(verdict) : verdict;
}

// ---- The dot product --------------------------------------------------------------
//
// s = ((P0 + P1) + P2) + P3 with P_i = fl(p_i q_i), and
// S = ((|P0| + |P1|) + |P2|) + |P3|. Each term passes one product and at
// most three additions: 4 roundings. Each |p_i q_i| <= (|P_i| + 2^-1074) /
// (1 - u), and S >= (|P0| + ... + |P3|)(1 - u)^3.
//
// Range: 2^-960 <= S <= 2^1000. A product that overflowed is at least
// DBL_MAX in magnitude in every rounding direction, and so is S then; below
// 2^1000 no sum overflows. The h terms, 4 of them, carried by at most three
// additions, are below 5 * 2^-1074 <= 2^-100 S.
// Error: gamma_4 (S / (1 - u)^4 + 4 * 2^-1074 / (1 - u)) + 2^-100 S
//        < 4.01 u S.
// Bound: fl(5 u S) >= 5 u (1 - u) S (normal: S >= 2^-960), which exceeds the
// error.

inline constexpr double dot_bound_factor = 5 * 0x1p-52;
inline constexpr double dot_low = 0x1p-960;
inline constexpr double dot_high = 0x1p+1000;

[[nodiscard]] inline Verdict dotFilter(const HomVec4& p, const HomVec4& q) noexcept {
  const double p0 = p.x * q.x;
  const double p1 = p.y * q.y;
  const double p2 = p.z * q.z;
  const double p3 = p.w * q.w;
  const double s = ((p0 + p1) + p2) + p3;
  const double magnitudes = ((magnitude(p0) + magnitude(p1)) + magnitude(p2)) + magnitude(p3);
  if (!(magnitudes >= dot_low && magnitudes <= dot_high)) {
    return Verdict::undecided;
  }
  return verdictOf(s, magnitudes * dot_bound_factor);
}

}  // namespace quarn_kernel::exact::detail

#endif  // QUARN_LANGUAGE_SUPPORTED
