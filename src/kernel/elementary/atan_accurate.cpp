#include "kernel/elementary/atan_accurate.hpp"

#include <cstdint>

#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/multiprecision.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/tables.hpp"
#include "kernel/elementary/wide_integer.hpp"

namespace quarn_kernel::cr::detail {
namespace {

// Precisions of the successive attempts, in limbs.
constexpr int attempt_limbs[] = {3, 8, 16};

// The arguments of the final sums (2 atan, pi - 2 atan, C +- atan) are
// exact or within a few ulps; one bit more than the series' covers them.
constexpr int result_untrusted_bits = atan_untrusted_bits + 1;

// Halve the argument while it is at least 2^-reduced_exponent: fewer
// series terms against one square root and one division per halving.
constexpr int reduced_exponent = 4;

MpFloat one(int limbs) noexcept {
  MpFloat r = mpZero(limbs);
  r.m[0] = std::uint64_t{1} << 63U;
  r.exp = 1;
  return r;
}

}  // namespace

// atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))) while t >= 2^-4 (4 times for
// t = 1), then the series t - t^3/3 + t^5/5 - ... with t^2 < 2^-8: at most
// 8 n + 2 terms for n limbs. Errors, in ulps of the result: each halving
// about 16 (square root 4, division 6, the rest 1 each), and the relative
// error of t passes to atan(t) at most undiminished; each term 3. For
// t <= 2 at 16 limbs that stays below 2^9 ulps, a factor 8 under
// atan_untrusted_bits.
MpFloat mpAtan(MpFloat t) noexcept {
  const int n = t.limbs;
  if (mpIsZero(t)) {
    return t;
  }
  const bool negative = t.negative;
  t.negative = false;
  const MpFloat unit = one(n);
  std::int64_t halvings = 0;
  while (t.exp > -reduced_exponent) {
    const MpFloat root = mpSqrt(mpAdd(unit, mpMul(t, t)));
    t = mpDiv(t, mpAdd(unit, root));
    ++halvings;
  }
  const MpFloat t2 = mpMul(t, t);
  const std::int64_t cutoff = 64 * static_cast<std::int64_t>(n) + 4;
  MpFloat sum = t;
  MpFloat power = t;
  for (std::uint64_t k = 1;; ++k) {
    power = mpMul(power, t2);
    if (power.exp < sum.exp - cutoff) {
      break;
    }
    const MpFloat term = mpDivSmall(power, 2 * k + 1);
    sum = k % 2 == 1 ? mpSub(sum, term) : mpAdd(sum, term);
  }
  sum = mpScaleByPowerOfTwo(sum, halvings);
  sum.negative = negative;
  return sum;
}

MpFloat mpPiTimesPowerOfTwo(int k, int limbs) noexcept {
  // pi_bits holds pi/4 in [1/2, 1).
  return mpFromWords(pi_bits, k + 2, limbs);
}

// acos(a) = 2 atan(sqrt((1 - a) / (1 + a))) for a = |x| in [0, 1], and
// acos(-a) = pi - acos(a): no cancellation anywhere.
double accurateAcos(double x, Direction d) noexcept {
  const bool negative = signBit(x);
  double result = 0.0;
  MpFloat value{};
  for (const int limbs : attempt_limbs) {
    const MpFloat unit = one(limbs);
    const MpFloat a = mpFromDouble(magnitude(x), limbs);
    const MpFloat below = mpSub(unit, a);
    MpFloat angle = mpZero(limbs);
    if (!mpIsZero(below)) {
      const MpFloat t = mpSqrt(mpDiv(below, mpAdd(unit, a)));
      angle = mpScaleByPowerOfTwo(mpAtan(t), 1);
    }
    value = negative ? mpSub(mpPiTimesPowerOfTwo(0, limbs), angle) : angle;
    if (mpRoundToDouble(value, result_untrusted_bits, d, result)) {
      return result;
    }
  }
  // Not reached for any double known; keep the most accurate rounding.
  return mpRoundedDouble(value, d);
}

double accurateAtan2(double y, double x, Direction direction) noexcept {
  const bool y_negative = signBit(y);
  const bool x_negative = signBit(x);
  const double ay = magnitude(y);
  const double ax = magnitude(x);
  // The direction for the magnitude of the result.
  const Direction for_magnitude = y_negative ? opposite(direction) : direction;
  auto roundedConstant = [&](double nearest) {  // pi or pi/2, each above its double
    const double above =
        for_magnitude == Direction::nearest ? nearest : roundBeside(nearest, true, for_magnitude);
    return withSignOf(above, y_negative);
  };
  if (ay == 0.0) {
    // +-0 for x > 0 or x = +0, +-pi for x < 0 or x = -0.
    return x_negative ? roundedConstant(0x1.921fb54442d18p+1) : y;
  }
  if (ax == 0.0) {
    return roundedConstant(0x1.921fb54442d18p+0);
  }
  const bool swap = ay > ax;
  const double n = swap ? ax : ay;
  const double d = swap ? ay : ax;
  if (!swap && !x_negative && d * 0x1p-60 > n) {
    return withSignOf(atanOfTinyRatio(n, d, for_magnitude), y_negative);
  }
  double result = 0.0;
  MpFloat value{};
  for (const int limbs : attempt_limbs) {
    const MpFloat angle = mpAtan(mpDiv(mpFromDouble(n, limbs), mpFromDouble(d, limbs)));
    // x > 0: atan(q) or pi/2 - atan(1/q); x < 0: pi - atan(q) or
    // pi/2 + atan(1/q).
    if (swap) {
      const MpFloat quarter = mpPiTimesPowerOfTwo(-1, limbs);
      value = x_negative ? mpAdd(quarter, angle) : mpSub(quarter, angle);
    } else {
      value = x_negative ? mpSub(mpPiTimesPowerOfTwo(0, limbs), angle) : angle;
    }
    value.negative = y_negative;
    if (mpRoundToDouble(value, result_untrusted_bits, direction, result)) {
      return result;
    }
  }
  return mpRoundedDouble(value, direction);
}

namespace {

// v = integer * 2^exponent for finite v > 0, the integer below 2^53.
std::uint64_t decompose(double v, int& exponent) noexcept {
  const std::uint64_t bits = toBits(v);
  const auto field = static_cast<int>(bits >> 52U);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52U) - 1);
  exponent = field == 0 ? -1074 : field - 1075;
  return field == 0 ? fraction : fraction | (std::uint64_t{1} << 52U);
}

