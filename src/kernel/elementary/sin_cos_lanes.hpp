// The sine and cosine of 8 lanes at once (AVX-512) or 4 (AVX2 with fused
// multiply-add), for the batch forms: each lane either decided, and then
// exactly the correctly rounded value, or marked undecided for the caller to
// hand to the scalar function.
//
// Each lane runs the scalar fast path of sin_cos.cpp in its fused
// multiply-add instantiation, operation for operation: the reduction modulo
// pi/512 of reduceMedium, the kernel with its table entries fetched by
// gathers, and Ziv's test with the same bound (kernel_error<true> of the
// result plus the reduction's error). One difference: below 8 the scalar
// function reduces with the shorter reduceSmall, while every lane takes
// reduceMedium, which is valid for every |x| < 2^20 with its own (smaller)
// error bound; so a lane may decide an argument that the scalar fast path
// leaves to its accurate path, and both then give the one correctly rounded
// value. Arguments outside [2^-26, 2^20) (2^-27 for the cosine), infinities
// and NaN are left undecided, as are the roughly one in 10^4 lanes the test
// does not decide.
//
// In a directed mode the lanes are evaluated in round-to-nearest
// (NearestScope) and the directed test of rounding_test.hpp decides each,
// with its rule for stepping to the neighbour on either side of zero.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>

#include "kernel/elementary/rounding_direction.hpp"
#include "kernel/elementary/tables.hpp"

