// Correctly rounded atan2.
//
// With n = min(|y|, |x|) and d = max(|y|, |x|), atan2(y, x) = +-(C + s A),
// A = atan(n/d) in [0, pi/4], where C is 0, pi/2 or pi and s = +-1 by the
// octant. A = atan(c) + atan(t) with c = i/512 nearest n/d (table) and
//   t = (n - c d) / (d + c n),  |t| <= 2^-10,
// formed from the inputs themselves: c d and c n are exact products, n - c d
// is exact (c d is within a factor 2 of n), and the quotient is a
// double-double from one reciprocal. atan(t) = t - t^3/3 + t^5/5 - t^7/7,
// whose remainder is below 2^-83 t.
//
// Error, relative to A: the cubic tail (at most 2^-21.6 |t|) is evaluated
// and summed with at most 10 roundings of 2^-53 of it, counting the test's
// own, 2^-71.3 |t|; the quotient's low part and the table add 2^-100.
// |t| <= A (1 + 2^-16), so the error is below 2^-71.2 A, and for C != 0
// below 2^-71.2 of the result (A <= pi/4 <= the result). Ziv's test
// uses 2^-70; about one argument in 2^16 needs the accurate path.
//
// Ratios below 2^-60 and operands outside [2^-900, 2^990) take a separate
// path: the former round as the quotient n/d does (exactly, with integers,
// in the subnormal range), the latter are scaled by a power of two.
//
// In a directed mode the same evaluation runs in round-to-nearest
// (directed_call.hpp) and the directed test decides, on the signed result.
// The constants of the infinite and zero arguments (pi, pi/2, pi/4, 3 pi/4)
// lie above the doubles nearest them, and round accordingly.
#include <cmath>
#include <cstdint>

