// The batch correctly rounded functions on AVX-512: eight lanes of the fast
// evaluation per step, the rounding direction read once per call, and each
// lane the test leaves undecided finished by the scalar function (in the
// caller's mode, after the lanes' round-to-nearest scope has ended).
#include <cstddef>
#include <cstdint>

#include "quarn/kernel/elementary.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "kernel/elementary/acos_lanes.hpp"
#include "kernel/elementary/rounding_direction.hpp"
#include "kernel/elementary/sin_cos_lanes.hpp"

// Evaluates the elementary functions over arrays, eight inputs per step, atan2 among them. The
// one-argument functions go through run, which is given an evaluator and the matching scalar
// function; atan2 and sincos have loops of the same shape for their extra input or output. An
// evaluator returns high part, low part and error bound with a mask of the lanes it covers, and
// the decision step gives the rounded values and the mask of undecided lanes. Values are stored
// before the scalar function overwrites the undecided ones, and leftover elements go straight to
// the scalar function.
#define QUARN_AVX512 __attribute__((target("avx512f")))

namespace quarn_kernel::cr::detail::batch_avx512 {
namespace {

// acos per lane over [-1, 1]: approximate8 (acos_lanes.hpp) of |x|, within
// 2^-66.2 of acos|x|, and for x < 0 pi - that, formed with an exact sum and
// one rounding of the low parts (below 2^-103); since pi - acos|x| >= pi/2 >=
// acos|x|, the error stays below 2^-66.2 of the result, which the test
// bounds by 2^-65. acos(1) = +0 exactly; acos(-1) is pi rounded.
struct AcosLanes {
  QUARN_LANES8 Approximation8dd operator()(__m512d x, __mmask8& valid) const noexcept {
    const __m512d ax = _mm512_abs_pd(x);
    // An ordered comparison, so NaN fails it like |x| > 1 does. Failing lanes are evaluated at 0.5
    // and their results are not used.
    valid = _mm512_cmp_pd_mask(ax, _mm512_set1_pd(1.0), _CMP_LE_OQ);
    const __mmask8 negative = _mm512_cmp_pd_mask(x, _mm512_setzero_pd(), _CMP_LT_OQ);
    const Approximation8 a = approximate8(_mm512_mask_blend_pd(valid, _mm512_set1_pd(0.5), ax));
    // ~ works on the mask promoted to int, so the cast brings it back to eight bits. Lanes with
    // a.unit set get +0 in both parts, which makes acos(1) exact and leaves pi alone for x = -1.
    const auto inner = static_cast<__mmask8>(~a.unit);
    const __m512d out = _mm512_maskz_mov_pd(inner, a.out);
    const __m512d out_lo = _mm512_maskz_mov_pd(inner, a.out_lo);
    // twoSum(pi_hi, -out)
    const __m512d pi_hi = _mm512_set1_pd(0x1.921fb54442d18p+1);
    const __m512d b = _mm512_sub_pd(_mm512_setzero_pd(), out);
    const __m512d s = _mm512_add_pd(pi_hi, b);
    const __m512d bb = _mm512_sub_pd(s, pi_hi);
    const __m512d s_lo =
        _mm512_add_pd(_mm512_sub_pd(pi_hi, _mm512_sub_pd(s, bb)), _mm512_sub_pd(b, bb));
    // The low part of pi less out_lo, plus the rounding error of s. For x = -0.5, out is about
    // 1.0472 and s about 2.0944.
    const __m512d lo =
        _mm512_add_pd(s_lo, _mm512_sub_pd(_mm512_set1_pd(0x1.1a62633145c07p-53), out_lo));
    const __m512d hi = _mm512_mask_blend_pd(negative, out, s);
    return {hi, _mm512_mask_blend_pd(negative, out_lo, lo),
            _mm512_mul_pd(hi, _mm512_set1_pd(lanes_relative_error))};
  }
};

// x^(-1/4) per lane for x in [2^-512, 2^512): correctedRoot<true> of
// inv_fourth_root.cpp operation for operation (two square roots, a division
// and the exact remainders), with its bound 2^-100 of the result; other
// lanes are left to the scalar function.
struct InvFourthRootLanes {
  QUARN_LANES8 Approximation8dd operator()(__m512d x, __mmask8& valid) const noexcept {
    const __m512i bits = _mm512_castpd_si512(x);
    // A single unsigned comparison checks both ends. Exponent field 511 (x = 2^-512) gives 0 and
    // passes, field 1535 (x = 2^512) gives 1024 and fails. Zero and smaller positive x wrap to
    // huge values, a negative x keeps a field of at least 1537, and infinity and NaN give 1536, so
    // these fail too.
    valid = _mm512_cmplt_epu64_mask(
        _mm512_sub_epi64(bits, _mm512_set1_epi64(std::int64_t{1023 - 512} << 52U)),
        _mm512_set1_epi64(std::int64_t{1024} << 52U));
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d v = _mm512_mask_blend_pd(valid, one, x);
    const auto all = static_cast<__mmask8>(0xff);
    const __m512d r1 = _mm512_maskz_sqrt_pd(all, v);
    const __m512d n1 = _mm512_fnmadd_pd(r1, r1, v);
    const __m512d r2 = _mm512_maskz_sqrt_pd(all, r1);
    const __m512d t = _mm512_div_pd(one, r1);
    const __m512d n2 = _mm512_fnmadd_pd(r2, r2, r1);
    const __m512d n3 = _mm512_fnmadd_pd(r1, t, one);
    const __m512d y_hi = _mm512_mul_pd(r2, t);
    const __m512d y_lo = _mm512_fmsub_pd(r2, t, y_hi);
    // n1, n2 and n3 are the remainders of r1, r2 and t. To first order they change r2 * t by the
    // relative amounts -n1 t^2 / 4, n2 t / 2 and n3, which c adds up. For x = 16 they vanish: r1 =
    // 4, r2 = 2, t = 0.25, y_hi = 0.5.
    const __m512d early = _mm512_sub_pd(
        n3, _mm512_mul_pd(_mm512_set1_pd(0.25), _mm512_mul_pd(n1, _mm512_mul_pd(t, t))));
    const __m512d c = _mm512_fmadd_pd(n2, _mm512_mul_pd(_mm512_set1_pd(0.5), t), early);
    return {y_hi, _mm512_fmadd_pd(y_hi, c, y_lo), _mm512_mul_pd(_mm512_set1_pd(0x1p-100), y_hi)};
  }
};

// atan2 per lane where atan2.cpp takes its common case (both operands in
// [2^-900, 2^990) and n/d >= 2^-60, n = min(|y|, |x|), d = max): its
// atanOfRatio<true> operation for operation, the table entries fetched by
// gathers, the sign of y put on the result's two parts (negation is exact,
// so the directed test of the signed value is the scalar's test of the
// magnitude in the opposite direction), and its bound 2^-70 of the result.
QUARN_LANES8 Approximation8dd atan2Lanes(__m512d y, __m512d x, __mmask8& valid) noexcept {
  const __m512i magnitude = _mm512_set1_epi64(0x7fffffffffffffffLL);
  const __m512i ay = _mm512_and_si512(_mm512_castpd_si512(y), magnitude);
  const __m512i ax = _mm512_and_si512(_mm512_castpd_si512(x), magnitude);
  const __m512i low = _mm512_set1_epi64(std::int64_t{1023 - 900} << 52U);
  const __m512i span = _mm512_set1_epi64(std::int64_t{900 + 990} << 52U);
  // Bit patterns of non-negative doubles order as their values do, so integer comparison finds the
  // larger operand. Equal magnitudes are not swapped.
  const __mmask8 swap = _mm512_cmpgt_epu64_mask(ay, ax);
  const __m512i n_bits = _mm512_mask_blend_epi64(swap, ay, ax);
  const __m512i d_bits = _mm512_mask_blend_epi64(swap, ax, ay);
  // The unsigned differences reject zero, which wraps, and infinity and NaN, whose field 2047 less
  // 123 is 1924, above the span of 1890. d_bits is at least n_bits, so the last subtraction cannot
  // wrap. Rejected lanes compute 0.5 / 1.0, which keeps their table index in range.
  valid =
      static_cast<__mmask8>(_mm512_cmplt_epu64_mask(_mm512_sub_epi64(ay, low), span) &
                            _mm512_cmplt_epu64_mask(_mm512_sub_epi64(ax, low), span) &
                            _mm512_cmple_epu64_mask(_mm512_sub_epi64(d_bits, n_bits),
                                                    _mm512_set1_epi64(std::int64_t{61} << 52U)));
  const __m512d n = _mm512_mask_blend_pd(valid, _mm512_set1_pd(0.5), _mm512_castsi512_pd(n_bits));
  const __m512d d = _mm512_mask_blend_pd(valid, _mm512_set1_pd(1.0), _mm512_castsi512_pd(d_bits));
  const __mmask8 x_negative =
      _mm512_cmplt_epi64_mask(_mm512_castpd_si512(x), _mm512_setzero_si512());
  // The octant's C and s: C = pi/2 when swapped, else pi for x < 0, else 0;
  // s = +1 when x < 0 and swapped agree, else -1.
  const __m512d half_pi_hi = _mm512_set1_pd(0x1.921fb54442d18p+0);
  const __m512d half_pi_lo = _mm512_set1_pd(0x1.1a62633145c07p-54);
  // Example for y = 1, x = -2: not swapped, n = 1, d = 2, so C = pi and s = -1, giving pi -
  // atan(1/2). For y = 2, x = -1 the operands swap, and C = pi/2 with s = +1 gives pi/2 +
  // atan(1/2).
  const auto unswapped_negative = static_cast<__mmask8>(x_negative & ~swap);
  __m512d c_hi = _mm512_maskz_mov_pd(swap, half_pi_hi);
  c_hi = _mm512_mask_mov_pd(c_hi, unswapped_negative, _mm512_set1_pd(0x1.921fb54442d18p+1));
  __m512d c_lo = _mm512_maskz_mov_pd(swap, half_pi_lo);
  c_lo = _mm512_mask_mov_pd(c_lo, unswapped_negative, _mm512_set1_pd(0x1.1a62633145c07p-53));
  const __mmask8 s_negative = static_cast<__mmask8>(x_negative ^ swap);
  const __m512i s_sign =
      _mm512_maskz_mov_epi64(s_negative, _mm512_set1_epi64(std::int64_t{INT64_MIN}));

  const __m512d one = _mm512_set1_pd(1.0);
  const __m512d q0 = _mm512_div_pd(n, d);
  const __m512d shifter = _mm512_set1_pd(0x1.8p52);
  // Adding 1.5 * 2^52 rounds 512 q0 to an integer held in the low bits of the significand, so i is
  // that integer and c = i / 512. For n = 1, d = 3, 512 q0 is about 170.67, i = 171 and c =
  // 171/512. q0 is at most 1, so i runs from 0 to 512 and fits the ten-bit mask. This needs
  // round-to-nearest.
  const __m512d shifted = _mm512_fmadd_pd(q0, _mm512_set1_pd(512.0), shifter);
  const __m512i i = _mm512_and_si512(_mm512_castpd_si512(shifted), _mm512_set1_epi64(0x3ff));
  const __m512d c = _mm512_mul_pd(_mm512_sub_pd(shifted, shifter), _mm512_set1_pd(0x1p-9));
  // atan(n/d) = atan(c) + atan(t) with t = (n - c d) / (d + c n). Both products are kept with
  // their rounding errors because n and c d nearly cancel. In the example t = -1/1707; its size
  // stays near 2^-10 or below.
  const __m512d cd_hi = _mm512_mul_pd(c, d);
  const __m512d cd_lo = _mm512_fmsub_pd(c, d, cd_hi);
  const __m512d num_hi = _mm512_sub_pd(n, cd_hi);
  const __m512d cn_hi = _mm512_mul_pd(c, n);
  const __m512d cn_lo = _mm512_fmsub_pd(c, n, cn_hi);
  const __m512d den_hi = _mm512_add_pd(d, cn_hi);
  // The short form of the exact sum suffices since c n is at most d; reversing the operands would
  // lose the error term.
  const __m512d den_lo = _mm512_add_pd(_mm512_sub_pd(cn_hi, _mm512_sub_pd(den_hi, d)), cn_lo);
  const __m512d reciprocal = _mm512_div_pd(one, den_hi);
  const __m512d t = _mm512_mul_pd(_mm512_sub_pd(num_hi, cd_lo), reciprocal);
  // One correction step: what t leaves of the numerator, after the low parts cd_lo and den_lo are
  // counted, is divided again to give t_lo. The fused operation keeps the small remainder from
  // being rounded away.
  const __m512d remainder = _mm512_fnmadd_pd(t, den_hi, num_hi);
  const __m512d t_lo =
      _mm512_mul_pd(_mm512_fnmadd_pd(t, den_lo, _mm512_sub_pd(remainder, cd_lo)), reciprocal);

  // A table row holds two doubles, the high and low parts of atan(i / 512), so row i starts at
  // element 2i and the scale of 8 turns elements into bytes. The index reaches 512, so the table
  // needs 513 rows.
  const __m512i row = _mm512_add_epi64(i, i);
  const double* table = &atan_table[0][0];
  const auto all = static_cast<__mmask8>(0xff);
  const __m512d a0 = _mm512_mask_i64gather_pd(_mm512_setzero_pd(), all, row, table, 8);
  const __m512d a1 = _mm512_mask_i64gather_pd(
      _mm512_setzero_pd(), all, _mm512_add_epi64(row, _mm512_set1_epi64(1)), table, 8);
  const __m512d sa0 = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a0), s_sign));
  const __m512d sa1 = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a1), s_sign));
  // C + s atan(c) with the rounding error recovered by a fast two-sum. Its order condition holds:
  // c_hi is either 0 or at least pi/2, while the table value is at most about pi/4.
  const __m512d base_hi = _mm512_add_pd(c_hi, sa0);
  const __m512d base_lo =
      _mm512_add_pd(_mm512_sub_pd(sa0, _mm512_sub_pd(base_hi, c_hi)), _mm512_add_pd(c_lo, sa1));

  const __m512d t2 = _mm512_mul_pd(t, t);
  // The series of atan after its first term: p = -1/3 + t^2/5 - t^4/7, to be multiplied by t^3.
  // The small t makes these three terms enough.
  const __m512d p = _mm512_fmadd_pd(t2,
                                    _mm512_fmadd_pd(t2, _mm512_set1_pd(-0x1.2492492492492p-3),
                                                    _mm512_set1_pd(0x1.999999999999ap-3)),
                                    _mm512_set1_pd(-0x1.5555555555555p-2));
  const __m512d minus_t2 = _mm512_sub_pd(_mm512_setzero_pd(), t2);
  // The second product is the effect of t_lo beyond t_lo itself: the slope of atan at t is about 1
  // - t^2, so t_lo contributes t_lo - t^2 t_lo.
  const __m512d tail = _mm512_fmadd_pd(_mm512_mul_pd(t, t2), p, _mm512_mul_pd(minus_t2, t_lo));
  const __m512d st = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(t), s_sign));
  // base_hi comes first because it is either 0 or larger than |t|: the smallest nonzero value is
  // atan(1/512), near 2^-9, against about 2^-10 for t.
  const __m512d out_hi = _mm512_add_pd(base_hi, st);
  const __m512d low_sum = _mm512_add_pd(t_lo, tail);
  const __m512d s_low_sum =
      _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(low_sum), s_sign));
  const __m512d out_lo = _mm512_add_pd(_mm512_sub_pd(st, _mm512_sub_pd(out_hi, base_hi)),
                                       _mm512_add_pd(base_lo, s_low_sum));
  const __m512d err = _mm512_mul_pd(_mm512_set1_pd(0x1p-70), _mm512_abs_pd(out_hi));
  const __m512i y_sign = _mm512_and_si512(_mm512_castpd_si512(y), _mm512_set1_epi64(INT64_MIN));
  return {_mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(out_hi), y_sign)),
          _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(out_lo), y_sign)), err};
}

