// The arc cosine of 8 (AVX-512) or 4 (AVX2 with FMA) lanes of [0, 1] at
// once, for the batch fsDistance: each lane either decided, and then exactly
// the correctly rounded acos, or marked undecided for the caller to hand to
// the scalar function.
//
// Per lane, as acos's second evaluation (acos.cpp), with G(z) =
// asin(sqrt z) / sqrt z:
//   x <= 1/2:  acos x = pi/2 - x G(x^2),  x^2 as a double-double;
//   x > 1/2:   acos x = 2 s G(z),  z = (1 - x)/2 exact, s = s_hi + s_lo,
// but with G expanded at 16 centres c_j = j h, h ~ 1/60 (tables.hpp), few
// enough that a register permute (AVX-512) or one gather (AVX2) fetches each
// coefficient: |v| = |z - c_j| <= 1/120 + 2^-54, G = G_j + g1 v + v^2 (g2 +
// ... + g9 v^7). s_hi is
// within 2 ulps of sqrt z (AVX-512 refines the 14-bit reciprocal square root,
// keeping the divider free for the norms; AVX2 takes the square root) and
// s_lo = (z - s_hi^2) / (2 s_hi) to 24 bits or better, so |s_lo| <= 2^-51.5 s.
//
// Error, relative to the result: the series' remainder below 2^-71.9; the
// roundings of the tail m s v^2 Q, at most 2^-16.8 of the result, 11 of 2^-53
// of it, 2^-66.3; the second order of the low part of v (x <= 1/2 only) below
// 2^-71.6; s_lo's own error below 2^-75; the rest below 2^-100. Together
// below 2^-66.2; Ziv's test uses 2^-65, so about one lane in 2^11 goes to the
// scalar function.
//
// In a directed mode (acos8 and acos4 with the caller's direction) the lanes
// are evaluated in round-to-nearest (NearestScope) and the directed test
// decides each: out + out_lo split exactly into its rounding r and the
// remainder e; with |e| above the bound the value lies strictly between r
// and a neighbour, and the lane takes whichever of the two the direction
// picks (every result is positive). acos(1) = +0 in every direction.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include "kernel/elementary/rounding_direction.hpp"
#include "kernel/elementary/tables.hpp"