namespace quarn_kernel::cr::detail {

struct Lanes8 {
  __m512d value;
  __mmask8 undecided;
};

// A value hi + lo of each lane within err of the true one.
struct Approximation8dd {
  __m512d hi;
  __m512d lo;
  __m512d err;
};

#define QUARN_LANES8 [[gnu::target("avx512f"), gnu::always_inline]] inline

// Ziv's test to nearest, per lane (roundsUnambiguously).
QUARN_LANES8 Lanes8 decideNearest8(const Approximation8dd& a, __mmask8 valid) noexcept {
  const __m512d below = _mm512_add_pd(a.hi, _mm512_sub_pd(a.lo, a.err));
  const __m512d above = _mm512_add_pd(a.hi, _mm512_add_pd(a.lo, a.err));
  const __mmask8 decided = _mm512_mask_cmp_pd_mask(valid, below, above, _CMP_EQ_OQ);
  return {below, static_cast<__mmask8>(~decided)};
}

// The directed test, per lane (roundsUnambiguouslyIn with roundBeside), in
// round-to-nearest arithmetic; needs |hi| >= |lo| in each valid lane.
QUARN_LANES8 Lanes8 decideDirected8(const Approximation8dd& a, __mmask8 valid,
                                    Direction d) noexcept {
  const __m512d r = _mm512_add_pd(a.hi, a.lo);
  const __m512d e = _mm512_sub_pd(a.lo, _mm512_sub_pd(r, a.hi));
  const __mmask8 above =
      _mm512_mask_cmp_pd_mask(valid, e, a.err, _CMP_GT_OQ);  // the value lies above r
  const __mmask8 below =
      _mm512_mask_cmp_pd_mask(valid, e, _mm512_sub_pd(_mm512_setzero_pd(), a.err), _CMP_LT_OQ);
  const __mmask8 decided = above | below;
  const __m512i bits = _mm512_castpd_si512(r);
  const __mmask8 negative = _mm512_cmplt_epi64_mask(bits, _mm512_setzero_si512());
  // Farther from zero than r: above a positive r or below a negative one.
  const __mmask8 farther = above ^ negative;
  const __mmask8 outward = d == Direction::upward     ? static_cast<__mmask8>(~negative)
                           : d == Direction::downward ? negative
                                                      : static_cast<__mmask8>(0);
  // r's neighbour on the value's side where the direction rounds there: one
  // encoding step away from zero (farther) or towards it.
  const __mmask8 step = static_cast<__mmask8>(decided & ~(farther ^ outward));
  const __m512i one = _mm512_set1_epi64(1);
  __m512i rounded = _mm512_mask_add_epi64(bits, static_cast<__mmask8>(step & farther), bits, one);
  rounded = _mm512_mask_sub_epi64(rounded, static_cast<__mmask8>(step & ~farther), bits, one);
  return {_mm512_castsi512_pd(rounded), static_cast<__mmask8>(~decided)};
}

// ---- Sine and cosine ----------------------------------------------------------

// Shifts of every lane; the zero-masked forms, whose plain forms GCC 12
// builds from an undefined vector that -Wuninitialized reports.
template <unsigned Bits>
QUARN_LANES8 __m512i srl8(__m512i v) noexcept {
  return _mm512_maskz_srli_epi64(static_cast<__mmask8>(0xff), v, Bits);
}

template <unsigned Bits>
QUARN_LANES8 __m512i sll8(__m512i v) noexcept {
  return _mm512_maskz_slli_epi64(static_cast<__mmask8>(0xff), v, Bits);
}

// reduceMedium<true> per lane: ax = k pi/512 + r, k modulo 1024.
struct Reduced8 {
  __m512d r_hi;
  __m512d r_lo;
  __m512d error;
  __m512i k;
};

QUARN_LANES8 Reduced8 reduce8(__m512d ax) noexcept {
  const __m512d shifter = _mm512_set1_pd(0x1.8p52);
  const __m512d p1 = _mm512_set1_pd(half_pi_parts[0] * 0x1p-8);
  const __m512d p2 = _mm512_set1_pd(half_pi_parts[1] * 0x1p-8);
  const __m512d p3 = _mm512_set1_pd(half_pi_parts[2] * 0x1p-8);
  const __m512d shifted = _mm512_fmadd_pd(ax, _mm512_set1_pd(0x1.45f306dc9c883p+7), shifter);
  const __m512d k = _mm512_sub_pd(shifted, shifter);
  const __m512d q2_hi = _mm512_mul_pd(k, p2);
  const __m512d q2_lo = _mm512_fmsub_pd(k, p2, q2_hi);
  const __m512d s1 = _mm512_fnmadd_pd(k, p1, ax);  // exact
  // twoSum(s1, -q2_hi)
  const __m512d b = _mm512_sub_pd(_mm512_setzero_pd(), q2_hi);
  const __m512d s2 = _mm512_add_pd(s1, b);
  const __m512d bb = _mm512_sub_pd(s2, s1);
  const __m512d s2_lo =
      _mm512_add_pd(_mm512_sub_pd(s1, _mm512_sub_pd(s2, bb)), _mm512_sub_pd(b, bb));
  const __m512d small = _mm512_add_pd(q2_lo, _mm512_mul_pd(k, p3));
  const __m512d lo = _mm512_sub_pd(s2_lo, small);
  const __m512d error = _mm512_add_pd(_mm512_set1_pd(0x1p-135),
                                      _mm512_mul_pd(_mm512_set1_pd(0x1p-103), _mm512_abs_pd(s2)));
  const __m512i kk = _mm512_and_si512(_mm512_castpd_si512(shifted), _mm512_set1_epi64(1023));
  return {s2, lo, error, kk};
}

// sin_cos_table's entries at the flat indices `index`, with signs flipped
// by the bit patterns `sign`.
QUARN_LANES8 __m512d signedEntry8(__m512i index, __m512i sign) noexcept {
  return _mm512_castsi512_pd(_mm512_xor_si512(
      _mm512_castpd_si512(_mm512_mask_i64gather_pd(_mm512_setzero_pd(), static_cast<__mmask8>(0xff),
                                                   index, &sin_cos_table[0][0], 8)),
      sign));
}

// The kernel of sin_cos.cpp (Fma) per lane: sin(k pi/512 + r), its sign
// flipped by the bit pattern `negate`, with the rounding test's bound.
QUARN_LANES8 Approximation8dd kernel8(const Reduced8& red, __m512i k, __m512i negate) noexcept {
  const __m512i j = _mm512_and_si512(k, _mm512_set1_epi64(255));
  const __m512i odd = _mm512_and_si512(srl8<8>(k), _mm512_set1_epi64(1));
  const __m512i a_sign = _mm512_xor_si512(sll8<63>(srl8<9>(k)), negate);
  const __m512i b_sign = _mm512_xor_si512(a_sign, sll8<63>(odd));
  // Row j holds sin hi, sin lo, cos hi, cos lo: A at 2 odd, B at 2 - 2 odd.
  const __m512i row = sll8<2>(j);
  const __m512i a_index = _mm512_add_epi64(row, _mm512_add_epi64(odd, odd));
  const __m512i b_index =
      _mm512_sub_epi64(_mm512_add_epi64(row, _mm512_set1_epi64(2)), _mm512_add_epi64(odd, odd));
  const __m512i one = _mm512_set1_epi64(1);
  const __m512d a_hi = signedEntry8(a_index, a_sign);
  const __m512d a_lo = signedEntry8(_mm512_add_epi64(a_index, one), a_sign);
  const __m512d b_hi = signedEntry8(b_index, b_sign);
  const __m512d b_lo = signedEntry8(_mm512_add_epi64(b_index, one), b_sign);
  const __m512d u_hi = red.r_hi;
  const __m512d u_lo = red.r_lo;

  const __m512d half = _mm512_set1_pd(0.5);
  const __m512d u2 = _mm512_mul_pd(u_hi, u_hi);
  const __m512d u2_error = _mm512_fmsub_pd(u_hi, u_hi, u2);
  const __m512d minus_half_u2 = _mm512_mul_pd(_mm512_set1_pd(-0.5), u2);
  const __m512d u4 = _mm512_mul_pd(u2, u2);
  const __m512d u4_terms =
      _mm512_mul_pd(u4, _mm512_fmadd_pd(u2, _mm512_set1_pd(-0x1.6c16c16c16c17p-10),
                                        _mm512_set1_pd(0x1.5555555555555p-5)));
  const __m512d cos_u_minus_1_rest = _mm512_sub_pd(
      _mm512_sub_pd(u4_terms, _mm512_mul_pd(half, u2_error)), _mm512_mul_pd(u_hi, u_lo));
  const __m512d sin_u_minus_u =
      _mm512_fmadd_pd(_mm512_mul_pd(u_hi, u2),
                      _mm512_fmadd_pd(u4, _mm512_set1_pd(-0x1.a01a01a01a01ap-13),
                                      _mm512_fmadd_pd(u2, _mm512_set1_pd(0x1.1111111111111p-7),
                                                      _mm512_set1_pd(-0x1.5555555555555p-3))),
                      _mm512_mul_pd(minus_half_u2, u_lo));

  const __m512d p_hi = _mm512_mul_pd(b_hi, u_hi);
  const __m512d p_lo = _mm512_fmsub_pd(b_hi, u_hi, p_hi);
  const __m512d s_hi = _mm512_add_pd(a_hi, p_hi);
  const __m512d s_lo = _mm512_sub_pd(p_hi, _mm512_sub_pd(s_hi, a_hi));
  const __m512d rest = _mm512_add_pd(
      _mm512_add_pd(_mm512_add_pd(p_lo, s_lo),
                    _mm512_add_pd(a_lo, _mm512_fmadd_pd(b_hi, u_lo, _mm512_mul_pd(b_lo, u_hi)))),
      _mm512_fmadd_pd(b_hi, sin_u_minus_u, _mm512_mul_pd(a_hi, cos_u_minus_1_rest)));
  const __m512d tail = _mm512_fmadd_pd(a_hi, minus_half_u2, rest);
  const __m512d err =
      _mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(0x1p-68), _mm512_abs_pd(s_hi)), red.error);
  return {s_hi, tail, err};
}