QUARN_LANES8 Lanes8 atan2Nearest(__m512d y, __m512d x) noexcept {
  __mmask8 valid = 0;
  const Approximation8dd a = atan2Lanes(y, x, valid);
  return decideNearest8(a, valid);
}

// Both operands go to the scope, and the decision is made before scope.finish; d carries the
// caller's direction, which the mode no longer shows.
[[gnu::target("avx512f"), gnu::noinline]] Lanes8 atan2Directed(__m512d y, __m512d x,
                                                               Direction d) noexcept {
  NearestScope scope(y, x);
  __mmask8 valid = 0;
  const Approximation8dd a = atan2Lanes(y, x, valid);
  Lanes8 result = decideDirected8(a, valid, d);
  scope.finish(result);
  return result;
}

template <bool Sin>
struct SinOrCosLanes {
  QUARN_LANES8 Approximation8dd operator()(__m512d x, __mmask8& valid) const noexcept {
    return sinOrCos8<Sin>(x, valid);
  }
};

template <class Eval>
QUARN_LANES8 Lanes8 nearestLanes(__m512d x) noexcept {
  __mmask8 valid = 0;
  const Approximation8dd a = Eval{}(x, valid);
  return decideNearest8(a, valid);
}

// In a directed mode: the lanes in round-to-nearest, the caller's mode
// restored before the result is used.
template <class Eval>
[[gnu::target("avx512f"), gnu::noinline]] Lanes8 directedLanes(__m512d x, Direction d) noexcept {
  NearestScope scope(x);
  __mmask8 valid = 0;
  const Approximation8dd a = Eval{}(x, valid);
  Lanes8 result = decideDirected8(a, valid, d);
  scope.finish(result);
  return result;
}

