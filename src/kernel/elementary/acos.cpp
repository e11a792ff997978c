// Correctly rounded acos.
//
// First evaluation: asin expanded at the nearest c of a grid of 64 steps
// per segment, 2^-7 on [0, 1/2], 2^-8 on [1/2, 3/4], 2^-9 on [3/4, 7/8]
// (table), asin(c + u) = asin(c) + a1 u + u^2 (a2 + ... + a9 u^7), with
// acos(c), asin(c) and a1 double-doubles and a1 u an exact product:
//   |x| <= 7/8:  u = |x| - c, acos x = acos(c) - (asin(c + u) - asin(c)),
//                or pi - acos(c) + (...) for x < 0;
//   |x| > 7/8:   s = sqrt((1 - |x|)/2) as sqrt plus its exact remainder
//                over 2 sqrt, u = s - c (c = j/128), acos x = 2 asin(s) for
//                x > 0 and 2 acos(s) = 2 (acos(c) - (...)) for x < 0;
// the low part of s enters through (a1 + 2 a2 u). The segments halve the
// step as the distance to the singularity at 1 halves, so the expansion
// converges alike in each. Error: the remainder below 2^-76 of the result;
// the tail u^2 (...), at most 2^-17.4, 2^-17.6 and 2^-18 (absolute) in the
// three segments, and 2^-16.3 of asin(s), with 8 roundings of 2^-53 of it
// (9 without FMA), counting the test's own; the neglected 3 a3 u^2 s_lo
// below 2^-68.5 of s. For |x| <= 7/8 that is below 2^-67.2 absolute, tested
// with 2^-66; for |x| > 7/8 below 2^-65.8 relative, tested with 2^-64.5.
// Close to 1 (z < 2^-16, x > 0) asin(s) = s + s z (1/6 + 3z/40 + 5z^2/112)
// instead: remainder below 2^-68.92, the tail (below 2^-18.6 of s) with 5
// roundings, 2^-69.3, s_lo times the tail 2^-71.6; together 2^-67.86, tested
// with 2^-66.5. About one argument in 2^11 goes on to the second evaluation.
//
// Second evaluation, with G(z) = asin(sqrt z) / sqrt z, analytic for z < 1
// and between 1 and pi/3 on [0, 1/4]:
//   |x| <= 1/2:  acos x = pi/2 - x G(x^2),
//   x > 1/2:     acos x = 2 s G(z),       z = (1 - x)/2, s = sqrt z,
//   x < -1/2:    acos x = pi - 2 s G(z),  z = (1 + x)/2.
// z <= 1/4 in every case; 1 - |x| is exact for |x| >= 1/2, x^2 is carried as
// a double-double, s as above. G is expanded at the nearest z_j = j/256
// (table), with v = z - z_j, |v| <= 2^-9: G = G_j + g1 v + v^2 Q(v),
// Q = g2 + ... + g7 v^5. G_j and g1 are double-doubles, g1 v is an exact
// product, and G_j + g1 v is summed exactly; everything smaller is multiplied
// by s and added in double, with the first-order effect of the low part of v.
// Error, relative to the result: the series' remainder below 2^-75 (its
// coefficients stay below 2^-2.5 up to degree 11), the second order of the
// low part of v below 2^-75, the neglected product of the low parts of s and
// G below 2^-74, and the roundings of the tail s v^2 Q (at most 2^-21 of the
// result): 10 of 2^-53 of it (11 without FMA), counting the test's own,
// 2^-70.6. Everything else is below 2^-100. Together below 2^-70.2, the
// worst case being 2 s G; pi/2 - x G and pi - 2 s G exceed 1 while their G
// terms stay below pi/3. Ziv's test uses 2^-69; about one argument in 2^15
// needs the accurate path.
//
// In a directed mode the same evaluations run in round-to-nearest
// (directed_call.hpp) and the directed test decides. The exact result
// acos(1) = +0 holds in every direction; acos(-1) = pi and acos(x) for tiny
// |x| lie between the doubles nearest pi and pi/2 and the next ones up.
#include <cmath>
#include <cstdint>

#include "kernel/elementary/acos_second.hpp"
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
#include "quarn/kernel/square_root.hpp"