namespace quarn_kernel::cr::detail {

inline constexpr double lanes_relative_error = 0x1p-65;

// ---- AVX-512 ------------------------------------------------------------------

struct Acos8 {
  __m512d value;
  __mmask8 undecided;
};

[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d fastTwoSumErr8(__m512d a, __m512d b,
                                                                             __m512d s) noexcept {
  return _mm512_sub_pd(b, _mm512_sub_pd(s, a));
}

// Row `row` of the table at each lane's centre j (the low 4 bits of j).
[[gnu::target("avx512f"), gnu::always_inline]] inline __m512d coefficient8(__m512i j,
                                                                           int row) noexcept {
  return _mm512_permutex2var_pd(_mm512_load_pd(&asin_ratio_vector_table[row][0]), j,
                                _mm512_load_pd(&asin_ratio_vector_table[row][8]));
}

// acos of every lane of x, each in [0, 1], as out + out_lo within
// lanes_relative_error of out; x = 1 marks `unit`.
struct Approximation8 {
  __m512d out;
  __m512d out_lo;
  __mmask8 unit;
};

[[gnu::target("avx512f"), gnu::always_inline]] inline Approximation8 approximate8(
    __m512d x) noexcept {
  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d one = _mm512_set1_pd(1.0);
  const __mmask8 outer = _mm512_cmp_pd_mask(x, half, _CMP_GT_OQ);
  const __mmask8 unit = _mm512_cmp_pd_mask(x, one, _CMP_EQ_OQ);

  // z = x^2 + z_lo, or (1 - x)/2 = 1/2 - x/2 (exact).
  const __m512d square = _mm512_mul_pd(x, x);
  const __m512d square_lo = _mm512_fmsub_pd(x, x, square);
  const __m512d zb = _mm512_fnmadd_pd(x, half, half);
  const __m512d z = _mm512_mask_blend_pd(outer, square, zb);
  const __m512d z_lo = _mm512_maskz_mov_pd(static_cast<__mmask8>(~outer), square_lo);

  // s = sqrt(zb): y ~ 1/sqrt(zb) by one Newton step from 14 bits (2^-26),
  // s0 = zb y, s_hi = s0 + (zb - s0^2) y / 2 (2 ulps), s_lo = (zb - s_hi^2) y/2.
  const __m512d hz = _mm512_mul_pd(zb, half);
  const __m512d y0 = _mm512_maskz_rsqrt14_pd(static_cast<__mmask8>(0xff), zb);
  const __m512d y =
      _mm512_mul_pd(y0, _mm512_fnmadd_pd(_mm512_mul_pd(hz, y0), y0, _mm512_set1_pd(1.5)));
  const __m512d hy = _mm512_mul_pd(y, half);
  const __m512d s0 = _mm512_mul_pd(zb, y);
  const __m512d s1 = _mm512_fmadd_pd(_mm512_fnmadd_pd(s0, s0, zb), hy, s0);
  const __m512d s1_lo = _mm512_mul_pd(_mm512_fnmadd_pd(s1, s1, zb), hy);
  // The result is c + m s G: c = pi/2, m s = -x inside; c = 0, m s = 2 s out.
  const __m512d ms = _mm512_mask_add_pd(_mm512_sub_pd(_mm512_setzero_pd(), x), outer, s1, s1);
  const __m512d ms_lo = _mm512_maskz_add_pd(outer, s1_lo, s1_lo);
  const __m512d c_hi =
      _mm512_maskz_mov_pd(static_cast<__mmask8>(~outer), _mm512_set1_pd(0x1.921fb54442d18p+0));
  const __m512d c_lo =
      _mm512_maskz_mov_pd(static_cast<__mmask8>(~outer), _mm512_set1_pd(0x1.1a62633145c07p-54));

  // j = round(60 z) in one rounding; c_j = j h exactly, and v exact.
  const __m512d shifter = _mm512_set1_pd(0x1.8p52);
  const __m512d shifted = _mm512_fmadd_pd(z, _mm512_set1_pd(60.0), shifter);
  const __m512d centre =
      _mm512_mul_pd(_mm512_sub_pd(shifted, shifter), _mm512_set1_pd(asin_ratio_vector_step));
  const __m512d v = _mm512_sub_pd(z, centre);  // exact
  const __m512i j = _mm512_castpd_si512(shifted);

  // v^2 to first order in z_lo carries 2 g2 v z_lo into the tail.
  const __m512d v2 = _mm512_mul_pd(v, _mm512_fmadd_pd(_mm512_set1_pd(2.0), z_lo, v));
  const __m512d v4 = _mm512_mul_pd(v2, v2);
  const __m512d q01 = _mm512_fmadd_pd(v, coefficient8(j, 6), coefficient8(j, 5));
  const __m512d q23 = _mm512_fmadd_pd(v, coefficient8(j, 8), coefficient8(j, 7));
  const __m512d q45 = _mm512_fmadd_pd(v, coefficient8(j, 10), coefficient8(j, 9));
  const __m512d q67 = _mm512_fmadd_pd(v, coefficient8(j, 12), coefficient8(j, 11));
  const __m512d q =
      _mm512_fmadd_pd(v4, _mm512_fmadd_pd(v2, q67, q45), _mm512_fmadd_pd(v2, q23, q01));

  const __m512d g0 = coefficient8(j, 1);
  const __m512d g1 = coefficient8(j, 3);
  const __m512d linear = _mm512_mul_pd(g1, v);
  const __m512d linear_lo = _mm512_fmsub_pd(g1, v, linear);
  const __m512d head = _mm512_add_pd(g0, linear);  // |G_j| >= 1 > |g1 v|
  const __m512d head_lo = fastTwoSumErr8(g0, linear, head);
  const __m512d small = _mm512_add_pd(
      _mm512_add_pd(head_lo, _mm512_fmadd_pd(coefficient8(j, 4), v, coefficient8(j, 2))),
      _mm512_fmadd_pd(g1, z_lo, linear_lo));

  const __m512d product = _mm512_mul_pd(ms, head);
  const __m512d product_lo = _mm512_fmsub_pd(ms, head, product);
  const __m512d out = _mm512_add_pd(c_hi, product);  // |c| >= |m s G| or c = 0
  const __m512d out_err = fastTwoSumErr8(c_hi, product, out);
  __m512d rest = _mm512_fmadd_pd(ms, small, _mm512_add_pd(c_lo, product_lo));
  rest = _mm512_fmadd_pd(_mm512_mul_pd(_mm512_add_pd(ms, ms_lo), v2), q, rest);
  const __m512d out_lo = _mm512_add_pd(out_err, _mm512_fmadd_pd(ms_lo, head, rest));
  return {out, out_lo, unit};
}

// Rounded to nearest, in round-to-nearest.
[[gnu::target("avx512f"), gnu::always_inline]] inline Acos8 acos8(__m512d x) noexcept {
  const Approximation8 a = approximate8(x);
  // Ziv's test per lane (out > 0); x = 1 (z = 0) is exactly 0.
  const __m512d err = _mm512_mul_pd(a.out, _mm512_set1_pd(lanes_relative_error));
  const __m512d below = _mm512_add_pd(a.out, _mm512_sub_pd(a.out_lo, err));
  const __m512d above = _mm512_add_pd(a.out, _mm512_add_pd(a.out_lo, err));
  const __mmask8 decided = _mm512_cmp_pd_mask(below, above, _CMP_EQ_OQ);
  return {_mm512_maskz_mov_pd(static_cast<__mmask8>(~a.unit), below),
          static_cast<__mmask8>(~(decided | a.unit))};
}

// Rounded in direction d (not to nearest), in the caller's mode.
[[gnu::target("avx512f"), gnu::noinline]] inline Acos8 acos8Directed(__m512d x,
                                                                     Direction d) noexcept {
  NearestScope scope(x);
  const Approximation8 a = approximate8(x);
  const __m512d r = _mm512_add_pd(a.out, a.out_lo);
  const __m512d e = fastTwoSumErr8(a.out, a.out_lo, r);  // |out| > |out_lo|
  const __m512d err = _mm512_mul_pd(a.out, _mm512_set1_pd(lanes_relative_error));
  const __mmask8 above = _mm512_cmp_pd_mask(e, err, _CMP_GT_OQ);
  const __mmask8 below = _mm512_cmp_pd_mask(e, _mm512_sub_pd(_mm512_setzero_pd(), err), _CMP_LT_OQ);
  // Upward, the double above r where the value is above it; downward and
  // toward zero, the double below r where the value is below it.
  const __m512i bits = _mm512_castpd_si512(r);
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i rounded = d == Direction::upward ? _mm512_mask_add_epi64(bits, above, bits, one)
                                                 : _mm512_mask_sub_epi64(bits, below, bits, one);
  Acos8 result{_mm512_maskz_mov_pd(static_cast<__mmask8>(~a.unit), _mm512_castsi512_pd(rounded)),
               static_cast<__mmask8>(~(above | below | a.unit))};
  scope.finish(result);
  return result;
}

// Rounded in the caller's direction d, which the caller reads once.
[[gnu::target("avx512f"), gnu::always_inline]] inline Acos8 acos8(__m512d x, Direction d) noexcept {
  if (d != Direction::nearest) [[unlikely]] {
    return acos8Directed(x, d);
  }
  return acos8(x);
}

// ---- AVX2 with FMA ----------------------------------------------------------------

struct Acos4 {
  __m256d value;
  int undecided;  // bit l for lane l
};

[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256d fastTwoSumErr4(__m256d a, __m256d b,
                                                                              __m256d s) noexcept {
  return _mm256_sub_pd(b, _mm256_sub_pd(s, a));
}

[[gnu::target("avx2,fma"), gnu::always_inline]] inline __m256d coefficient4(__m256i j,
                                                                            int row) noexcept {
  return _mm256_i64gather_pd(&asin_ratio_vector_table[row][0], j, 8);
}

// acos of every lane of x, each in [0, 1], as out + out_lo within
// lanes_relative_error of out; x = 1 marks `unit` (all ones).
struct Approximation4 {
  __m256d out;
  __m256d out_lo;
  __m256d unit;
};

[[gnu::target("avx2,fma"), gnu::always_inline]] inline Approximation4 approximate4(
    __m256d x) noexcept {
  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d outer = _mm256_cmp_pd(x, half, _CMP_GT_OQ);
  const __m256d unit = _mm256_cmp_pd(x, one, _CMP_EQ_OQ);

  const __m256d square = _mm256_mul_pd(x, x);
  const __m256d square_lo = _mm256_fmsub_pd(x, x, square);
  const __m256d zb = _mm256_fnmadd_pd(x, half, half);
  const __m256d z = _mm256_blendv_pd(square, zb, outer);
  const __m256d z_lo = _mm256_andnot_pd(outer, square_lo);

  // s = sqrt(zb) rounded, s_lo = (zb - s^2) / (2 s).
  const __m256d root = _mm256_sqrt_pd(zb);
  const __m256d root_lo =
      _mm256_div_pd(_mm256_fnmadd_pd(root, root, zb), _mm256_add_pd(root, root));
  const __m256d ms =
      _mm256_blendv_pd(_mm256_sub_pd(_mm256_setzero_pd(), x), _mm256_add_pd(root, root), outer);
  const __m256d ms_lo = _mm256_and_pd(outer, _mm256_add_pd(root_lo, root_lo));
  const __m256d c_hi = _mm256_andnot_pd(outer, _mm256_set1_pd(0x1.921fb54442d18p+0));
  const __m256d c_lo = _mm256_andnot_pd(outer, _mm256_set1_pd(0x1.1a62633145c07p-54));

  const __m256d shifter = _mm256_set1_pd(0x1.8p52);
  const __m256d shifted = _mm256_fmadd_pd(z, _mm256_set1_pd(60.0), shifter);
  const __m256d centre =
      _mm256_mul_pd(_mm256_sub_pd(shifted, shifter), _mm256_set1_pd(asin_ratio_vector_step));
  const __m256d v = _mm256_sub_pd(z, centre);  // exact
  const __m256i j = _mm256_and_si256(_mm256_castpd_si256(shifted), _mm256_set1_epi64x(15));

  const __m256d v2 = _mm256_mul_pd(v, _mm256_fmadd_pd(_mm256_set1_pd(2.0), z_lo, v));
  const __m256d v4 = _mm256_mul_pd(v2, v2);
  const __m256d q01 = _mm256_fmadd_pd(v, coefficient4(j, 6), coefficient4(j, 5));
  const __m256d q23 = _mm256_fmadd_pd(v, coefficient4(j, 8), coefficient4(j, 7));
  const __m256d q45 = _mm256_fmadd_pd(v, coefficient4(j, 10), coefficient4(j, 9));
  const __m256d q67 = _mm256_fmadd_pd(v, coefficient4(j, 12), coefficient4(j, 11));
  const __m256d q =
      _mm256_fmadd_pd(v4, _mm256_fmadd_pd(v2, q67, q45), _mm256_fmadd_pd(v2, q23, q01));

  const __m256d g0 = coefficient4(j, 1);
  const __m256d g1 = coefficient4(j, 3);
  const __m256d linear = _mm256_mul_pd(g1, v);
  const __m256d linear_lo = _mm256_fmsub_pd(g1, v, linear);
  const __m256d head = _mm256_add_pd(g0, linear);
  const __m256d head_lo = fastTwoSumErr4(g0, linear, head);
  const __m256d small = _mm256_add_pd(
      _mm256_add_pd(head_lo, _mm256_fmadd_pd(coefficient4(j, 4), v, coefficient4(j, 2))),
      _mm256_fmadd_pd(g1, z_lo, linear_lo));

  const __m256d product = _mm256_mul_pd(ms, head);
  const __m256d product_lo = _mm256_fmsub_pd(ms, head, product);
  const __m256d out = _mm256_add_pd(c_hi, product);
  const __m256d out_err = fastTwoSumErr4(c_hi, product, out);
  __m256d rest = _mm256_fmadd_pd(ms, small, _mm256_add_pd(c_lo, product_lo));
  rest = _mm256_fmadd_pd(_mm256_mul_pd(_mm256_add_pd(ms, ms_lo), v2), q, rest);
  const __m256d out_lo = _mm256_add_pd(out_err, _mm256_fmadd_pd(ms_lo, head, rest));
  return {out, out_lo, unit};
}

// Rounded to nearest, in round-to-nearest.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline Acos4 acos4(__m256d x) noexcept {
  const Approximation4 a = approximate4(x);
  const __m256d err = _mm256_mul_pd(a.out, _mm256_set1_pd(lanes_relative_error));
  const __m256d below = _mm256_add_pd(a.out, _mm256_sub_pd(a.out_lo, err));
  const __m256d above = _mm256_add_pd(a.out, _mm256_add_pd(a.out_lo, err));
  const __m256d decided = _mm256_or_pd(_mm256_cmp_pd(below, above, _CMP_EQ_OQ), a.unit);
  return {_mm256_andnot_pd(a.unit, below), _mm256_movemask_pd(decided) ^ 0xf};
}

// Rounded in direction d (not to nearest), in the caller's mode.
[[gnu::target("avx2,fma"), gnu::noinline]] inline Acos4 acos4Directed(__m256d x,
                                                                      Direction d) noexcept {
  NearestScope scope(x);
  const Approximation4 a = approximate4(x);
  const __m256d r = _mm256_add_pd(a.out, a.out_lo);
  const __m256d e = fastTwoSumErr4(a.out, a.out_lo, r);  // |out| > |out_lo|
  const __m256d err = _mm256_mul_pd(a.out, _mm256_set1_pd(lanes_relative_error));
  const __m256d above = _mm256_cmp_pd(e, err, _CMP_GT_OQ);
  const __m256d below = _mm256_cmp_pd(e, _mm256_sub_pd(_mm256_setzero_pd(), err), _CMP_LT_OQ);
  // The comparisons' all-ones lanes are -1 as integers: subtracting one
  // steps up, adding it steps down.
  const __m256i bits = _mm256_castpd_si256(r);
  const __m256i rounded = d == Direction::upward
                              ? _mm256_sub_epi64(bits, _mm256_castpd_si256(above))
                              : _mm256_add_epi64(bits, _mm256_castpd_si256(below));
  const __m256d decided = _mm256_or_pd(_mm256_or_pd(above, below), a.unit);
  Acos4 result{_mm256_andnot_pd(a.unit, _mm256_castsi256_pd(rounded)),
               _mm256_movemask_pd(decided) ^ 0xf};
  scope.finish(result);
  return result;
}

// Rounded in the caller's direction d, which the caller reads once.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline Acos4 acos4(__m256d x,
                                                                   Direction d) noexcept {
  if (d != Direction::nearest) [[unlikely]] {
    return acos4Directed(x, d);
  }
  return acos4(x);
}

}  // namespace quarn_kernel::cr::detail

#endif
