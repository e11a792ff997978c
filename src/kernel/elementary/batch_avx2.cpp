// The batch correctly rounded functions on AVX2 with fused multiply-add: four
// lanes of the fast evaluation per step, as batch_avx512.cpp does with eight
// (sin, cos and sincos with sin_cos_lanes.hpp, acos with acos_lanes.hpp,
// x^(-1/4) with the scalar fast path's steps); atan2 runs the scalar
// function element by element here (batch.cpp). The direction is read once
// per call; the undecided lanes go to the scalar function in the caller's
// mode.
#include <cstddef>
#include <cstdint>

#include "quarn/kernel/elementary.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "kernel/elementary/acos_lanes.hpp"
#include "kernel/elementary/rounding_direction.hpp"
#include "kernel/elementary/sin_cos_lanes.hpp"

// Fills output arrays with sin, cos, acos, x^(-1/4) or the sin/cos pair, taking four inputs per
// step. An entry point hands run an evaluator, which returns a two-part approximation with an
// error bound and marks the lanes it covers, and the scalar function for the rest. A decision step
// turns the approximation into rounded doubles and a mask of undecided lanes; the doubles are
// stored first and the masked ones then overwritten. sincos has its own loop because it writes two
// arrays.
#define QUARN_AVX2 __attribute__((target("avx2,fma")))

