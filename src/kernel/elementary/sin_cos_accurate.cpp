#include "kernel/elementary/sin_cos_accurate.hpp"

#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/multiprecision.hpp"
#include "kernel/elementary/pi_over_two_reduction.hpp"

namespace quarn_kernel::cr::detail {
namespace {

// Precisions of the successive attempts, in limbs. 192 bits already decide
// the hardest cases known for sin and cos (about 2^-120 from a midpoint).
constexpr int attempt_limbs[] = {3, 8, 16};

// Error of the series in ulps: the remainder's 4, one per term for the
// multiplication and division that form it, and one per addition; for
// |r| <= pi/4 that stays below 2^10 at 1024 bits. 2^16 keeps a wide margin.
constexpr int series_untrusted_bits = 16;

struct SinAndCos {
  MpFloat sin;
  MpFloat cos;
};

// Taylor series of sin and cos for |r| <= pi/4.
SinAndCos seriesSinCos(const MpFloat& r) noexcept {
  const int n = r.limbs;
  MpFloat one = mpZero(n);
  one.m[0] = std::uint64_t{1} << 63U;
  one.exp = 1;
  if (mpIsZero(r)) {
    return {r, one};
  }
  const MpFloat r2 = mpMul(r, r);
  const std::int64_t cutoff = 64 * static_cast<std::int64_t>(n) + 4;

  MpFloat sin = r;
  MpFloat term = r;
  for (std::uint64_t k = 1;; ++k) {
    term = mpDivSmall(mpMul(term, r2), (2 * k) * (2 * k + 1));
    if (mpIsZero(term) || term.exp < sin.exp - cutoff) {
      break;
    }
    sin = k % 2 == 1 ? mpSub(sin, term) : mpAdd(sin, term);
  }

  MpFloat cos = one;
  term = one;
  for (std::uint64_t k = 1;; ++k) {
    term = mpDivSmall(mpMul(term, r2), (2 * k - 1) * (2 * k));
    if (mpIsZero(term) || term.exp < cos.exp - cutoff) {
      break;
    }
    cos = k % 2 == 1 ? mpSub(cos, term) : mpAdd(cos, term);
  }
  return {sin, cos};
}

double accurateSinOrCos(double x, bool want_cos) noexcept {
  const bool negative = signBit(x);
  const double ax = magnitude(x);
  MpFloat value{};
  for (const int limbs : attempt_limbs) {
    const ReducedArgumentMp red = reduceAccurate(ax, limbs);
    const SinAndCos sc = seriesSinCos(red.r);
    // sin(x) for quadrants 0..3: sin r, cos r, -sin r, -cos r;
    // cos(x): cos r, -sin r, -cos r, sin r.
    const unsigned q = want_cos ? (red.quadrant + 1) & 3U : red.quadrant;
    value = (q & 1U) != 0 ? sc.cos : sc.sin;
    if ((q & 2U) != 0) {
      value = mpNegate(value);
    }
    if (negative && !want_cos) {
      value = mpNegate(value);
    }
    double result = 0.0;
    if (mpRoundToDouble(value, series_untrusted_bits + red.extra_untrusted, result)) {
      return result;
    }
  }
  // Not reached for any double known: 1024 bits leave the rounding undecided
  // only within 2^-1000 of a midpoint. Keep the last, most accurate rounding.
  return mpNearestDouble(value);
}

}  // namespace

double accurateSin(double x) noexcept {
  return accurateSinOrCos(x, false);
}
double accurateCos(double x) noexcept {
  return accurateSinOrCos(x, true);
}

}  // namespace quarn_kernel::cr::detail