// The lanes with low <= |x| < 2^20: 2^-26 for the sine, 2^-27 for the cosine.
QUARN_LANES8 __mmask8 inRange8(__m512d ax, double low) noexcept {
  return static_cast<__mmask8>(_mm512_cmp_pd_mask(ax, _mm512_set1_pd(low), _CMP_GE_OQ) &
                               _mm512_cmp_pd_mask(ax, _mm512_set1_pd(0x1p20), _CMP_LT_OQ));
}

QUARN_LANES8 __m512i signOf8(__m512d x) noexcept {
  return _mm512_and_si512(_mm512_castpd_si512(x), _mm512_set1_epi64(INT64_MIN));
}

// sin x (Sin) or cos x per lane; valid marks the lanes within range.
template <bool Sin>
QUARN_LANES8 Approximation8dd sinOrCos8(__m512d x, __mmask8& valid) noexcept {
  const __m512d ax = _mm512_abs_pd(x);
  valid = inRange8(ax, Sin ? 0x1p-26 : 0x1p-27);
  const Reduced8 red = reduce8(_mm512_mask_blend_pd(valid, _mm512_set1_pd(1.0), ax));
  if constexpr (Sin) {
    return kernel8(red, red.k, signOf8(x));
  } else {
    return kernel8(red, _mm512_add_epi64(red.k, _mm512_set1_epi64(256)), _mm512_setzero_si512());
  }
}

