// Correctly rounded sin and cos.
//
// Fast path: x = k pi/512 + r with |r| <= pi/1024, exactly (see
// trig_reduction.hpp). With q = k / 256 mod 4 and j = k mod 256,
// sin(x) = sin(q pi/2 + a + r) for a = j pi/512 in [0, pi/2), which is, for
// q = 0 to 3: sin(a + r), cos(a + r), -sin(a + r), -cos(a + r), and both are
// A + B r + A (cos r - 1) + B (sin r - r) with (A, B) = (S, C) for
// sin(a + r) and (C, -S) for cos(a + r), where S = sin a and C = cos a
// come from a table in double-double (cos(a + r) = C + S (-r) + ..., and
// every term odd in r changes sign with B). All that depends on r alone is
// the same for both: sincos computes it once. |A| >= |B r|; the leading sum
// A + B r is formed exactly, the small terms, at most 2^-17.7 of A, in
// double. The error is below 2^-68 of the result (2^-69 with fused
// multiply-add; at worst for j = 1, where the result can be A/2), plus the
// reduction's error, which moves sin and cos by no more than itself. Ziv's
// test then decides whether the double-double result rounds unambiguously;
// about one argument in 10^4 needs the accurate path.
//
// In a directed mode the same evaluation runs in round-to-nearest
// (directed_call.hpp) and the directed test decides; for tiny x, sin x lies
// strictly between x and 0 and cos x strictly between 1 - 2^-53 and 1.
#include <cmath>
#include <cstddef>

