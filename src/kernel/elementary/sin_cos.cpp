// Correctly rounded sin and cos.
//
// Fast path: x is reduced modulo pi/2 to r with |r| <= pi/4 (exactly, see
// pi_over_two_reduction.hpp), then r = a + u with a = +-i/256 from a table of
// sin and cos in double-double and |u| <= 1/512. Every quadrant's function is
// A + B u + A (cos u - 1) + B (sin u - u) for a pair (A, B) taken from
// (sin a, cos a) with signs: sin r uses (S, C), cos r uses (C, -S), and the
// next two quadrants negate both. The leading sum A + B u is formed exactly;
// the small terms, at most 2^-19 of the result, in double. The error is below
// 2^-68.5 of the result (at worst for sin near a = 1/256), plus the
// reduction's error, which moves sin and cos by no more than itself. Ziv's
// test then decides whether the double-double result rounds unambiguously;
// about one argument in 10^4 needs the accurate path.
#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/pi_over_two_reduction.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/sin_cos_accurate.hpp"
#include "kernel/elementary/tables.hpp"
#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel::cr {
namespace {

using detail::DoubleDouble;

// Relative error bound of the kernel evaluation, with a factor 3 of margin
// over the analysis.
constexpr double kernel_error = 0x1p-67;

// Below these magnitudes sin(x) rounds to x and cos(x) to 1: the next terms,
// x^3/6 and x^2/2, stay below a quarter of an ulp.
constexpr double sin_identity_bound = 0x1p-26;
constexpr double cos_one_bound = 0x1p-27;

constexpr std::uint64_t sign_mask = std::uint64_t{1} << 63U;
constexpr std::uint64_t one_bits = 0x3ff0000000000000ULL;  // 1.0

QUARN_CR_INLINE double flipSign(double v, std::uint64_t mask) noexcept {
  return detail::fromBits(detail::toBits(v) ^ mask);
}

// sin(r + quadrant pi/2) for |r| <= pi/4, as a double-double.
// sin(r + quadrant pi/2) for |r| <= pi/4 is sign * v with v >= 0 the
// double-double that this returns.
struct KernelResult {
  DoubleDouble v;
  double sign;  // +1 or -1
};

template <bool Fma>
QUARN_CR_INLINE KernelResult quadrantKernel(DoubleDouble r, unsigned quadrant) noexcept {
  // With |r| = a + u, sin(r + q pi/2) is, for q = 0 to 3: sign(r) sin|r|,
  // cos|r|, -sign(r) sin|r|, -cos|r|. Both are A + B u' + A (cos u - 1) +
  // B (sin u' - u') with (A, B, u') = (S, C, u) for sin|r| and (C, S, -u) for
  // cos|r|, and A >= |B u'|, so the sum is never negative.
  // Signs as bit patterns of +-1.0: no branch on data.
  const std::uint64_t r_negative = detail::toBits(r.hi) >> 63U;
  const unsigned odd = quadrant & 1U;
  const double r_sign = detail::fromBits(one_bits | (r_negative << 63U));
  const double u_sign = detail::fromBits(one_bits | (std::uint64_t{odd} << 63U));
  const double sign = detail::fromBits(
      one_bits | (((r_negative & (odd ^ 1U)) ^ ((quadrant >> 1U) & 1U)) << 63U));
  const double ar_hi = r_sign * r.hi;

  // a = i/256 nearest |r|: adding 1.5 * 2^44 rounds to a multiple of 2^-8,
  // whose last bits are i. ar_hi - a is exact: both are multiples of
  // ulp(ar_hi) when i > 0.
  constexpr double shifter = 0x1.8p44;
  const double shifted = ar_hi + shifter;
  const auto i = static_cast<unsigned>(detail::toBits(shifted) & 0xffU);
  const double u_hi = u_sign * (ar_hi - (shifted - shifter));
  const double u_lo = (u_sign * r_sign) * r.lo;

  const double* entry = detail::sin_cos_table[i];  // sin hi, sin lo, cos hi, cos lo
  const double a_hi = entry[2 * odd];
  const double a_lo = entry[2 * odd + 1];
  const double b_hi = entry[2 - 2 * odd];
  const double b_lo = entry[3 - 2 * odd];

  // cos u - 1 = -u^2/2 + u^4/24 - u^6/720 (next term below 2^-87) with the
  // first-order part of u_lo; sin u - u = -u^3/6 + u^5/120 - u^7/5040.
  const double u2 = u_hi * u_hi;
  const double u4 = u2 * u2;
  const double cos_u_minus_1 =
      (u2 * (-0.5 + u2 * 0x1.5555555555555p-5) + (u4 * u2) * -0x1.6c16c16c16c17p-10) -
      u_hi * u_lo;
  const double sin_u_minus_u =
      (u_hi * u2) *
      ((-0x1.5555555555555p-3 + u2 * 0x1.1111111111111p-7) + u4 * -0x1.a01a01a01a01ap-13);

  const DoubleDouble p = detail::twoProd<Fma>(b_hi, u_hi);  // B u', exactly
  const DoubleDouble s = detail::fastTwoSum(a_hi, p.hi);  // |A| >= |B u'|, or A = 0
  const double tail = ((p.lo + s.lo) + (a_lo + (b_hi * u_lo + b_lo * u_hi))) +
                      (b_hi * sin_u_minus_u + a_hi * cos_u_minus_1);
  // s.hi + tail, left unnormalised: |tail| <= 2^-18 s.hi, so the rounding
  // test's sums tail +- err round by less than 2^-71 s.hi, which the error
  // bound covers.
  return {{s.hi, tail}, sign};
}

struct Reduced {
  DoubleDouble r;
  double error;
  unsigned quadrant;
};

template <bool Fma>
QUARN_CR_INLINE Reduced reduce(double ax) noexcept {
  if (ax < detail::no_reduction_bound) {
    return {{ax, 0.0}, 0.0, 0};
  }
  const detail::ReducedArgument red = ax < detail::medium_reduction_bound
                                          ? detail::reduceMedium<Fma>(ax)
                                          : detail::reduceLarge<Fma>(ax);
  return {red.r, red.error, red.quadrant};
}

// The signed result when the rounding test decides it.
QUARN_CR_INLINE bool decided(KernelResult k, double reduction_error, double& result) noexcept {
  const double err = kernel_error * k.v.hi + reduction_error;  // v.hi >= 0
  double v = 0.0;
  if (!detail::roundsUnambiguously(k.v.hi, k.v.lo, err, v)) {
    return false;
  }
  result = k.sign * v;
  return true;
}

QUARN_CR_INLINE bool finite(double ax) noexcept {
  return ax <= 0x1.fffffffffffffp+1023;
}

template <bool Fma>
QUARN_CR_INLINE double sinImpl(double x) noexcept {
  const double ax = detail::magnitude(x);
  if (ax < sin_identity_bound) {
    return x;
  }
  if (!finite(ax)) {
    return x - x;  // NaN for NaN and infinities
  }
  const Reduced red = reduce<Fma>(ax);
  double result = 0.0;
  if (!decided(quadrantKernel<Fma>(red.r, red.quadrant), red.error, result)) {
    return detail::accurateSin(x);
  }
  return flipSign(result, detail::toBits(x) & sign_mask);
}

template <bool Fma>
QUARN_CR_INLINE double cosImpl(double x) noexcept {
  const double ax = detail::magnitude(x);
  if (ax < cos_one_bound) {
    return 1.0;
  }
  if (!finite(ax)) {
    return x - x;
  }
  const Reduced red = reduce<Fma>(ax);
  double result = 0.0;
  if (!decided(quadrantKernel<Fma>(red.r, red.quadrant + 1), red.error, result)) {
    return detail::accurateCos(x);
  }
  return result;
}

template <bool Fma>
QUARN_CR_INLINE SinCos sincosImpl(double x) noexcept {
  const double ax = detail::magnitude(x);
  if (ax < cos_one_bound) {
    return {x, 1.0};
  }
  if (!finite(ax)) {
    return {x - x, x - x};
  }
  const Reduced red = reduce<Fma>(ax);
  SinCos out{};
  if (ax < sin_identity_bound) {
    out.sin = x;
  } else if (decided(quadrantKernel<Fma>(red.r, red.quadrant), red.error, out.sin)) {
    out.sin = flipSign(out.sin, detail::toBits(x) & sign_mask);
  } else {
    out.sin = detail::accurateSin(x);
  }
  if (!decided(quadrantKernel<Fma>(red.r, red.quadrant + 1), red.error, out.cos)) {
    out.cos = detail::accurateCos(x);
  }
  return out;
}

#if QUARN_CR_FMA_AT_RUN_TIME
[[gnu::target("fma")]] double sinFma(double x) noexcept {
  return sinImpl<true>(x);
}
[[gnu::target("fma")]] double cosFma(double x) noexcept {
  return cosImpl<true>(x);
}
[[gnu::target("fma")]] SinCos sincosFma(double x) noexcept {
  return sincosImpl<true>(x);
}
#endif

}  // namespace

double sin(double x) noexcept {
#if QUARN_CR_FMA_AT_RUN_TIME
  if (detail::processorHasFma()) {
    return sinFma(x);
  }
#endif
  return sinImpl<detail::fma_in_baseline>(x);
}

double cos(double x) noexcept {
#if QUARN_CR_FMA_AT_RUN_TIME
  if (detail::processorHasFma()) {
    return cosFma(x);
  }
#endif
  return cosImpl<detail::fma_in_baseline>(x);
}

SinCos sincos(double x) noexcept {
#if QUARN_CR_FMA_AT_RUN_TIME
  if (detail::processorHasFma()) {
    return sincosFma(x);
  }
#endif
  return sincosImpl<detail::fma_in_baseline>(x);
}

}  // namespace quarn_kernel::cr
