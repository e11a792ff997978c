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

// Taylor series of sin r (odd) or cos r (even) for |r| <= pi/4: the sum of
// (-1)^k r^(2k + first) / (2k + first)!, first = 1 for sin and 0 for cos.
MpFloat series(const MpFloat& r, bool cosine) noexcept {
  const int n = r.limbs;
  MpFloat one = mpZero(n);
  one.m[0] = std::uint64_t{1} << 63U;
  one.exp = 1;
  if (mpIsZero(r)) {
    return cosine ? one : r;
  }
  const MpFloat r2 = mpMul(r, r);
  const std::int64_t cutoff = 64 * static_cast<std::int64_t>(n) + 4;
  MpFloat sum = cosine ? one : r;
  MpFloat term = sum;
  const std::uint64_t first = cosine ? 0 : 1;
  for (std::uint64_t k = 1;; ++k) {
    const std::uint64_t m = 2 * k + first;  // term = term * r^2 / ((m - 1) m)
    term = mpDivSmall(mpMul(term, r2), (m - 1) * m);
    if (mpIsZero(term) || term.exp < sum.exp - cutoff) {
      break;
    }
    sum = k % 2 == 1 ? mpSub(sum, term) : mpAdd(sum, term);
  }
  return sum;
}

double accurateSinOrCos(double x, bool want_cos) noexcept {
  const bool negative = signBit(x);
  const double ax = magnitude(x);
  MpFloat value{};
  for (const int limbs : attempt_limbs) {
    const ReducedArgumentMp red = reduceAccurate(ax, limbs);
    // sin(x) for quadrants 0..3: sin r, cos r, -sin r, -cos r;
    // cos(x): cos r, -sin r, -cos r, sin r.
    const unsigned q = want_cos ? (red.quadrant + 1) & 3U : red.quadrant;
    value = series(red.r, (q & 1U) != 0);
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