// The undecided lanes of x by the scalar function.
template <double (*F)(double)>
[[gnu::target("avx512f"), gnu::noinline]] void finish(__m512d x, unsigned pending,
                                                      double* out) noexcept {
  alignas(64) double args[8];
  _mm512_storeu_pd(args, x);
  // Clears the lowest set bit per turn. With pending = 0b1010 it writes out[1], then out[3], and
  // stops; other lanes keep their stored values.
  for (; pending != 0; pending &= pending - 1) {
    const auto l = static_cast<unsigned>(__builtin_ctz(pending));
    out[l] = F(args[l]);
  }
}

template <class Eval, double (*F)(double)>
QUARN_AVX512 void run(const double* x, double* out, std::size_t n) noexcept {
  const Direction d = currentDirection();
  std::size_t i = 0;
  // For n = 19 this loop handles elements 0 to 15 and the scalar loop 16 to 18; below 8 elements
  // the scalar loop does everything. Unaligned loads and stores put no alignment demand on the
  // arrays.
  for (; i + 8 <= n; i += 8) {
    const __m512d v = _mm512_loadu_pd(x + i);
    const Lanes8 r = d == Direction::nearest ? nearestLanes<Eval>(v) : directedLanes<Eval>(v, d);
    _mm512_storeu_pd(out + i, r.value);
    if (r.undecided != 0) [[unlikely]] {
      // The arguments come from v, not from x, because out may be the same array and has just been
      // written.
      finish<F>(v, r.undecided, out + i);
    }
  }
  for (; i < n; ++i) {
    out[i] = F(x[i]);
  }
}