namespace quarn_kernel::cr {
namespace {

using detail::DoubleDouble;

// Ziv's test: the first evaluation's bounds, absolute for |x| <= 7/8 and
// relative above, then the second's, relative.
constexpr double central_error = 0x1p-66;
constexpr double outer_error = 0x1.6a09e667f3bcdp-65;  // 2^-64.5
constexpr double relative_error = 0x1p-69;

// For x > 1 - 2^-15 (z < 2^-16) the first evaluation is a short series in z;
// its test uses 2^-66.5.
constexpr double near_one_bound = 0x1p-16;
constexpr double near_one_error = 0x1.6a09e667f3bcdp-67;  // 2^-66.5

// pi/2 and pi as double-doubles.
constexpr DoubleDouble half_pi = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr DoubleDouble pi = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53};

// Below this magnitude acos(x) rounds to the double nearest pi/2: pi/2 lies
// 0.28 ulp above it, and x moves the value by less than 0.04 ulp; so acos(x)
// lies strictly between that double and the next one up.
constexpr double half_pi_bound = 0x1p-57;

// The second evaluation.
template <bool Fma, class Rounding>
QUARN_CR_INLINE double acosSecond(double x, double ax, Rounding rounding) noexcept {
  // The result is c + m s G(z), z = z_hi + z_lo, s = s_hi + s_lo.
  double z_hi = 0.0;
  double z_lo = 0.0;
  double s_hi = 0.0;
  double s_lo = 0.0;
  double m = 0.0;
  DoubleDouble c{};
  if (ax <= 0.5) {
    const DoubleDouble square = detail::twoProd<Fma>(x, x);
    z_hi = square.hi;
    z_lo = square.lo;  // |z_lo| <= 2^-56
    s_hi = x;
    c = half_pi;
    m = -1.0;
  } else {
    z_hi = (1.0 - ax) * 0.5;  // exact
    // 1/z runs beside the square root: s_lo = r / (2 s_hi) = r s_hi / (2 z)
    // with r = z - s_hi^2, exact as the remainder of a correctly rounded
    // square root; two more roundings of s_lo do not matter.
    const double inverse = 1.0 / z_hi;
    s_hi = quarn_kernel::detail::squareRoot(z_hi);
    const DoubleDouble square = detail::twoProd<Fma>(s_hi, s_hi);
    s_lo = ((z_hi - square.hi) - square.lo) * (0.5 * s_hi * inverse);
    const bool negative = x < 0.0;
    c = negative ? pi : DoubleDouble{0.0, 0.0};
    m = negative ? -2.0 : 2.0;
  }

  // j = round(256 z): 256 z is exact, adding 1.5 * 2^52 rounds to an integer.
  constexpr double shifter = 0x1.8p52;
  const double shifted = detail::mulAdd<Fma>(z_hi, 256.0, shifter);
  const auto j = static_cast<unsigned>(detail::toBits(shifted) & 0x7fU);
  // Exact: z_j = j/256 is within a factor 3/2 of z_hi when j > 0.
  const double v = detail::mulAdd<Fma>(shifted - shifter, -0x1p-8, z_hi);
  const double* g = detail::asin_ratio_table[j];  // G hi, G lo, g1 hi, g1 lo, g2 .. g7

  // v^2 to first order in z_lo: v (v + 2 z_lo) carries 2 g2 v z_lo into the
  // tail; the terms dropped with it stay below 2^-75.
  const double v2 = v * (v + 2.0 * z_lo);
  const double v4 = v2 * v2;
  const double q = detail::mulAdd<Fma>(v4, detail::mulAdd<Fma>(v, g[9], g[8]),
                                       detail::mulAdd<Fma>(v2, detail::mulAdd<Fma>(v, g[7], g[6]),
                                                           detail::mulAdd<Fma>(v, g[5], g[4])));
  const DoubleDouble linear = detail::twoProd<Fma>(g[2], v);
  const DoubleDouble head = detail::fastTwoSum(g[0], linear.hi);  // G_j + g1 v, |G_j| >= 1
  // The low parts of G_j, g1 and g1 v, and g1 z_lo.
  const double small = (head.lo + g[1]) + (linear.lo + detail::mulAdd<Fma>(g[2], z_lo, g[3] * v));

  const double ms = m * s_hi;  // exact
  const DoubleDouble product = detail::twoProd<Fma>(ms, head.hi);
  const DoubleDouble out = detail::fastTwoSum(c.hi, product.hi);  // |c| >= |m s G| or c = 0
  const double rest =
      detail::mulAdd<Fma>(ms * v2, q, detail::mulAdd<Fma>(ms, small, c.lo + product.lo));
  const double out_lo = out.lo + detail::mulAdd<Fma>(m * s_lo, head.hi, rest);
  double result = 0.0;
  if (!rounding.decides(out.hi, out_lo, relative_error * detail::magnitude(out.hi), result)) {
    return detail::accurateAcos(x, rounding.direction());
  }
  return result;
}

// The second evaluation is rare: kept out of line, built for each form.
#if QUARN_CR_FMA_AT_RUN_TIME
template <class Rounding>
[[gnu::target("fma"), gnu::noinline]] double acosSecondFma(double x, double ax,
                                                           Rounding rounding) noexcept {
  return acosSecond<true>(x, ax, rounding);
}
#endif
template <class Rounding>
[[gnu::noinline]] double acosSecondBaseline(double x, double ax, Rounding rounding) noexcept {
  return acosSecond<detail::fma_in_baseline>(x, ax, rounding);
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE double acosSecondOf(double x, double ax, Rounding rounding) noexcept {
#if QUARN_CR_FMA_AT_RUN_TIME
  if constexpr (Fma) {
    return acosSecondFma(x, ax, rounding);
  }
#endif
  return acosSecondBaseline(x, ax, rounding);
}

// asin(w + w_lo) - asin(c) for 0 <= w <= 7/8, |w_lo| <= 2^-53 w, and c
// the nearest point of the table's grid: the exact product a1 u (linear), the
// small first-order terms (small), and u^2 with Q(u) for the tail. Returns
// the table row; no branch chooses it.
struct AsinPart {
  DoubleDouble linear;
  double small;
  double u2;
  double q;
};

template <bool Fma, bool WithLow>
QUARN_CR_INLINE const double* asinPart(double w, double w_lo, AsinPart& part) noexcept {
  // The grid has 64 steps per binade of r = 1 - w: rounding r's encoding at
  // its sixth fraction bit gives the nearest point, whose encoding, shifted,
  // numbers the row. r is exact for w >= 1/2, and the grid spacing 2^-7
  // below, so r's own rounding moves w by 2^-54 at most.
  constexpr unsigned grid_shift = 46;
  constexpr std::uint64_t first_point = std::uint64_t{1020} << 6U;  // 1/8
  const double r = 1.0 - w;
  const std::uint64_t point =
      (detail::toBits(r) + (std::uint64_t{1} << (grid_shift - 1))) >> grid_shift;
  const double c = 1.0 - detail::fromBits(point << grid_shift);  // exact
  const double u = w - c;  // exact: c is within a factor 2 of w when c > 0
  const double* a = detail::asin_taylor_table[point - first_point];  // a[6 ..]: a1 hi, lo, a2 ..

  part.u2 = u * u;
  const double u4 = part.u2 * part.u2;
  part.q = detail::mulAdd<Fma>(u4,
                               detail::mulAdd<Fma>(part.u2, detail::mulAdd<Fma>(u, a[15], a[14]),
                                                   detail::mulAdd<Fma>(u, a[13], a[12])),
                               detail::mulAdd<Fma>(part.u2, detail::mulAdd<Fma>(u, a[11], a[10]),
                                                   detail::mulAdd<Fma>(u, a[9], a[8])));
  part.linear = detail::twoProd<Fma>(a[6], u);
  // The low part of w to first order: (a1 + 2 a2 u) w_lo.
  part.small = a[7] * u;
  if constexpr (WithLow) {
    part.small = detail::mulAdd<Fma>(detail::mulAdd<Fma>(2.0 * a[8], u, a[6]), w_lo, part.small);
  }
  return a;
}

// base + sign (asin(c + u) - asin(c)), tested with the bound err; base is
// the double-double at row[0 .. 1].
template <bool Fma, class Rounding>
QUARN_CR_INLINE bool firstDecides(const double* base, double sign, const AsinPart& part, double err,
                                  Rounding rounding, double& result) noexcept {
  const DoubleDouble out = detail::fastTwoSum(base[0], sign * part.linear.hi);  // |base| > |a1 u|
  const double out_lo =
      (out.lo + base[1]) + sign * detail::mulAdd<Fma>(part.u2, part.q, part.linear.lo + part.small);
  // A negative err is relative (to a positive result).
  const double bound = err < 0.0 ? -err * out.hi : err;
  return rounding.decides(out.hi, out_lo, bound, result);
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE double acosImpl(double x, Rounding rounding) noexcept {
  const double ax = detail::magnitude(x);
  if (ax < half_pi_bound) {
    if constexpr (Rounding::directed) {
      return rounding.beside(half_pi.hi, true);
    }
    return half_pi.hi;
  }
  if (!(ax < 1.0)) {
    if (ax == 1.0) {
      return x > 0.0 ? 0.0 : rounding.beside(pi.hi, true);
    }
    return detail::quietNaN();  // outside [-1, 1], and NaN
  }
  const bool negative = x < 0.0;
  double result = 0.0;
  AsinPart part{};
  if (ax <= 0.875) {
    const double* row = asinPart<Fma, false>(ax, 0.0, part);
    // acos(c) - (...), or pi - acos(c) + (...) for x < 0.
    if (firstDecides<Fma>(row + (negative ? 2 : 0), negative ? 1.0 : -1.0, part, central_error,
                          rounding, result)) {
      return result;
    }
  } else {
    const double z = (1.0 - ax) * 0.5;  // exact
    const double root = quarn_kernel::detail::squareRoot(z);
    // z - root^2 is exact: the remainder of a correctly rounded square root.
    double remainder = 0.0;
    if constexpr (Fma) {
      remainder = std::fma(-root, root, z);
    } else {
      const DoubleDouble square = detail::twoProd<false>(root, root);
      remainder = (z - square.hi) - square.lo;
    }
    const double root_lo = remainder / (2.0 * root);
    if (z < near_one_bound && !negative) {
      // asin(s) = s + s z (1/6 + 3z/40 + 5z^2/112), then doubled.
      const double p =
          detail::mulAdd<Fma>(z, detail::mulAdd<Fma>(z, 0x1.6db6db6db6db7p-5, 0x1.3333333333333p-4),
                              0x1.5555555555555p-3);
      const double lo = detail::mulAdd<Fma>(root * z, p, root_lo);
      if (rounding.decides(root, lo, near_one_error * root, result)) {
        return 2.0 * result;
      }
      return acosSecondOf<Fma>(x, ax, rounding);
    }
    const double* row = asinPart<Fma, true>(root, root_lo, part);
    // asin(c) + (...), or acos(c) - (...) for x < 0; then doubled.
    if (firstDecides<Fma>(row + (negative ? 0 : 4), negative ? -1.0 : 1.0, part, -outer_error,
                          rounding, result)) {
      return 2.0 * result;
    }
  }
  return acosSecondOf<Fma>(x, ax, rounding);
}

template <bool Fma>
struct Acos {
  template <class Rounding>
  QUARN_CR_INLINE double operator()(double x, Rounding rounding) const noexcept {
    return acosImpl<Fma>(x, rounding);
  }
};

#if QUARN_CR_FMA_AT_RUN_TIME
QUARN_CR_FMA_TARGET double acosFma(double x) noexcept {
  return detail::inCallersDirection<true>(Acos<true>{}, x);
}
#endif
double acosBaseline(double x) noexcept {
  return detail::inCallersDirection<detail::fma_in_baseline>(Acos<detail::fma_in_baseline>{}, x);
}

// The second evaluation alone, for its tests: the rare path, so the
// instantiation is chosen on each call.
struct AcosSecondEvaluation {
  template <class Rounding>
  QUARN_CR_INLINE double operator()(double x, Rounding rounding) const noexcept {
#if QUARN_CR_FMA_AT_RUN_TIME
    if (detail::processorHasFma()) {
      return acosSecondFma(x, detail::magnitude(x), rounding);
    }
#endif
    return acosSecondBaseline(x, detail::magnitude(x), rounding);
  }
};

}  // namespace

double detail::acosSecondEvaluation(double x) noexcept {
  return inCallersDirection<false>(AcosSecondEvaluation{}, x);
}

QUARN_CR_DISPATCH(double, acos, (double x), (x));

#if QUARN_CR_HAS_WITHOUT_FMA
double detail::acosWithoutFma(double x) noexcept {
  return inCallersDirection<false>(Acos<false>{}, x);
}
#endif

}  // namespace quarn_kernel::cr