#include "kernel/elementary/directed_call.hpp"
#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/mul_add.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/sin_cos_accurate.hpp"
#include "kernel/elementary/tables.hpp"
#include "kernel/elementary/trig_reduction.hpp"
#include "kernel/elementary/without_fma.hpp"
#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel::cr {
namespace {

using detail::DoubleDouble;

// Relative error bound of the kernel evaluation: twice the analysis's bound
// (2^-69 with fused multiply-add, 2^-68 without), which measured maxima of
// 2^-69.5 and 2^-68.8 over millions of arguments confirm.
template <bool Fma>
constexpr double kernel_error = Fma ? 0x1p-68 : 0x1p-67;

// Below these magnitudes sin(x) rounds to x and cos(x) to 1: the next terms,
// x^3/6 and x^2/2, stay below a quarter of an ulp; they are not zero, so sin x
// lies strictly between x and its neighbour towards zero and cos x strictly
// between 1 and the double below it.
constexpr double sin_identity_bound = 0x1p-26;
constexpr double cos_one_bound = 0x1p-27;

constexpr std::uint64_t sign_mask = std::uint64_t{1} << 63U;

QUARN_CR_INLINE double flipSign(double v, std::uint64_t mask) noexcept {
  return detail::fromBits(detail::toBits(v) ^ mask);
}

// sin(k pi/512 + r) for |r| <= pi/1024 (and a little more), negated when
// `negate` is the sign bit, is the double-double that this returns. The
// signs of the quadrant and of `negate` go into A and B as they are loaded,
// so that no operation follows the evaluation (negating A and B negates
// every term and every rounding exactly). |r.lo| may reach 2^-50 whatever
// r.hi is (reduceSmall's remainder): the terms of r.lo are kept to first
// order, (cos r_hi - 1) r.lo only as -r_hi^2/2 r.lo; the rest (b_lo r.lo at
// most 2^-103 |B|, where A = 0 only with B = 1, b_lo = 0, A r.lo^2 / 2, and
// r_hi^4/24 r.lo, at most 2^-88 |B| and 2^-79.6 of the result: for j = 0
// the result is about r, otherwise above A/2 >= 2^-8.4) stays below 2^-79
// of the result, far inside the bound's margin.
template <bool Fma>
QUARN_CR_INLINE DoubleDouble kernel(DoubleDouble r, unsigned k, std::uint64_t negate) noexcept {
  const unsigned j = k & 255U;
  const std::size_t odd = (k >> 8U) & 1U;
  // B carries cos's sign, so u = r in both cases (negation is exact: the
  // bits are those of evaluating C + S (-r)). Signs are bit patterns: no
  // branch on data.
  const std::uint64_t a_sign = (std::uint64_t{(k >> 9U) & 1U} << 63U) ^ negate;
  const std::uint64_t b_sign = a_sign ^ (std::uint64_t{odd} << 63U);
  const double u_hi = r.hi;
  const double u_lo = r.lo;

  const double* entry = detail::sin_cos_table[j];  // sin hi, sin lo, cos hi, cos lo
  const double a_hi = flipSign(entry[2 * odd], a_sign);
  const double a_lo = flipSign(entry[2 * odd + 1], a_sign);
  const double b_hi = flipSign(entry[2 - 2 * odd], b_sign);
  const double b_lo = flipSign(entry[3 - 2 * odd], b_sign);

  // cos u - 1 = -u^2/2 + u^4/24 - u^6/720 (next term below 2^-82) and
  // sin u - u = -u^3/6 + u^5/120 - u^7/5040 (below 2^-73.3 of u with the
  // coefficients rounded to doubles; the next term alone is below 2^-85), each
  // with the first-order part of u_lo: -u_hi u_lo and -u_hi^2/2 u_lo.
  // The largest small term, A (-u^2/2) (up to 2^-17.7 of A), is formed as
  // -u_hi^2/2 exactly scaled, its rounding restored where fused multiply-add
  // gives it for free, and added last, so it is rounded once.
  const double u2 = u_hi * u_hi;
  double u2_error = 0.0;
  if constexpr (Fma) {
    u2_error = std::fma(u_hi, u_hi, -u2);
  }
  const double minus_half_u2 = -0.5 * u2;
  // The same sums as written out in the comment, with fused multiply-adds
  // where the instruction exists: they only drop roundings the bound counts,
  // and they shorten the chain from r to the result, which is what bounds
  // the throughput of a loop of calls.
  const double u4 = u2 * u2;
  const double u4_terms =
      u4 * detail::mulAdd<Fma>(u2, -0x1.6c16c16c16c17p-10, 0x1.5555555555555p-5);
  const double cos_u_minus_1_rest = (u4_terms - 0.5 * u2_error) - u_hi * u_lo;
  const double sin_u_minus_u = detail::mulAdd<Fma>(
      u_hi * u2,
      detail::mulAdd<Fma>(u4, -0x1.a01a01a01a01ap-13,
                          detail::mulAdd<Fma>(u2, 0x1.1111111111111p-7, -0x1.5555555555555p-3)),
      minus_half_u2 * u_lo);

  const DoubleDouble p = detail::twoProd<Fma>(b_hi, u_hi);  // B u, exactly
  const DoubleDouble s = detail::fastTwoSum(a_hi, p.hi);    // |A| >= |B u|, or A = 0
  const double rest = ((p.lo + s.lo) + (a_lo + detail::mulAdd<Fma>(b_hi, u_lo, b_lo * u_hi))) +
                      detail::mulAdd<Fma>(b_hi, sin_u_minus_u, a_hi * cos_u_minus_1_rest);
  double tail = 0.0;
  if constexpr (Fma) {
    tail = std::fma(a_hi, minus_half_u2, rest);
  } else {
    tail = rest + a_hi * minus_half_u2;
  }
  // s.hi + tail, left unnormalised: |tail| <= 2^-16 |s.hi|, so the rounding
  // test's sums tail +- err round by less than 2^-69 |s.hi|, which the error
  // bound's margin covers.
  return {s.hi, tail};
}

// Below this, k is at most 1304 and x - k pi/512 needs only two parts of
// pi/512 (see reduceSmall): the whole first turn, [0, 2 pi), takes it.
constexpr double small_bound = 0x1p3;

// For 0 <= ax < small_bound: as reduceMedium, but k P2 is left rounded as the
// low part and k P3 dropped. x - k P1 is exact as there. |k P2| < 2^-51.5
// rounds by 2^-105 at most; without fused multiply-add the low part of k P1
// (below 2^-51) joins it, and that sum, below 2^-50, rounds by 2^-104 more;
// |k P3| < 2^-106.6. The absolute error stays below 2^-103.2. Unlike
// reduceMedium's, it does not shrink with r: near a zero of sin or cos (x
// close to a multiple of pi/2) the rounding test sees the larger relative
// error and leaves such arguments to the accurate path.
template <bool Fma>
QUARN_CR_INLINE detail::ReducedArgument reduceSmall(double ax) noexcept {
  constexpr double shifter = 0x1.8p52;
  const double p1 = detail::half_pi_parts[0] * 0x1p-8;
  const double p2 = detail::half_pi_parts[1] * 0x1p-8;
  const double shifted = detail::mulAdd<Fma>(ax, 0x1.45f306dc9c883p+7, shifter);
  const double k = shifted - shifter;
  double hi = 0.0;
  double lo = -(k * p2);
  if constexpr (Fma) {
    hi = std::fma(-k, p1, ax);  // exact, as in reduceMedium
  } else {
    const DoubleDouble q1 = detail::twoProd<Fma>(k, p1);
    hi = ax - q1.hi;  // exact: within a factor 2 (Sterbenz)
    lo = lo - q1.lo;
  }
  return {{hi, lo}, 0x1p-103, static_cast<unsigned>(detail::toBits(shifted)) & 1023U};
}

// ax written as k pi/512 + r, with a bound on the error of r.
template <bool Fma>
QUARN_CR_INLINE detail::ReducedArgument reduce(double ax) noexcept {
  if (ax < small_bound) {
    return reduceSmall<Fma>(ax);
  }
  return ax < detail::medium_reduction_bound ? detail::reduceMedium<Fma>(ax)
                                             : detail::reduceLarge<Fma>(ax);
}

// The result rounded in the caller's direction, when the rounding test
// decides it.
template <bool Fma, class Rounding>
QUARN_CR_INLINE bool decided(DoubleDouble v, double reduction_error, Rounding rounding,
                             double& result) noexcept {
  const double err = kernel_error<Fma> * detail::magnitude(v.hi) + reduction_error;
  return rounding.decides(v.hi, v.lo, err, result);
}

QUARN_CR_INLINE bool finite(double ax) noexcept {
  return ax <= 0x1.fffffffffffffp+1023;
}

// In a directed mode, sin x for 0 < |x| < sin_identity_bound lies between x
// and 0, cos x for 0 < |x| < cos_one_bound just below 1. (Rounding to
// nearest returns x and 1 in place: a call there, even one inlined, changes
// GCC's block layout of the whole function.)
QUARN_CR_INLINE double tinySin(double x, detail::Directed rounding) noexcept {
  return x == 0.0 ? x : rounding.beside(x, detail::signBit(x));
}

QUARN_CR_INLINE double tinyCos(double x, detail::Directed rounding) noexcept {
  return x == 0.0 ? 1.0 : rounding.beside(1.0, false);
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE double sinImpl(double x, Rounding rounding) noexcept {
  const double ax = detail::magnitude(x);
  if (ax < sin_identity_bound) {
    if constexpr (Rounding::directed) {
      return tinySin(x, rounding);
    }
    return x;
  }
  if (!finite(ax)) {
    return detail::quietNaN();  // NaN and infinities
  }
  const detail::ReducedArgument red = reduce<Fma>(ax);
  double result = 0.0;
  // sin(-x) = -sin(x): x's sign goes in with the quadrant's.
  if (!decided<Fma>(kernel<Fma>(red.r, red.k, detail::toBits(x) & sign_mask), red.error, rounding,
                    result)) {
    return detail::accurateSin(x, rounding.direction());
  }
  return result;
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE double cosImpl(double x, Rounding rounding) noexcept {
  const double ax = detail::magnitude(x);
  if (ax < cos_one_bound) {
    if constexpr (Rounding::directed) {
      return tinyCos(x, rounding);
    }
    return 1.0;
  }
  if (!finite(ax)) {
    return detail::quietNaN();
  }
  const detail::ReducedArgument red = reduce<Fma>(ax);
  double result = 0.0;
  if (!decided<Fma>(kernel<Fma>(red.r, red.k + 256, 0), red.error, rounding, result)) {
    return detail::accurateCos(x, rounding.direction());
  }
  return result;
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE SinCos sincosImpl(double x, Rounding rounding) noexcept {
  const double ax = detail::magnitude(x);
  if (ax < cos_one_bound) {
    if constexpr (Rounding::directed) {
      return {tinySin(x, rounding), tinyCos(x, rounding)};
    }
    return {x, 1.0};
  }
  if (!finite(ax)) {
    return {detail::quietNaN(), detail::quietNaN()};
  }
  const detail::ReducedArgument red = reduce<Fma>(ax);
  SinCos out{};
  if (ax < sin_identity_bound) {
    if constexpr (Rounding::directed) {
      out.sin = tinySin(x, rounding);
    } else {
      out.sin = x;
    }
  } else if (!decided<Fma>(kernel<Fma>(red.r, red.k, detail::toBits(x) & sign_mask), red.error,
                           rounding, out.sin)) {
    out.sin = detail::accurateSin(x, rounding.direction());
  }
  if (!decided<Fma>(kernel<Fma>(red.r, red.k + 256, 0), red.error, rounding, out.cos)) {
    out.cos = detail::accurateCos(x, rounding.direction());
  }
  return out;
}

template <bool Fma>
struct Sin {
  template <class Rounding>
  QUARN_CR_INLINE double operator()(double x, Rounding rounding) const noexcept {
    return sinImpl<Fma>(x, rounding);
  }
};

#if QUARN_CR_FMA_AT_RUN_TIME
QUARN_CR_FMA_TARGET double sinFma(double x) noexcept {
  return detail::inCallersDirection<true>(Sin<true>{}, x);
}
#endif
double sinBaseline(double x) noexcept {
  return detail::inCallersDirection<detail::fma_in_baseline>(Sin<detail::fma_in_baseline>{}, x);
}

template <bool Fma>
struct Cos {
  template <class Rounding>
  QUARN_CR_INLINE double operator()(double x, Rounding rounding) const noexcept {
    return cosImpl<Fma>(x, rounding);
  }
};

#if QUARN_CR_FMA_AT_RUN_TIME
QUARN_CR_FMA_TARGET double cosFma(double x) noexcept {
  return detail::inCallersDirection<true>(Cos<true>{}, x);
}
#endif
double cosBaseline(double x) noexcept {
  return detail::inCallersDirection<detail::fma_in_baseline>(Cos<detail::fma_in_baseline>{}, x);
}

template <bool Fma>
struct SinCosOf {
  template <class Rounding>
  QUARN_CR_INLINE SinCos operator()(double x, Rounding rounding) const noexcept {
    return sincosImpl<Fma>(x, rounding);
  }
};

#if QUARN_CR_FMA_AT_RUN_TIME
QUARN_CR_FMA_TARGET SinCos sincosFma(double x) noexcept {
  return detail::inCallersDirection<true>(SinCosOf<true>{}, x);
}
#endif
SinCos sincosBaseline(double x) noexcept {
  return detail::inCallersDirection<detail::fma_in_baseline>(SinCosOf<detail::fma_in_baseline>{},
                                                             x);
}

}  // namespace

QUARN_CR_DISPATCH(double, sin, (double x), (x));
QUARN_CR_DISPATCH(double, cos, (double x), (x));
QUARN_CR_DISPATCH(SinCos, sincos, (double x), (x));

#if QUARN_CR_HAS_WITHOUT_FMA
double detail::sinWithoutFma(double x) noexcept {
  return inCallersDirection<false>(Sin<false>{}, x);
}
double detail::cosWithoutFma(double x) noexcept {
  return inCallersDirection<false>(Cos<false>{}, x);
}
SinCos detail::sincosWithoutFma(double x) noexcept {
  return inCallersDirection<false>(SinCosOf<false>{}, x);
}
#endif

}  // namespace quarn_kernel::cr