#include "kernel/elementary/atan_accurate.hpp"
#include "kernel/elementary/directed_call.hpp"
#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/mul_add.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/tables.hpp"
#include "kernel/elementary/without_fma.hpp"
#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel::cr {
namespace {

using detail::DoubleDouble;

constexpr double relative_error = 0x1p-70;

constexpr DoubleDouble zero = {0.0, 0.0};
constexpr DoubleDouble half_pi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr DoubleDouble pi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// The results of the infinite arguments: pi/4 and 3 pi/4 rounded to nearest,
// each below the constant.
constexpr double quarter_pi_rounded = 0x1.921fb54442d18p-1;
constexpr double three_quarter_pi_rounded = 0x1.2d97c7f3321d2p+1;

// By octant, 2 (x < 0) + (|y| > |x|): the result is +-(C + s A).
struct Octant {
  DoubleDouble c;
  double s;
};
constexpr Octant octants[4] = {{zero, 1.0}, {half_pi, -1.0}, {pi, -1.0}, {half_pi, 1.0}};

constexpr std::uint64_t magnitude_mask = 0x7fffffffffffffffULL;

// Operands whose exponent fields lie in [min_field, max_field) need no
// scaling: every product stays far from overflow and underflow.
constexpr std::uint64_t min_field = 1023 - 900;
constexpr std::uint64_t max_field = 1023 + 990;

// n / d < 2^-60 when the exponent fields differ by more than this.
constexpr std::uint64_t tiny_field_gap = 61;

QUARN_CR_INLINE double withSign(double v, bool negative) noexcept {
  return negative ? -v : v;
}

// +-c for a constant c that lies above its nearest double `nearest`, rounded.
template <class Rounding>
QUARN_CR_INLINE double constant(double nearest, bool negative, Rounding rounding) noexcept {
  return withSign(rounding.forNegated(negative).beside(nearest, true), negative);
}

// atan2 for 0 < n <= d, d in [2^-900, 2^990), n/d >= 2^-62; octant and
// sign as above. y and x are the original arguments, for the accurate path.
template <bool Fma, class Rounding>
QUARN_CR_INLINE double atanOfRatio(double n, double d, unsigned octant, bool negative, double y,
                                   double x, Rounding rounding) noexcept {
  // c = i/512 nearest q0 ~ n/d: adding 1.5 * 2^52 rounds 512 q0 to an integer
  // (ties to even, so i = 1 only for q0 > 1/1024: then n > c d / 2).
  const double q0 = n / d;
  constexpr double shifter = 0x1.8p52;
  const double shifted = detail::mulAdd<Fma>(q0, 512.0, shifter);
  const auto i = static_cast<unsigned>(detail::toBits(shifted) & 0x3ffU);
  const double c = (shifted - shifter) * 0x1p-9;

  const DoubleDouble cd = detail::twoProd<Fma>(c, d);
  const double num_hi = n - cd.hi;  // exact (Sterbenz), or c = 0
  const DoubleDouble cn = detail::twoProd<Fma>(c, n);
  const DoubleDouble den = detail::fastTwoSum(d, cn.hi);
  const double den_lo = den.lo + cn.lo;
  const double reciprocal = 1.0 / den.hi;
  const double t = (num_hi - cd.lo) * reciprocal;
  // The remainder num - t den, to first order in the low parts.
  double remainder = 0.0;
  if constexpr (Fma) {
    remainder = std::fma(-t, den.hi, num_hi);
  } else {
    const DoubleDouble p = detail::twoProd<false>(t, den.hi);
    remainder = (num_hi - p.hi) - p.lo;
  }
  const double t_lo = detail::mulAdd<Fma>(-t, den_lo, remainder - cd.lo) * reciprocal;

  // C + s atan(c), formed while t is computed; |C| >= |atan c| or C = 0.
  const Octant& o = octants[octant];
  const double* a = detail::atan_table[i];
  const DoubleDouble base = detail::fastTwoSum(o.c.hi, o.s * a[0]);
  const double base_lo = base.lo + (o.c.lo + o.s * a[1]);

  // atan(t) - t = t^3 (-1/3 + t^2/5 - t^4/7), and -t^2 t_lo for the low part.
  const double t2 = t * t;
  const double p =
      detail::mulAdd<Fma>(t2, detail::mulAdd<Fma>(t2, -0x1.2492492492492p-3, 0x1.999999999999ap-3),
                          -0x1.5555555555555p-2);
  const double tail = detail::mulAdd<Fma>(t * t2, p, -t2 * t_lo);
  const DoubleDouble out = detail::fastTwoSum(base.hi, o.s * t);  // |base| >= |t| or base = 0
  const double out_lo = out.lo + (base_lo + o.s * (t_lo + tail));
  double result = 0.0;
  if (!rounding.forNegated(negative).decides(out.hi, out_lo,
                                             relative_error * detail::magnitude(out.hi), result)) {
    return detail::accurateAtan2(y, x, rounding.direction());
  }
  return withSign(result, negative);
}

// v in [2^e, 2^(e+1)) for finite v > 0.
int exponentOf(double v) noexcept {
  const std::uint64_t bits = detail::toBits(v);
  const auto field = static_cast<int>(bits >> 52U);
  if (field != 0) {
    return field - 1023;
  }
  return 63 - __builtin_clzll(bits) - 1074;
}

// v 2^k in two exact steps, for |k| <= 2044 and a normal result whose
// path stays normal.
double scaled(double v, int k) noexcept {
  const int half = k / 2;
  return (v * detail::powerOfTwo(half)) * detail::powerOfTwo(k - half);
}

// Everything but the common case: NaN, infinities, zeros, tiny ratios and
// operands that need scaling. Rare, so built once for the baseline.
template <class Rounding>
[[gnu::noinline]] double atan2Rare(double y, double x, Rounding rounding) noexcept {
  if (x != x || y != y) {
    return detail::quietNaN();
  }
  const bool y_negative = detail::signBit(y);
  const bool x_negative = detail::signBit(x);
  const double ay = detail::magnitude(y);
  const double ax = detail::magnitude(x);
  constexpr double inf = __builtin_inf();
  if (ay == inf) {
    if (ax == inf) {
      return constant(x_negative ? three_quarter_pi_rounded : quarter_pi_rounded, y_negative,
                      rounding);
    }
    return constant(half_pi.hi, y_negative, rounding);
  }
  if (ax == inf || ay == 0.0) {
    return x_negative ? constant(pi.hi, y_negative, rounding) : withSign(0.0, y_negative);
  }
  if (ax == 0.0) {
    return constant(half_pi.hi, y_negative, rounding);
  }
  const bool swap = ay > ax;
  const double n = swap ? ax : ay;
  const double d = swap ? ay : ax;
  const unsigned octant = 2U * static_cast<unsigned>(x_negative) + static_cast<unsigned>(swap);
  const int gap = exponentOf(d) - exponentOf(n);
  if (gap < static_cast<int>(tiny_field_gap)) {
    // n/d > 2^-62: scale d into [1, 2).
    const int k = -exponentOf(d);
    return atanOfRatio<detail::fma_in_baseline>(scaled(n, k), scaled(d, k), octant, y_negative, y,
                                                x, rounding);
  }
  // n/d < 2^-60: atan(n/d) within 2^-120 relative of n/d.
  const auto signed_rounding = rounding.forNegated(y_negative);
  if (octant == 0) {
    return withSign(detail::atanOfTinyRatio(n, d, signed_rounding.direction()), y_negative);
  }
  // C +- q: the quotient's error (2^-53 q, or 2^-1075 if subnormal), q^3/3
  // and the addition stay below 2^-105.
  const Octant& o = octants[octant];
  double result = 0.0;
  if (signed_rounding.decides(o.c.hi, o.c.lo + o.s * (n / d), 0x1p-100, result)) {
    return withSign(result, y_negative);
  }
  return detail::accurateAtan2(y, x, rounding.direction());
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE double atan2Impl(double y, double x, Rounding rounding) noexcept {
  const std::uint64_t ay_bits = detail::toBits(y) & magnitude_mask;
  const std::uint64_t ax_bits = detail::toBits(x) & magnitude_mask;
  constexpr std::uint64_t low = min_field << 52U;
  constexpr std::uint64_t span = (max_field - min_field) << 52U;
  const bool swap = ay_bits > ax_bits;
  const std::uint64_t n_bits = swap ? ax_bits : ay_bits;
  const std::uint64_t d_bits = swap ? ay_bits : ax_bits;
  // Unsigned wrap-around sends NaN, infinities, zeros and extreme exponents
  // out; a gap of more than 61 in the exponent fields means n/d < 2^-60.
  if (ay_bits - low >= span || ax_bits - low >= span || d_bits - n_bits > (tiny_field_gap << 52U))
      [[unlikely]] {
    return atan2Rare(y, x, rounding);
  }
  const bool x_negative = detail::signBit(x);
  const unsigned octant = 2U * static_cast<unsigned>(x_negative) + static_cast<unsigned>(swap);
  return atanOfRatio<Fma>(detail::fromBits(n_bits), detail::fromBits(d_bits), octant,
                          detail::signBit(y), y, x, rounding);
}

template <bool Fma>
struct Atan2 {
  template <class Rounding>
  QUARN_CR_INLINE double operator()(double y, double x, Rounding rounding) const noexcept {
    return atan2Impl<Fma>(y, x, rounding);
  }
};

#if QUARN_CR_FMA_AT_RUN_TIME
QUARN_CR_FMA_TARGET double atan2Fma(double y, double x) noexcept {
  return detail::inCallersDirection<true>(Atan2<true>{}, y, x);
}
#endif
double atan2Baseline(double y, double x) noexcept {
  return detail::inCallersDirection<detail::fma_in_baseline>(Atan2<detail::fma_in_baseline>{}, y,
                                                             x);
}

}  // namespace

QUARN_CR_DISPATCH(double, atan2, (double y, double x), (y, x));

#if QUARN_CR_HAS_WITHOUT_FMA
double detail::atan2WithoutFma(double y, double x) noexcept {
  return inCallersDirection<false>(Atan2<false>{}, y, x);
}
#endif

}  // namespace quarn_kernel::cr