// ---- AVX2 with FMA: four lanes, the same steps -----------------------------------

#define QUARN_LANES4 [[gnu::target("avx2,fma"), gnu::always_inline]] inline

struct Lanes4 {
  __m256d value;
  int undecided;  // bit l for lane l
};

struct Approximation4dd {
  __m256d hi;
  __m256d lo;
  __m256d err;
};

// valid: all ones in the lanes evaluated.
QUARN_LANES4 Lanes4 decideNearest4(const Approximation4dd& a, __m256d valid) noexcept {
  const __m256d below = _mm256_add_pd(a.hi, _mm256_sub_pd(a.lo, a.err));
  const __m256d above = _mm256_add_pd(a.hi, _mm256_add_pd(a.lo, a.err));
  const __m256d decided = _mm256_and_pd(valid, _mm256_cmp_pd(below, above, _CMP_EQ_OQ));
  return {below, _mm256_movemask_pd(decided) ^ 0xf};
}

QUARN_LANES4 Lanes4 decideDirected4(const Approximation4dd& a, __m256d valid,
                                    Direction d) noexcept {
  const __m256d r = _mm256_add_pd(a.hi, a.lo);
  const __m256d e = _mm256_sub_pd(a.lo, _mm256_sub_pd(r, a.hi));
  const __m256d above = _mm256_and_pd(valid, _mm256_cmp_pd(e, a.err, _CMP_GT_OQ));
  const __m256d below =
      _mm256_and_pd(valid, _mm256_cmp_pd(e, _mm256_sub_pd(_mm256_setzero_pd(), a.err), _CMP_LT_OQ));
  const __m256i decided = _mm256_castpd_si256(_mm256_or_pd(above, below));
  const __m256i bits = _mm256_castpd_si256(r);
  const __m256i negative = _mm256_cmpgt_epi64(_mm256_setzero_si256(), bits);
  const __m256i farther = _mm256_xor_si256(_mm256_castpd_si256(above), negative);
  const __m256i all = _mm256_set1_epi64x(-1);
  const __m256i outward = d == Direction::upward     ? _mm256_xor_si256(negative, all)
                          : d == Direction::downward ? negative
                                                     : _mm256_setzero_si256();
  // step = decided and not (farther xor outward); +1 where farther, -1 else.
  const __m256i step = _mm256_andnot_si256(_mm256_xor_si256(farther, outward), decided);
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256i delta = _mm256_and_si256(
      step, _mm256_or_si256(_mm256_and_si256(farther, one), _mm256_andnot_si256(farther, all)));
  return {_mm256_castsi256_pd(_mm256_add_epi64(bits, delta)),
          _mm256_movemask_pd(_mm256_castsi256_pd(decided)) ^ 0xf};
}

