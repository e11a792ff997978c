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

// ---- Five points with one weight: insphere ----------------------------------------
//
// When a, b, c, d, e share one finite weight w != 0, the lifted columns are
// (x w, y w, z w, x^2 + y^2 + z^2, w^2): rows 0 to 2 carry a factor w and
// row 4 a factor w^2 beside the columns (x, y, z, x^2 + y^2 + z^2, 1), so
// the lifted determinant is w^5 det5 of those. Subtracting column e from
// the others, expanding along row 4 and subtracting 2 e_x, 2 e_y, 2 e_z
// times rows 0 to 2 from row 3 leaves
//     det5 = det4 of the rows (D_i, |D_i|^2),  D_i = p_i - e, i = a, b, c, d,
// over x, y, z: the translation-invariant form, whose bound scales with the
// size of the configuration. det4 is evaluated as laplaceFilter does, on
// the matrix whose columns are the rows (D_i, H_i) with H_i = |D_i|^2
// computed as (D_x^2 + D_y^2) + D_z^2.
//
// Roundings per term of det4 on the exact differences: the three rounded
// differences it contains (one each), its H (the rounded differences
// squared, the square and two additions of positive terms: 5), the two 2x2
// minors (a product and a difference each: 4), their product (1) and at most
// three additions: 16.
//
// Bound: S_k = sum over i of |D_ik| per coordinate k = x, y, z, and
// S_h = sum over i of H_i, each summed left to right (three additions). The
// 24 terms on the exact values sum to at most the product of the exact
// column sums (the product's expansion contains every term), and each exact
// D is at most its rounded one / (1 - u), each exact H at most its rounded
// one / (1 - u)^5, each S at least the exact sum of its rounded parts times
// (1 - u)^3; so the terms sum to at most S_x S_y S_z S_h / (1 - u)^20.
//
// Range: 2^-150 <= S_x, S_y, S_z <= 2^150 (a NaN or an overflowed difference
// fails the test). Then S_h <= 2^302 and S_h >= (max S_k / 4)^2 >= 2^-304, no
// intermediate overflows, and the h terms (every product that may underflow,
// carried by the cofactor it multiplies) are below 2^-300 S_x S_y S_z S_h.
// Error: gamma_16 S_x S_y S_z S_h / (1 - u)^20 + 2^-300 S_x S_y S_z S_h
//        < 16.01 u S_x S_y S_z S_h.
// Bound: fl(fl(fl(S_x S_y) fl(S_z S_h)) * 17 u) >= 17 u (1 - u)^4 S_x S_y S_z S_h,
// all in the normal range, which exceeds the error.
//
// The sign of the lifted determinant is then that of w det4.

inline constexpr double insphere_bound_factor = 17 * 0x1p-52;
inline constexpr double insphere_low = 0x1p-150;
inline constexpr double insphere_high = 0x1p+150;

// The filter itself, for any five points: undecided unless they share one
// finite weight w != 0.
[[nodiscard]] inline Verdict insphereAffineFilter(const HomVec4& a, const HomVec4& b,
                                                  const HomVec4& c, const HomVec4& d,
                                                  const HomVec4& e) noexcept {
  // One weight, finite and not zero (a NaN fails every comparison).
  if (!(a.w == e.w && b.w == e.w && c.w == e.w && d.w == e.w && e.w != 0 &&
        magnitude(e.w) <= 0x1.fffffffffffffp+1023)) {
    return Verdict::undecided;
  }
  const double ax = a.x - e.x;
  const double ay = a.y - e.y;
  const double az = a.z - e.z;
  const double bx = b.x - e.x;
  const double by = b.y - e.y;
  const double bz = b.z - e.z;
  const double cx = c.x - e.x;
  const double cy = c.y - e.y;
  const double cz = c.z - e.z;
  const double dx = d.x - e.x;
  const double dy = d.y - e.y;
  const double dz = d.z - e.z;
  const double sx = ((magnitude(ax) + magnitude(bx)) + magnitude(cx)) + magnitude(dx);
  const double sy = ((magnitude(ay) + magnitude(by)) + magnitude(cy)) + magnitude(dy);
  const double sz = ((magnitude(az) + magnitude(bz)) + magnitude(cz)) + magnitude(dz);
  if (!(sx >= insphere_low && sx <= insphere_high && sy >= insphere_low && sy <= insphere_high &&
        sz >= insphere_low && sz <= insphere_high)) {
    return Verdict::undecided;
  }
  const double ah = (ax * ax + ay * ay) + az * az;
  const double bh = (bx * bx + by * by) + bz * bz;
  const double ch = (cx * cx + cy * cy) + cz * cz;
  const double dh = (dx * dx + dy * dy) + dz * dz;
  const double sh = ((ah + bh) + ch) + dh;
  // Columns 0..3 are the points a..d; rows x, y (the A minors) and z, h
  // (the B minors), as in laplaceFilter.
  const double a01 = ax * by - bx * ay;
  const double a02 = ax * cy - cx * ay;
  const double a03 = ax * dy - dx * ay;
  const double a12 = bx * cy - cx * by;
  const double a13 = bx * dy - dx * by;
  const double a23 = cx * dy - dx * cy;
  const double b01 = az * bh - bz * ah;
  const double b02 = az * ch - cz * ah;
  const double b03 = az * dh - dz * ah;
  const double b12 = bz * ch - cz * bh;
  const double b13 = bz * dh - dz * bh;
  const double b23 = cz * dh - dz * ch;
  const double det = ((a01 * b23 - a02 * b13) + (a03 * b12 + a12 * b03)) + (a23 * b01 - a13 * b02);
  const double bound = ((sx * sy) * (sz * sh)) * insphere_bound_factor;
  const Verdict verdict = verdictOf(det, bound);
  return e.w > 0 ? verdict : flipped(verdict);
}