namespace quarn_kernel::cr::detail::batch_avx2 {
namespace {

// As AcosLanes of batch_avx512.cpp: acos|x|, and pi - acos|x| for x < 0,
// within 2^-66.2 of the result, tested with 2^-65.
struct AcosLanes {
  QUARN_LANES4 Approximation4dd operator()(__m256d x, __m256d& valid) const noexcept {
    const __m256d ax = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
    // The ordered comparison is false for NaN as well as for |x| > 1; such lanes are evaluated at
    // 0.5 and stay out of valid.
    valid = _mm256_cmp_pd(ax, _mm256_set1_pd(1.0), _CMP_LE_OQ);
    const __m256d negative = _mm256_cmp_pd(x, _mm256_setzero_pd(), _CMP_LT_OQ);
    const Approximation4 a = approximate4(_mm256_blendv_pd(_mm256_set1_pd(0.5), ax, valid));
    // Where a.unit is set both parts become +0. For x = -1 the steps below then give s = pi_hi and
    // s_lo = 0, so the pair is pi itself.
    const __m256d out = _mm256_andnot_pd(a.unit, a.out);
    const __m256d out_lo = _mm256_andnot_pd(a.unit, a.out_lo);
    const __m256d pi_hi = _mm256_set1_pd(0x1.921fb54442d18p+1);
    // b to s_lo form a twoSum: s + s_lo equals pi_hi - out exactly, which relies on
    // round-to-nearest. For x = -0.5, out is about 1.0472 and s about 2.0944.
    const __m256d b = _mm256_sub_pd(_mm256_setzero_pd(), out);
    const __m256d s = _mm256_add_pd(pi_hi, b);
    const __m256d bb = _mm256_sub_pd(s, pi_hi);
    const __m256d s_lo =
        _mm256_add_pd(_mm256_sub_pd(pi_hi, _mm256_sub_pd(s, bb)), _mm256_sub_pd(b, bb));
    const __m256d lo =
        _mm256_add_pd(s_lo, _mm256_sub_pd(_mm256_set1_pd(0x1.1a62633145c07p-53), out_lo));
    const __m256d hi = _mm256_blendv_pd(out, s, negative);
    return {hi, _mm256_blendv_pd(out_lo, lo, negative),
            _mm256_mul_pd(hi, _mm256_set1_pd(lanes_relative_error))};
  }
};

// As InvFourthRootLanes of batch_avx512.cpp.
struct InvFourthRootLanes {
  QUARN_LANES4 Approximation4dd operator()(__m256d x, __m256d& valid) const noexcept {
    // x in [2^-512, 2^512): the exponent field's distance from 511 below
    // 1024, as signed comparisons (the sign bit is set for negative x).
    const __m256i bits = _mm256_castpd_si256(x);
    // AVX2 compares 64-bit integers as signed, hence two comparisons. Field 511 (x = 2^-512) gives
    // 0 and is kept; field 1535 (x = 2^512) gives 1024 and is dropped, as are infinity and NaN at
    // 1536. Zero goes negative. A negative x of small magnitude wraps to a positive value, but one
    // of at least 1537 << 52, which the upper comparison drops.
    const __m256i shifted =
        _mm256_sub_epi64(bits, _mm256_set1_epi64x(std::int64_t{1023 - 512} << 52U));
    valid = _mm256_castsi256_pd(_mm256_andnot_si256(
        _mm256_cmpgt_epi64(_mm256_setzero_si256(), shifted),
        _mm256_cmpgt_epi64(_mm256_set1_epi64x(std::int64_t{1024} << 52U), shifted)));
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d v = _mm256_blendv_pd(one, x, valid);
    const __m256d r1 = _mm256_sqrt_pd(v);
    const __m256d n1 = _mm256_fnmadd_pd(r1, r1, v);
    const __m256d r2 = _mm256_sqrt_pd(r1);
    const __m256d t = _mm256_div_pd(one, r1);
    const __m256d n2 = _mm256_fnmadd_pd(r2, r2, r1);
    const __m256d n3 = _mm256_fnmadd_pd(r1, t, one);
    const __m256d y_hi = _mm256_mul_pd(r2, t);
    const __m256d y_lo = _mm256_fmsub_pd(r2, t, y_hi);
    // First-order correction of y = r2 * t. n1, n2 and n3 are what the rounded square roots and
    // quotient miss; their relative effects on x^(-1/4) are -n1 t^2 / 4, n2 t / 2 and n3. For x =
    // 16 they are 0, with r1 = 4, r2 = 2, t = 0.25 and y_hi = 0.5.
    const __m256d early = _mm256_sub_pd(
        n3, _mm256_mul_pd(_mm256_set1_pd(0.25), _mm256_mul_pd(n1, _mm256_mul_pd(t, t))));
    const __m256d c = _mm256_fmadd_pd(n2, _mm256_mul_pd(_mm256_set1_pd(0.5), t), early);
    return {y_hi, _mm256_fmadd_pd(y_hi, c, y_lo), _mm256_mul_pd(_mm256_set1_pd(0x1p-100), y_hi)};
  }
};

template <bool Sin>
struct SinOrCosLanes {
  QUARN_LANES4 Approximation4dd operator()(__m256d x, __m256d& valid) const noexcept {
    return sinOrCos4<Sin>(x, valid);
  }
};

template <class Eval>
QUARN_LANES4 Lanes4 nearestLanes(__m256d x) noexcept {
  __m256d valid = _mm256_setzero_pd();
  const Approximation4dd a = Eval{}(x, valid);
  return decideNearest4(a, valid);
}

// d has to be passed in because the mode no longer shows the caller's direction once scope is
// open. Evaluation and decision both sit before scope.finish, since the error bounds assume
// round-to-nearest.
template <class Eval>
[[gnu::target("avx2,fma"), gnu::noinline]] Lanes4 directedLanes(__m256d x, Direction d) noexcept {
  NearestScope scope(x);
  __m256d valid = _mm256_setzero_pd();
  const Approximation4dd a = Eval{}(x, valid);
  Lanes4 result = decideDirected4(a, valid, d);
  scope.finish(result);
  return result;
}

template <double (*F)(double)>
[[gnu::target("avx2,fma"), gnu::noinline]] void finish(__m256d x, unsigned pending,
                                                       double* out) noexcept {
  alignas(32) double args[4];
  _mm256_storeu_pd(args, x);
  for (; pending != 0; pending &= pending - 1) {
    const auto l = static_cast<unsigned>(__builtin_ctz(pending));
    out[l] = F(args[l]);
  }
}

template <class Eval, double (*F)(double)>
QUARN_AVX2 void run(const double* x, double* out, std::size_t n) noexcept {
  const Direction d = currentDirection();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d v = _mm256_loadu_pd(x + i);
    const Lanes4 r = d == Direction::nearest ? nearestLanes<Eval>(v) : directedLanes<Eval>(v, d);
    _mm256_storeu_pd(out + i, r.value);
    // v still holds the inputs, so the scalar function gets the right arguments even when out is
    // the same array as x and has just been overwritten.
    if (r.undecided != 0) [[unlikely]] {
      finish<F>(v, static_cast<unsigned>(r.undecided), out + i);
    }
  }
  for (; i < n; ++i) {
    out[i] = F(x[i]);
  }
}

struct SinCosLanes4 {
  Lanes4 sin;
  Lanes4 cos;
};

template <bool Directed>
QUARN_LANES4 SinCosLanes4 sinCosLanes(__m256d x, Direction d) noexcept {
  const __m256d ax = _mm256_andnot_pd(_mm256_set1_pd(-0.0), x);
  const __m256d sin_valid = inRange4(ax, 0x1p-26);
  const __m256d cos_valid = inRange4(ax, 0x1p-27);
  // One reduction serves both functions. The blend goes by cos_valid, so that mask must cover the
  // lanes sin_valid accepts; otherwise sin would be decided from the substituted 1.0.
  const Reduced4 red = reduce4(_mm256_blendv_pd(_mm256_set1_pd(1.0), ax, cos_valid));
  const Approximation4dd s = kernel4(red, red.k, signOf4(x));
  // cos(x) = sin(x + pi/2), and 256 steps of k make that quarter turn, so the same kernel serves
  // both. The sign argument is zero because cos is even, while sin takes the sign of x.
  const Approximation4dd c =
      kernel4(red, _mm256_add_epi64(red.k, _mm256_set1_epi64x(256)), _mm256_setzero_si256());
  if constexpr (Directed) {
    return {decideDirected4(s, sin_valid, d), decideDirected4(c, cos_valid, d)};
  } else {
    return {decideNearest4(s, sin_valid), decideNearest4(c, cos_valid)};
  }
}

[[gnu::target("avx2,fma"), gnu::noinline]] SinCosLanes4 sinCosDirected(__m256d x,
                                                                       Direction d) noexcept {
  NearestScope scope(x);
  SinCosLanes4 result = sinCosLanes<true>(x, d);
  scope.finish(result);
  return result;
}

// A lane undecided in just one of the two functions has both outputs rewritten, since the scalar
// call yields the pair together.
[[gnu::target("avx2,fma"), gnu::noinline]] void finishSinCos(__m256d x, unsigned pending,
                                                             double* sin_out,
                                                             double* cos_out) noexcept {
  alignas(32) double args[4];
  _mm256_storeu_pd(args, x);
  for (; pending != 0; pending &= pending - 1) {
    const auto l = static_cast<unsigned>(__builtin_ctz(pending));
    const SinCos r = cr::sincos(args[l]);
    sin_out[l] = r.sin;
    cos_out[l] = r.cos;
  }
}

}  // namespace