struct Reduced4 {
  __m256d r_hi;
  __m256d r_lo;
  __m256d error;
  __m256i k;
};

QUARN_LANES4 Reduced4 reduce4(__m256d ax) noexcept {
  const __m256d shifter = _mm256_set1_pd(0x1.8p52);
  const __m256d p1 = _mm256_set1_pd(half_pi_parts[0] * 0x1p-8);
  const __m256d p2 = _mm256_set1_pd(half_pi_parts[1] * 0x1p-8);
  const __m256d p3 = _mm256_set1_pd(half_pi_parts[2] * 0x1p-8);
  const __m256d shifted = _mm256_fmadd_pd(ax, _mm256_set1_pd(0x1.45f306dc9c883p+7), shifter);
  const __m256d k = _mm256_sub_pd(shifted, shifter);
  const __m256d q2_hi = _mm256_mul_pd(k, p2);
  const __m256d q2_lo = _mm256_fmsub_pd(k, p2, q2_hi);
  const __m256d s1 = _mm256_fnmadd_pd(k, p1, ax);
  const __m256d b = _mm256_sub_pd(_mm256_setzero_pd(), q2_hi);
  const __m256d s2 = _mm256_add_pd(s1, b);
  const __m256d bb = _mm256_sub_pd(s2, s1);
  const __m256d s2_lo =
      _mm256_add_pd(_mm256_sub_pd(s1, _mm256_sub_pd(s2, bb)), _mm256_sub_pd(b, bb));
  const __m256d small = _mm256_add_pd(q2_lo, _mm256_mul_pd(k, p3));
  const __m256d lo = _mm256_sub_pd(s2_lo, small);
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), s2);
  const __m256d error =
      _mm256_add_pd(_mm256_set1_pd(0x1p-135), _mm256_mul_pd(_mm256_set1_pd(0x1p-103), magnitude));
  const __m256i kk = _mm256_and_si256(_mm256_castpd_si256(shifted), _mm256_set1_epi64x(1023));
  return {s2, lo, error, kk};
}

QUARN_LANES4 __m256d signedEntry4(__m256i index, __m256i sign) noexcept {
  return _mm256_castsi256_pd(_mm256_xor_si256(
      _mm256_castpd_si256(_mm256_i64gather_pd(&sin_cos_table[0][0], index, 8)), sign));
}