// ---- Five points, any weights: insphere --------------------------------------------
//
// The lifted determinant itself. Row r of column c is L(r, c): x w, y w, z w,
// (x x + y y) + z z and w w of point c. Laplace expansion by rows 0, 1
// against rows 2, 3, 4:
//     det5 = sum over p < q of (-1)^(p + q + 1) A_pq M_pq,
//     A_pq = L(0, p) L(1, q) - L(0, q) L(1, p),
//     M_pq = L(2, s) B_tv - L(2, t) B_sv + L(2, v) B_st   ({s < t < v} the
//            other three columns),
//     B_st = L(3, s) L(4, t) - L(3, t) L(4, s),
// the ten terms summed as (((1 + 2) + (3 + 4)) + ((5 + 6) + (7 + 8))) + (9 + 10).
// Roundings per term of the 120: its five elements (one each in rows 0, 1,
// 2, 4; three in row 3, a sum of rounded squares), A (2), B (2), the product
// by L(2, .) (1), the sum in M (2), A M (1), the final sum (4): 19. The 120
// terms sum to at most 120 r0 r1 r2 r3 r4 with r_i the largest exact element
// magnitude in row i, at most the computed one / (1 - u)^3.
//
// Range: 2^-160 <= r_i <= 2^160 for the computed maxima (an overflowed, NaN
// or underflowed element fails it). Intermediates stay below 2^820; the h
// terms (a product that underflowed, carried by its cofactor) are below
// 2^-200 r0 r1 r2 r3 r4.
// Error: 120 gamma_19 r0 r1 r2 r3 r4 / (1 - u)^7 + 2^-200 r0 r1 r2 r3 r4
//        < 2281 u r0 r1 r2 r3 r4.
// Bound: fl(fl(fl(fl(r0 r1) fl(r2 r3)) r4) * 2304 u)
//        >= 2304 u (1 - u)^5 r0 r1 r2 r3 r4, which exceeds the error.

inline constexpr double lifted_bound_factor = 2304 * 0x1p-52;
inline constexpr double lifted_row_low = 0x1p-160;
inline constexpr double lifted_row_high = 0x1p+160;

[[nodiscard]] inline Verdict liftedFilter(const HomVec4* p) noexcept {
  double l[5][5];  // l[row][column]
  for (int k = 0; k < 5; ++k) {
    l[0][k] = p[k].x * p[k].w;
    l[1][k] = p[k].y * p[k].w;
    l[2][k] = p[k].z * p[k].w;
    l[3][k] = (p[k].x * p[k].x + p[k].y * p[k].y) + p[k].z * p[k].z;
    l[4][k] = p[k].w * p[k].w;
  }
  double r[5];
  for (int i = 0; i < 5; ++i) {
    r[i] = larger(larger(larger(magnitude(l[i][0]), magnitude(l[i][1])),
                         larger(magnitude(l[i][2]), magnitude(l[i][3]))),
                  magnitude(l[i][4]));
    if (!(r[i] >= lifted_row_low && r[i] <= lifted_row_high)) {
      return Verdict::undecided;
    }
  }
  double b[5][5];
  for (int s = 0; s < 5; ++s) {
    for (int t = s + 1; t < 5; ++t) {
      b[s][t] = l[3][s] * l[4][t] - l[3][t] * l[4][s];
    }
  }
  double terms[10];
  int n = 0;
  for (int pp = 0; pp < 5; ++pp) {
    for (int q = pp + 1; q < 5; ++q) {
      int o[3];
      for (int k = 0, j = 0; k < 5; ++k) {
        if (k != pp && k != q) {
          o[j++] = k;
        }
      }
      const double a = l[0][pp] * l[1][q] - l[0][q] * l[1][pp];
      const double m =
          (l[2][o[0]] * b[o[1]][o[2]] - l[2][o[1]] * b[o[0]][o[2]]) + l[2][o[2]] * b[o[0]][o[1]];
      const double t = a * m;
      terms[n++] = (pp + q) % 2 == 1 ? t : -t;
    }
  }
  const double det = (((terms[0] + terms[1]) + (terms[2] + terms[3])) +
                      ((terms[4] + terms[5]) + (terms[6] + terms[7]))) +
                     (terms[8] + terms[9]);
  const double bound = (((r[0] * r[1]) * (r[2] * r[3])) * r[4]) * lifted_bound_factor;
  return verdictOf(det, bound);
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
