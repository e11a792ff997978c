#include "kernel/elementary/sin_cos_accurate.hpp"

#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/multiprecision.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/tables.hpp"
#include "kernel/elementary/trig_reduction.hpp"
#include "kernel/elementary/wide_integer.hpp"

namespace quarn_kernel::cr::detail {
namespace {

// The first bit of 2/pi (bit t weighs 2^-t) whose product with the
// significand is not a multiple of 4.
int firstRelevantBit(int exponent) noexcept {
  return exponent - 1 > 1 ? exponent - 1 : 1;
}

// 64 bits of a little-endian number of `words` words, from bit `pos` up;
// bits beyond either end read as zero.
std::uint64_t bitsFrom(const std::uint64_t* p, int words, int pos) noexcept {
  auto word = [&](int i) { return i >= 0 && i < words ? p[i] : std::uint64_t{0}; };
  const int index = pos >= 0 ? pos / 64 : (pos - 63) / 64;
  const auto shift = static_cast<unsigned>(pos - 64 * index);
  if (shift == 0) {
    return word(index);
  }
  return (word(index) >> shift) | (word(index + 1) << (64U - shift));
}

// The remainder of x modulo pi/2 with `limbs` limbs, the quadrant, and the
// bits of accuracy lost to a remainder of unusual smallness; within 4 ulps
// plus those bits. The window of 2/pi is 192 bits longer than the precision,
// so a remainder as small as 2^-130 of pi/2 costs nothing.
struct ReducedArgumentMp {
  MpFloat r;
  unsigned quadrant;
  int extra_untrusted;
};

ReducedArgumentMp reduceAccurate(double ax, int limbs) noexcept {
  if (ax < 0x1.92p-1) {  // below pi/4: as it is
    return {mpFromDouble(ax, limbs), 0, 0};
  }
  const Split s = splitNormal(ax);
  const int t0 = firstRelevantBit(s.exponent);
  const int words = limbs + 3;
  std::uint64_t w[mp_max_limbs + 3] = {};
  windowOfTwoOverPi(t0 - 1, words, w);

  // p = significand * window, most significant word first, words + 1 words.
  std::uint64_t p[mp_max_limbs + 4] = {};
  std::uint64_t carry = 0;
  for (int i = words - 1; i >= 0; --i) {
    const Wide t = Wide{s.significand} * w[i] + carry;
    p[i + 1] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64U);
  }
  p[0] = carry;

  // Little-endian view for bit extraction.
  const int total_words = words + 1;
  std::uint64_t le[mp_max_limbs + 4] = {};
  for (int i = 0; i < total_words; ++i) {
    le[i] = p[total_words - 1 - i];
  }
  const int point = 64 * words + t0 - 1 - s.exponent;
  unsigned quadrant = static_cast<unsigned>(bitsFrom(le, total_words, point)) & 3U;

  // The fraction bits, left-aligned in total_words words (most significant
  // first).
  std::uint64_t f[mp_max_limbs + 4] = {};
  for (int i = 0; i < total_words; ++i) {
    const int pos = point - 64 * (i + 1);
    f[i] = bitsFrom(le, total_words, pos);
  }
  bool negative = false;
  if ((f[0] >> 63U) != 0) {
    quadrant = (quadrant + 1) & 3U;
    negative = true;
    std::uint64_t borrow = 0;
    for (int i = total_words - 1; i >= 0; --i) {
      const Wide t = Wide{0} - f[i] - borrow;
      f[i] = static_cast<std::uint64_t>(t);
      borrow = (t >> 64U) != 0 ? 1 : 0;
    }
  }
  // Leading zero bits of |f|: each costs one bit of the relative accuracy
  // that the window's cut leaves (2^-137 absolute beyond 64 limbs).
  int lead = 0;
  int first = 0;
  while (first < total_words && f[first] == 0) {
    ++first;
    lead += 64;
  }
  if (first == total_words) {
    return {mpZero(limbs), quadrant, 0};
  }
  lead += __builtin_clzll(f[first]);

  MpFloat fraction = mpZero(limbs);
  {
    const auto shift = static_cast<unsigned>(lead % 64);
    for (int i = 0; i < limbs; ++i) {
      const int j = first + i;
      const std::uint64_t hi = j < total_words ? f[j] : 0;
      const std::uint64_t lo = j + 1 < total_words ? f[j + 1] : 0;
      fraction.m[i] = shift == 0 ? hi : (hi << shift) | (lo >> (64U - shift));
    }
    fraction.exp = -lead;
    fraction.negative = negative;
  }
  const MpFloat half_pi_mp = mpFromWords(pi_bits, 1, limbs);
  const int extra = lead > 130 ? lead - 130 : 0;
  return {mpMul(fraction, half_pi_mp), quadrant, extra};
}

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

// Below these magnitudes sin x rounds to nearest as x and lies strictly
// between x and its neighbour towards zero, cos x rounds to nearest as 1 and
// lies between 1 and the double below it (see sin_cos.cpp). The series cannot
// tell where x is tiny enough that x^3/6 or x^2/2 falls below its truncation.
constexpr double sin_tiny_bound = 0x1p-26;
constexpr double cos_tiny_bound = 0x1p-27;

double accurateSinOrCos(double x, bool want_cos, Direction d) noexcept {
  const bool negative = signBit(x);
  const double ax = magnitude(x);
  if (ax < (want_cos ? cos_tiny_bound : sin_tiny_bound)) {
    if (d == Direction::nearest || x == 0.0) {
      return want_cos ? 1.0 : x;
    }
    return want_cos ? roundBeside(1.0, false, d) : roundBeside(x, negative, d);
  }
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
    if (mpRoundToDouble(value, series_untrusted_bits + red.extra_untrusted, d, result)) {
      return result;
    }
  }
  // Not reached for any double known: 1024 bits leave the rounding undecided
  // only within 2^-1000 of a breakpoint. Keep the last, most accurate rounding.
  return mpRoundedDouble(value, d);
}

}  // namespace

double accurateSin(double x, Direction d) noexcept {
  return accurateSinOrCos(x, false, d);
}
double accurateCos(double x, Direction d) noexcept {
  return accurateSinOrCos(x, true, d);
}

}  // namespace quarn_kernel::cr::detail
