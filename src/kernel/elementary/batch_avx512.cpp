// The batch correctly rounded functions on AVX-512: eight lanes of the fast
// evaluation per step, the rounding direction read once per call, and each
// lane the test leaves undecided finished by the scalar function (in the
// caller's mode, after the lanes' round-to-nearest scope has ended).
#include <cstddef>

#include "quarn/kernel/elementary.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>

#include "kernel/elementary/acos_lanes.hpp"
#include "kernel/elementary/rounding_direction.hpp"
#include "kernel/elementary/sin_cos_lanes.hpp"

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
    valid = _mm512_cmp_pd_mask(ax, _mm512_set1_pd(1.0), _CMP_LE_OQ);
    const __mmask8 negative = _mm512_cmp_pd_mask(x, _mm512_setzero_pd(), _CMP_LT_OQ);
    const Approximation8 a = approximate8(_mm512_mask_blend_pd(valid, _mm512_set1_pd(0.5), ax));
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
    const __m512d lo = _mm512_add_pd(
        s_lo, _mm512_sub_pd(_mm512_set1_pd(0x1.1a62633145c07p-53), out_lo));
    const __m512d hi = _mm512_mask_blend_pd(negative, out, s);
    return {hi, _mm512_mask_blend_pd(negative, out_lo, lo),
            _mm512_mul_pd(hi, _mm512_set1_pd(lanes_relative_error))};
  }
};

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
  _mm512_store_pd(args, x);
  for (; pending != 0; pending &= pending - 1) {
    const auto l = static_cast<unsigned>(__builtin_ctz(pending));
    out[l] = F(args[l]);
  }
}

template <class Eval, double (*F)(double)>
QUARN_AVX512 void run(const double* x, double* out, std::size_t n) noexcept {
  const Direction d = currentDirection();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d v = _mm512_loadu_pd(x + i);
    const Lanes8 r = d == Direction::nearest ? nearestLanes<Eval>(v) : directedLanes<Eval>(v, d);
    _mm512_storeu_pd(out + i, r.value);
    if (r.undecided != 0) [[unlikely]] {
      finish<F>(v, r.undecided, out + i);
    }
  }
  for (; i < n; ++i) {
    out[i] = F(x[i]);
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
  const Reduced8 red = reduce8(_mm512_mask_blend_pd(cos_valid, _mm512_set1_pd(1.0), ax));
  s = kernel8(red, red.k, signOf8(x));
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

[[gnu::target("avx512f"), gnu::noinline]] void finishSinCos(__m512d x, unsigned pending,
                                                           double* sin_out,
                                                           double* cos_out) noexcept {
  alignas(64) double args[8];
  _mm512_store_pd(args, x);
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

QUARN_AVX512 void sincos(const double* x, double* sin_out, double* cos_out,
                         std::size_t n) noexcept {
  const Direction d = currentDirection();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512d v = _mm512_loadu_pd(x + i);
    const SinCosLanes8 r = d == Direction::nearest ? sinCosNearest(v) : sinCosDirected(v, d);
    _mm512_storeu_pd(sin_out + i, r.sin.value);
    _mm512_storeu_pd(cos_out + i, r.cos.value);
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