[[gnu::target("avx512f"), gnu::noinline]] void finishAtan2(__m512d y, __m512d x, unsigned pending,
                                                           double* out) noexcept {
  alignas(64) double ys[8];
  alignas(64) double xs[8];
  _mm512_storeu_pd(ys, y);
  _mm512_storeu_pd(xs, x);
  for (; pending != 0; pending &= pending - 1) {
    const auto l = static_cast<unsigned>(__builtin_ctz(pending));
    out[l] = cr::atan2(ys[l], xs[l]);
  }
}

struct SinCosLanes8 {
  Lanes8 sin;
  Lanes8 cos;
};

// sin and cos of each lane, sharing the reduction.
QUARN_LANES8 void sinCosApproximations(__m512d x, Approximation8dd& s, Approximation8dd& c,
                                       __mmask8& sin_valid, __mmask8& cos_valid) noexcept {
  const __m512d ax = _mm512_abs_pd(x);
  sin_valid = inRange8(ax, 0x1p-26);
  cos_valid = inRange8(ax, 0x1p-27);
  // The blend goes by cos_valid, which must therefore include the lanes of sin_valid; a sin lane
  // outside it would be decided from the value 1.0.
  const Reduced8 red = reduce8(_mm512_mask_blend_pd(cos_valid, _mm512_set1_pd(1.0), ax));
  s = kernel8(red, red.k, signOf8(x));
  // Adding 256 to k is a quarter turn, as cos(x) = sin(x + pi/2). cos is even, so it gets no sign,
  // while sin is formed from |x| and given the sign of x.
  c = kernel8(red, _mm512_add_epi64(red.k, _mm512_set1_epi64(256)), _mm512_setzero_si512());
}