QUARN_AVX2 void cos(const double* x, double* out, std::size_t n) noexcept {
  run<SinOrCosLanes<false>, cr::cos>(x, out, n);
}

QUARN_AVX2 void sin(const double* x, double* out, std::size_t n) noexcept {
  run<SinOrCosLanes<true>, cr::sin>(x, out, n);
}

QUARN_AVX2 void acos(const double* x, double* out, std::size_t n) noexcept {
  run<AcosLanes, cr::acos>(x, out, n);
}

QUARN_AVX2 void invFourthRoot(const double* x, double* out, std::size_t n) noexcept {
  run<InvFourthRootLanes, cr::invFourthRoot>(x, out, n);
}

QUARN_AVX2 void sincos(const double* x, double* sin_out, double* cos_out, std::size_t n) noexcept {
  const Direction d = currentDirection();
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d v = _mm256_loadu_pd(x + i);
    const SinCosLanes4 r =
        d == Direction::nearest ? sinCosLanes<false>(v, d) : sinCosDirected(v, d);
    _mm256_storeu_pd(sin_out + i, r.sin.value);
    _mm256_storeu_pd(cos_out + i, r.cos.value);
    const auto pending = static_cast<unsigned>(r.sin.undecided | r.cos.undecided);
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

}  // namespace quarn_kernel::cr::detail::batch_avx2

#endif