QUARN_LANES4 Approximation4dd kernel4(const Reduced4& red, __m256i k, __m256i negate) noexcept {
  const __m256i j = _mm256_and_si256(k, _mm256_set1_epi64x(255));
  const __m256i odd = _mm256_and_si256(_mm256_srli_epi64(k, 8), _mm256_set1_epi64x(1));
  const __m256i a_sign = _mm256_xor_si256(_mm256_slli_epi64(_mm256_srli_epi64(k, 9), 63), negate);
  const __m256i b_sign = _mm256_xor_si256(a_sign, _mm256_slli_epi64(odd, 63));
  const __m256i row = _mm256_slli_epi64(j, 2);
  const __m256i a_index = _mm256_add_epi64(row, _mm256_add_epi64(odd, odd));
  const __m256i b_index =
      _mm256_sub_epi64(_mm256_add_epi64(row, _mm256_set1_epi64x(2)), _mm256_add_epi64(odd, odd));
  const __m256i one = _mm256_set1_epi64x(1);
  const __m256d a_hi = signedEntry4(a_index, a_sign);
  const __m256d a_lo = signedEntry4(_mm256_add_epi64(a_index, one), a_sign);
  const __m256d b_hi = signedEntry4(b_index, b_sign);
  const __m256d b_lo = signedEntry4(_mm256_add_epi64(b_index, one), b_sign);
  const __m256d u_hi = red.r_hi;
  const __m256d u_lo = red.r_lo;

  const __m256d half = _mm256_set1_pd(0.5);
  const __m256d u2 = _mm256_mul_pd(u_hi, u_hi);
  const __m256d u2_error = _mm256_fmsub_pd(u_hi, u_hi, u2);
  const __m256d minus_half_u2 = _mm256_mul_pd(_mm256_set1_pd(-0.5), u2);
  const __m256d u4 = _mm256_mul_pd(u2, u2);
  const __m256d u4_terms =
      _mm256_mul_pd(u4, _mm256_fmadd_pd(u2, _mm256_set1_pd(-0x1.6c16c16c16c17p-10),
                                        _mm256_set1_pd(0x1.5555555555555p-5)));
  const __m256d cos_u_minus_1_rest = _mm256_sub_pd(
      _mm256_sub_pd(u4_terms, _mm256_mul_pd(half, u2_error)), _mm256_mul_pd(u_hi, u_lo));
  const __m256d sin_u_minus_u =
      _mm256_fmadd_pd(_mm256_mul_pd(u_hi, u2),
                      _mm256_fmadd_pd(u4, _mm256_set1_pd(-0x1.a01a01a01a01ap-13),
                                      _mm256_fmadd_pd(u2, _mm256_set1_pd(0x1.1111111111111p-7),
                                                      _mm256_set1_pd(-0x1.5555555555555p-3))),
                      _mm256_mul_pd(minus_half_u2, u_lo));

  const __m256d p_hi = _mm256_mul_pd(b_hi, u_hi);
  const __m256d p_lo = _mm256_fmsub_pd(b_hi, u_hi, p_hi);
  const __m256d s_hi = _mm256_add_pd(a_hi, p_hi);
  const __m256d s_lo = _mm256_sub_pd(p_hi, _mm256_sub_pd(s_hi, a_hi));
  const __m256d rest = _mm256_add_pd(
      _mm256_add_pd(_mm256_add_pd(p_lo, s_lo),
                    _mm256_add_pd(a_lo, _mm256_fmadd_pd(b_hi, u_lo, _mm256_mul_pd(b_lo, u_hi)))),
      _mm256_fmadd_pd(b_hi, sin_u_minus_u, _mm256_mul_pd(a_hi, cos_u_minus_1_rest)));
  const __m256d tail = _mm256_fmadd_pd(a_hi, minus_half_u2, rest);
  const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), s_hi);
  const __m256d err = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(0x1p-68), magnitude), red.error);
  return {s_hi, tail, err};
}

// All ones in the lanes with low <= |x| < 2^20.
QUARN_LANES4 __m256d inRange4(__m256d ax, double low) noexcept {
  return _mm256_and_pd(_mm256_cmp_pd(ax, _mm256_set1_pd(low), _CMP_GE_OQ),
                       _mm256_cmp_pd(ax, _mm256_set1_pd(0x1p20), _CMP_LT_OQ));
}

QUARN_LANES4 __m256i signOf4(__m256d x) noexcept {
  return _mm256_and_si256(_mm256_castpd_si256(x), _mm256_set1_epi64x(INT64_MIN));
}

template <bool Sin>
QUARN_LANES4 Approximation4dd sinOrCos4(__m256d x, __m256d& valid) noexcept {
  const __m256d ax = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  valid = inRange4(ax, Sin ? 0x1p-26 : 0x1p-27);
  const Reduced4 red = reduce4(_mm256_blendv_pd(_mm256_set1_pd(1.0), ax, valid));
  if constexpr (Sin) {
    return kernel4(red, red.k, signOf4(x));
  } else {
    return kernel4(red, _mm256_add_epi64(red.k, _mm256_set1_epi64x(256)), _mm256_setzero_si256());
  }
}

}  // namespace quarn_kernel::cr::detail

#endif