[[gnu::target("avx512f"), gnu::noinline]] SinCosLanes8 sinCosDirected(__m512d x,
                                                                      Direction d) noexcept {
  NearestScope scope(x);
  Approximation8dd s{};
  Approximation8dd c{};
  __mmask8 sin_valid = 0;
  __mmask8 cos_valid = 0;
  sinCosApproximations(x, s, c, sin_valid, cos_valid);
  SinCosLanes8 result{decideDirected8(s, sin_valid, d), decideDirected8(c, cos_valid, d)};
  scope.finish(result);
  return result;
}

QUARN_LANES8 SinCosLanes8 sinCosNearest(__m512d x) noexcept {
  Approximation8dd s{};
  Approximation8dd c{};
  __mmask8 sin_valid = 0;
  __mmask8 cos_valid = 0;
  sinCosApproximations(x, s, c, sin_valid, cos_valid);
  return {decideNearest8(s, sin_valid), decideNearest8(c, cos_valid)};
}

// Writes both results for a pending lane, even where just one of them was undecided.
[[gnu::target("avx512f"), gnu::noinline]] void finishSinCos(__m512d x, unsigned pending,
                                                            double* sin_out,
                                                            double* cos_out) noexcept {
  alignas(64) double args[8];
  _mm512_storeu_pd(args, x);
  for (; pending != 0; pending &= pending - 1) {
    const auto l = static_cast<unsigned>(__builtin_ctz(pending));
    const SinCos r = cr::sincos(args[l]);
    sin_out[l] = r.sin;
    cos_out[l] = r.cos;
  }
}

}  // namespace