// n / d for positive doubles with n / d < 2^-60 and no directed rounding:
// the number m of units 2^-1074 nearest n / d, a tie going down, or the
// quotient itself when it is normal (then never a tie).
double tinyRatioToNearest(double n, double d) noexcept {
  const double q = n / d;
  if (q > 0x1p-1022) {
    return q;
  }
  // n = N 2^a, d = D 2^b with integers N, D < 2^53.
  int a = 0;
  int b = 0;
  const std::uint64_t numerator = decompose(n, a);
  const std::uint64_t denominator = decompose(d, b);
  // m = round(N 2^s / D); N 2^s / D <= 2^52 (1 + 2^-52), so N 2^s < 2^106.
  const int s = a - b + 1074;
  std::uint64_t m = 0;
  if (s >= 0) {
    const Wide scaled = Wide{numerator} << static_cast<unsigned>(s);
    m = static_cast<std::uint64_t>(scaled / denominator);
    const auto remainder = static_cast<std::uint64_t>(scaled % denominator);
    if (2 * remainder > denominator) {
      ++m;
    }
  } else if (s == -1) {
    m = numerator > denominator ? 1 : 0;  // N / (2D) in [1/4, 1)
  }
  return fromBits(m);  // m <= 2^52: a subnormal, or 2^-1022 itself
}

// The same in a directed mode: the quotient truncated to the double grid
// (53 bits, or units of 2^-1074 below 2^-1022) with its remainder; atan(q)
// lies just below the truncation when the remainder is zero, above it
// otherwise.
double tinyRatioDirected(double n, double d, Direction direction) noexcept {
  int a = 0;
  int b = 0;
  std::uint64_t numerator = decompose(n, a);
  std::uint64_t denominator = decompose(d, b);
  // Both with their leading bit at bit 52.
  const int n_shift = __builtin_clzll(numerator) - 11;
  const int d_shift = __builtin_clzll(denominator) - 11;
  numerator <<= static_cast<unsigned>(n_shift);
  denominator <<= static_cast<unsigned>(d_shift);
  a -= n_shift;
  b -= d_shift;
  // N 2^s / D in [2^52, 2^53), q = (N 2^s / D) 2^e ...
  int s = numerator >= denominator ? 52 : 53;
  int e = a - b - s;
  // ... unless that goes below the subnormal unit: then units of 2^-1074.
  if (e < -1074) {
    s = a - b + 1074;
    e = -1074;
  }
  std::uint64_t m = 0;
  bool exact = false;
  if (s >= 0) {
    const Wide scaled = Wide{numerator} << static_cast<unsigned>(s);
    m = static_cast<std::uint64_t>(scaled / denominator);
    exact = scaled % denominator == 0;
  }
  // m 2^e as a double: the encoding of a subnormal is m itself; a normal m
  // lies in [2^52, 2^53) and its exponent field is e + 1075 >= 1.
  const std::uint64_t bits =
      m < (std::uint64_t{1} << 52U)
          ? m
          : (static_cast<std::uint64_t>(e + 1075) << 52U) | (m & ((std::uint64_t{1} << 52U) - 1));
  return roundBeside(fromBits(bits), !exact, direction);
}

}  // namespace

double atanOfTinyRatio(double n, double d, Direction direction) noexcept {
  if (direction == Direction::nearest) {
    return tinyRatioToNearest(n, d);
  }
  return tinyRatioDirected(n, d, direction);
}

}  // namespace quarn_kernel::cr::detail
