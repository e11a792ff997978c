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

QUARN_CR_INLINE double flipSign(double v, std::uint64_t mask) noexcept {
  return detail::fromBits(detail::toBits(v) ^ mask);
}

// sin(r + quadrant pi/2) for |r| <= pi/4, as a double-double.
template <bool Fma>
QUARN_CR_INLINE DoubleDouble quadrantKernel(DoubleDouble r, unsigned quadrant) noexcept {
  // a = i/256 nearest |r|: adding 1.5 * 2^44 rounds to a multiple of 2^-8,
  // whose last bits are i.
  const double r_sign = r.hi < 0.0 ? -1.0 : 1.0;
  const double ar_hi = r_sign * r.hi;
  constexpr double shifter = 0x1.8p44;
  const double shifted = ar_hi + shifter;
  const auto i = static_cast<unsigned>(detail::toBits(shifted) & 0xffU);
  // Exact: ar_hi and i/256 are both multiples of ulp(ar_hi) when i > 0.
  const double u_hi = r_sign * (ar_hi - (shifted - shifter));
  const double u_lo = r.lo;

  // (A, B) from (S, C) = (sin a, cos a) with a = sign(r) i/256:
  // quadrant 0: (S, C); 1: (C, -S); 2: (-S, -C); 3: (-C, S). Multiplying by
  // +-1 is exact.
  const unsigned odd = quadrant & 1U;
  const double q_sign = (quadrant & 2U) != 0 ? -1.0 : 1.0;
  const double s_sign = odd != 0 ? -q_sign * r_sign : q_sign * r_sign;
  const double* entry = detail::sin_cos_table[i];  // sin hi, sin lo, cos hi, cos lo
  const double a_sign = odd != 0 ? q_sign : s_sign;
  const double b_sign = odd != 0 ? s_sign : q_sign;
  const double a_hi = a_sign * entry[2 * odd];
  const double a_lo = a_sign * entry[2 * odd + 1];
  const double b_hi = b_sign * entry[2 - 2 * odd];
  const double b_lo = b_sign * entry[3 - 2 * odd];

  // cos u - 1 = -u^2/2 + u^4/24 - u^6/720 (next term below 2^-87) with the
  // first-order part of u_lo; sin u - u = -u^3/6 + u^5/120 - u^7/5040.
  const double u2 = u_hi * u_hi;
  const double u4 = u2 * u2;
  const double cos_u_minus_1 =
      (u2 * (-0.5 + u2 * 0x1.5555555555555p-5) + (u4 * u2) * -0x1.6c16c16c16c17p-10) - u_hi * u_lo;
  const double sin_u_minus_u = (u_hi * u2) * ((-0x1.5555555555555p-3 + u2 * 0x1.1111111111111p-7) +
                                              u4 * -0x1.a01a01a01a01ap-13);

  const DoubleDouble p = detail::twoProd<Fma>(b_hi, u_hi);  // B u, exactly
  const DoubleDouble s = detail::fastTwoSum(a_hi, p.hi);    // |A| >= |B u|, or A = 0
  const double tail = ((p.lo + s.lo) + (a_lo + (b_hi * u_lo + b_lo * u_hi))) +
                      (b_hi * sin_u_minus_u + a_hi * cos_u_minus_1);
  return detail::fastTwoSum(s.hi, tail);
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
  const detail::ReducedArgument red = detail::reduceFast<Fma>(ax);
  return {red.r, red.error, red.quadrant};
}

QUARN_CR_INLINE bool decided(DoubleDouble v, double reduction_error, double& result) noexcept {
  const double err = kernel_error * detail::magnitude(v.hi) + reduction_error;
  return detail::roundsUnambiguously(v.hi, v.lo, err, result);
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