QUARN_AVX512 void cos(const double* x, double* out, std::size_t n) noexcept {
  run<SinOrCosLanes<false>, cr::cos>(x, out, n);
}

QUARN_AVX512 void sin(const double* x, double* out, std::size_t n) noexcept {
  run<SinOrCosLanes<true>, cr::sin>(x, out, n);
}

QUARN_AVX512 void acos(const double* x, double* out, std::size_t n) noexcept {
  run<AcosLanes, cr::acos>(x, out, n);
}

QUARN_AVX512 void atan2(const double* y, const double* x, double* out, std::size_t n) noexcept {
  const Direction d = currentDirection();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d yv = _mm512_loadu_pd(y + i);
    const __m512d xv = _mm512_loadu_pd(x + i);
    const Lanes8 r = d == Direction::nearest ? atan2Nearest(yv, xv) : atan2Directed(yv, xv, d);
    _mm512_storeu_pd(out + i, r.value);
    if (r.undecided != 0) [[unlikely]] {
      // yv and xv were loaded before the store, so out may be the same array as y or x.
      finishAtan2(yv, xv, r.undecided, out + i);
    }
  }
  for (; i < n; ++i) {
    out[i] = cr::atan2(y[i], x[i]);
  }
}

QUARN_AVX512 void invFourthRoot(const double* x, double* out, std::size_t n) noexcept {
  run<InvFourthRootLanes, cr::invFourthRoot>(x, out, n);
}

QUARN_AVX512 void sincos(const double* x, double* sin_out, double* cos_out,
                         std::size_t n) noexcept {
  const Direction d = currentDirection();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d v = _mm512_loadu_pd(x + i);
    const SinCosLanes8 r = d == Direction::nearest ? sinCosNearest(v) : sinCosDirected(v, d);
    _mm512_storeu_pd(sin_out + i, r.sin.value);
    _mm512_storeu_pd(cos_out + i, r.cos.value);
    // The masks are promoted to int by |. Keeping eight bits makes sure finishSinCos indexes no
    // further than args[7].
    const unsigned pending = static_cast<unsigned>(r.sin.undecided | r.cos.undecided) & 0xffU;
    if (pending != 0) [[unlikely]] {
      finishSinCos(v, pending, sin_out + i, cos_out + i);
    }
  }
  for (; i < n; ++i) {
    const SinCos r = cr::sincos(x[i]);
    sin_out[i] = r.sin;
    cos_out[i] = r.cos;
  }
}

}  // namespace quarn_kernel::cr::detail::batch_avx512

#endif
