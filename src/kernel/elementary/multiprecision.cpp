#include "kernel/elementary/multiprecision.hpp"

#include <cmath>

#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/wide_integer.hpp"
#include "quarn/kernel/square_root.hpp"

namespace quarn_kernel::cr::detail {
namespace {

constexpr int work_limbs = mp_max_limbs + 2;

[[nodiscard]] constexpr std::uint64_t low(Wide t) noexcept {
  return static_cast<std::uint64_t>(t);
}
[[nodiscard]] constexpr std::uint64_t high(Wide t) noexcept {
  return static_cast<std::uint64_t>(t >> 64U);
}

// dst[0 .. dst_len) = src[0 .. src_len) shifted right by `bits`, truncated
// below; limbs are most significant first.
void shiftRight(const std::uint64_t* src, int src_len, std::int64_t bits, std::uint64_t* dst,
                int dst_len) noexcept {
  const std::int64_t limb_shift = bits / 64;
  const auto bit_shift = static_cast<unsigned>(bits % 64);
  for (int i = 0; i < dst_len; ++i) {
    const std::int64_t j = i - limb_shift;
    const std::uint64_t hi = (j >= 0 && j < src_len) ? src[j] : 0;
    const std::uint64_t lo = (j >= 1 && j - 1 < src_len) ? src[j - 1] : 0;
    dst[i] = bit_shift == 0 ? hi : (hi >> bit_shift) | (lo << (64U - bit_shift));
  }
}

// Shifts a[0 .. len) left until the top bit of a[0] is set and lowers `exp`
// by the shift. Returns false when every limb is zero.
bool normalizeLeft(std::uint64_t* a, int len, std::int64_t& exp) noexcept {
  int zero_limbs = 0;
  while (zero_limbs < len && a[zero_limbs] == 0) {
    ++zero_limbs;
  }
  if (zero_limbs == len) {
    return false;
  }
  const auto bit_shift = static_cast<unsigned>(__builtin_clzll(a[zero_limbs]));
  for (int i = 0; i < len; ++i) {
    const int j = i + zero_limbs;
    const std::uint64_t hi = j < len ? a[j] : 0;
    const std::uint64_t lo = j + 1 < len ? a[j + 1] : 0;
    a[i] = bit_shift == 0 ? hi : (hi << bit_shift) | (lo >> (64U - bit_shift));
  }
  exp -= 64 * static_cast<std::int64_t>(zero_limbs) + static_cast<std::int64_t>(bit_shift);
  return true;
}

// The result from a normalised buffer, or zero.
MpFloat fromBuffer(const std::uint64_t* buf, int len, std::int64_t exp, bool negative,
                   int limbs) noexcept {
  MpFloat r = mpZero(limbs);
  std::uint64_t work[work_limbs] = {};
  for (int i = 0; i < len; ++i) {
    work[i] = buf[i];
  }
  if (!normalizeLeft(work, len, exp)) {
    return r;
  }
  for (int i = 0; i < limbs; ++i) {
    r.m[i] = i < len ? work[i] : 0;
  }
  r.exp = exp;
  r.negative = negative;
  return r;
}

// |a| < |b|, both non-zero.
bool magnitudeBelow(const MpFloat& a, const MpFloat& b) noexcept {
  if (a.exp != b.exp) {
    return a.exp < b.exp;
  }
  for (int i = 0; i < a.limbs; ++i) {
    if (a.m[i] != b.m[i]) {
      return a.m[i] < b.m[i];
    }
  }
  return false;
}

// The top 53 bits of the significand as a double in [1/2, 1).
double leadingDouble(const MpFloat& a) noexcept {
  return static_cast<double>(a.m[0] >> 11U) * powerOfTwo(-53);
}

MpFloat constantOne(int limbs) noexcept {
  MpFloat one = mpZero(limbs);
  one.m[0] = std::uint64_t{1} << 63U;
  one.exp = 1;
  return one;
}

// Newton steps double the correct bits; from the 51 of a double start this
// many reach 64 limbs + 8 bits.
int newtonSteps(int limbs) noexcept {
  int steps = 0;
  for (int bits = 51; bits < 64 * limbs + 8; bits *= 2) {
    ++steps;
  }
  return steps;
}

}  // namespace

MpFloat mpZero(int limbs) noexcept {
  MpFloat r{};
  r.limbs = limbs;
  return r;
}

MpFloat mpFromDouble(double x, int limbs) noexcept {
  MpFloat r = mpZero(limbs);
  if (x == 0.0) {
    return r;
  }
  const std::uint64_t bits = toBits(x);
  const auto field = static_cast<int>((bits >> 52U) & 0x7ffU);
  std::uint64_t mant = bits & ((std::uint64_t{1} << 52U) - 1);
  int scale = -1074;
  if (field != 0) {
    mant |= std::uint64_t{1} << 52U;
    scale = field - 1075;
  }
  const int lead = __builtin_clzll(mant);
  r.m[0] = mant << static_cast<unsigned>(lead);
  r.exp = 64 - lead + scale;
  r.negative = signBit(x);
  return r;
}

MpFloat mpFromWords(const std::uint64_t* words, std::int64_t exp, int limbs) noexcept {
  MpFloat r = mpZero(limbs);
  for (int i = 0; i < limbs; ++i) {
    r.m[i] = words[i];
  }
  r.exp = exp;
  return r;
}

bool mpIsZero(const MpFloat& a) noexcept {
  return a.m[0] == 0;
}

MpFloat mpNegate(MpFloat a) noexcept {
  a.negative = !a.negative;
  return a;
}

MpFloat mpScaleByPowerOfTwo(MpFloat a, std::int64_t k) noexcept {
  a.exp += k;
  return a;
}

MpFloat mpAdd(const MpFloat& a, const MpFloat& b) noexcept {
  if (mpIsZero(a)) {
    return b;
  }
  if (mpIsZero(b)) {
    return a;
  }
  const int n = a.limbs;
  const bool b_larger = magnitudeBelow(a, b);
  const MpFloat& x = b_larger ? b : a;
  const MpFloat& y = b_larger ? a : b;

  std::uint64_t xs[work_limbs] = {};
  std::uint64_t ys[work_limbs] = {};
  for (int i = 0; i < n; ++i) {
    xs[i] = x.m[i];
  }
  xs[n] = 0;
  shiftRight(y.m, n, x.exp - y.exp, ys, n + 1);

  std::uint64_t sum[work_limbs + 1] = {};
  std::int64_t exp = x.exp;
  if (x.negative == y.negative) {
    std::uint64_t carry = 0;
    for (int i = n; i >= 0; --i) {
      const Wide t = Wide{xs[i]} + ys[i] + carry;
      sum[i + 1] = low(t);
      carry = high(t);
    }
    sum[0] = carry;
    exp += 64;
    return fromBuffer(sum, n + 2, exp, x.negative, n);
  }
  std::uint64_t borrow = 0;
  for (int i = n; i >= 0; --i) {
    const Wide t = Wide{xs[i]} - ys[i] - borrow;
    sum[i] = low(t);
    borrow = high(t) != 0 ? 1 : 0;
  }
  return fromBuffer(sum, n + 1, exp, x.negative, n);
}

MpFloat mpSub(const MpFloat& a, const MpFloat& b) noexcept {
  return mpAdd(a, mpNegate(b));
}

MpFloat mpMul(const MpFloat& a, const MpFloat& b) noexcept {
  const int n = a.limbs;
  if (mpIsZero(a) || mpIsZero(b)) {
    return mpZero(n);
  }
  std::uint64_t p[2 * mp_max_limbs] = {};
  for (int i = n - 1; i >= 0; --i) {
    std::uint64_t carry = 0;
    for (int j = n - 1; j >= 0; --j) {
      const Wide t = Wide{a.m[i]} * b.m[j] + p[i + j + 1] + carry;
      p[i + j + 1] = low(t);
      carry = high(t);
    }
    p[i] = carry;
  }
  // The product of two significands in [1/2, 1) lies in [1/4, 1): one
  // normalising shift at most, so n + 1 limbs keep every bit of the result.
  return fromBuffer(p, n + 1, a.exp + b.exp, a.negative != b.negative, n);
}

MpFloat mpMulSmall(const MpFloat& a, std::uint64_t k) noexcept {
  const int n = a.limbs;
  if (mpIsZero(a)) {
    return a;
  }
  std::uint64_t p[work_limbs] = {};
  std::uint64_t carry = 0;
  for (int i = n - 1; i >= 0; --i) {
    const Wide t = Wide{a.m[i]} * k + carry;
    p[i + 1] = low(t);
    carry = high(t);
  }
  p[0] = carry;
  return fromBuffer(p, n + 1, a.exp + 64, a.negative, n);
}

MpFloat mpDivSmall(const MpFloat& a, std::uint64_t k) noexcept {
  const int n = a.limbs;
  if (mpIsZero(a)) {
    return a;
  }
  std::uint64_t q[work_limbs] = {};
  std::uint64_t rem = 0;
  for (int i = 0; i <= n; ++i) {
    const Wide cur = (Wide{rem} << 64U) | (i < n ? a.m[i] : 0);
    q[i] = low(cur / k);
    rem = low(cur % k);
  }
  // q / 2^(64 (n + 1)) is the significand divided by k.
  return fromBuffer(q, n + 1, a.exp, a.negative, n);
}

MpFloat mpReciprocal(const MpFloat& a) noexcept {
  const int n = a.limbs;
  // a = s 2^e with s in [1/2, 1): 1/a = (1/s) 2^-e.
  MpFloat s = a;
  s.exp = 0;
  s.negative = false;
  const MpFloat one = constantOne(n);
  MpFloat r = mpFromDouble(1.0 / leadingDouble(s), n);
  // r <- r + r (1 - s r): the relative error squares at each step.
  for (int step = newtonSteps(n); step > 0; --step) {
    const MpFloat e = mpSub(one, mpMul(s, r));
    r = mpAdd(r, mpMul(r, e));
  }
  r.exp -= a.exp;
  r.negative = a.negative;
  return r;
}

MpFloat mpDiv(const MpFloat& a, const MpFloat& b) noexcept {
  return mpMul(a, mpReciprocal(b));
}

MpFloat mpSqrt(const MpFloat& a) noexcept {
  const int n = a.limbs;
  if (mpIsZero(a)) {
    return a;
  }
  // a = s 2^(2h) with s in [1/4, 1): sqrt(a) = sqrt(s) 2^h.
  MpFloat s = a;
  const std::int64_t h = a.exp % 2 == 0 ? a.exp / 2 : (a.exp + 1) / 2;
  s.exp = a.exp - 2 * h;
  const MpFloat one = constantOne(n);
  // y ~ 1/sqrt(s), refined by y <- y + y (1 - s y^2) / 2.
  const double lead = s.exp == 0 ? leadingDouble(s) : 0.5 * leadingDouble(s);
  MpFloat y = mpFromDouble(1.0 / quarn_kernel::detail::squareRoot(lead), n);
  for (int step = newtonSteps(n); step > 0; --step) {
    const MpFloat e = mpSub(one, mpMul(s, mpMul(y, y)));
    y = mpAdd(y, mpScaleByPowerOfTwo(mpMul(y, e), -1));
  }
  // sqrt(s) = s y, with one last correction t <- t + y (s - t^2) / 2.
  MpFloat t = mpMul(s, y);
  t = mpAdd(t, mpScaleByPowerOfTwo(mpMul(y, mpSub(s, mpMul(t, t))), -1));
  t.exp += h;
  return t;
}

namespace {

// Whether rounding in direction d moves a value of this sign away from zero
// past a breakpoint: upward for positive values, downward for negative ones.
bool outward(Direction d, bool negative) noexcept {
  return negative ? d == Direction::downward : d == Direction::upward;
}

// Rounds `a` in direction d; unless `force`, gives up (false) when a value
// within 2^untrusted_bits ulps of `a` could round otherwise.
bool roundToDouble(const MpFloat& a, int untrusted_bits, Direction d, bool force,
                   double& result) noexcept {
  const int n = a.limbs;
  if (mpIsZero(a)) {
    result = 0.0;
    return true;
  }
  const bool nearest = d == Direction::nearest;
  // a lies in [2^(exp-1), 2^exp); a double keeps `keep` of its leading bits.
  const std::int64_t exp = a.exp;
  if (exp > 1024) {
    // Beyond the largest double: infinity, or the largest double when the
    // direction rounds towards zero here.
    const bool to_infinity = nearest || outward(d, a.negative);
    result = withSignOf(fromBits(to_infinity ? 0x7ff0000000000000ULL : 0x7fefffffffffffffULL),
                        a.negative);
    return true;
  }
  std::int64_t keep = exp + 1074;
  if (keep > 53) {
    keep = 53;
  }
  if (keep < -1) {
    // Below 2^-1076, a quarter of the smallest subnormal: zero, or the
    // smallest subnormal when rounding outwards.
    const bool up = !nearest && outward(d, a.negative);
    result = withSignOf(fromBits(up ? 1 : 0), a.negative);
    return true;
  }
  const std::int64_t total = 64 * static_cast<std::int64_t>(n);
  // Bits after the round bit that the error cannot reach, less one of margin.
  const std::int64_t trusted = total - untrusted_bits - keep - 2;
  if (trusted < 1 && !force) {
    return false;
  }
  auto bitAt = [&](std::int64_t pos) {  // pos 0 is the top bit of m[0]
    return ((a.m[pos / 64] >> (63U - static_cast<unsigned>(pos % 64))) & 1U) != 0;
  };
  // With keep == -1 the round bit lies just above the significand: zero.
  const bool round_bit = keep >= 0 && bitAt(keep);
  // Undecided near a breakpoint, where the bits that follow it all read the
  // same as far as they are trusted: to nearest, a round bit followed by its
  // opposite; in a directed mode, the round bit and all after it alike (just
  // above or just below a double). With keep == -1 the value lies between a
  // quarter and a half of the smallest subnormal, far from both.
  bool near_breakpoint = nearest || keep >= 0;
  const bool expected = nearest ? !round_bit : round_bit;
  for (std::int64_t pos = keep + 1; pos <= keep + trusted && near_breakpoint; ++pos) {
    near_breakpoint = bitAt(pos) == expected;
  }
  if (near_breakpoint && !force) {
    return false;
  }
  const std::uint64_t kept = keep <= 0 ? 0 : a.m[0] >> static_cast<unsigned>(64 - keep);
  // A directed rounding goes to the outer neighbour or stays; only a forced
  // rounding can meet a value that is a double itself, which it keeps, or a
  // tie, which goes to the even neighbour.
  bool beyond_round_bit = true;  // a bit below the round bit is set
  if (force && keep >= 0) {
    beyond_round_bit = false;
    for (std::int64_t pos = keep + 1; pos < total && !beyond_round_bit; ++pos) {
      beyond_round_bit = bitAt(pos);
    }
  }
  bool up = false;
  if (nearest) {
    up = round_bit && (beyond_round_bit || (kept & 1U) != 0);
  } else {
    up = (round_bit || beyond_round_bit) && outward(d, a.negative);
  }
  std::uint64_t bits = 0;
  if (keep == 53 && exp - 1 + 1023 >= 1) {
    const auto biased = static_cast<std::uint64_t>(exp - 1 + 1023);
    bits = (biased << 52U) + (kept - (std::uint64_t{1} << 52U)) + (up ? 1 : 0);
  } else {
    bits = kept + (up ? 1 : 0);  // subnormal: the encoding is the integer significand
  }
  if (bits >= 0x7ff0000000000000ULL) {
    bits = 0x7ff0000000000000ULL;
  }
  result = withSignOf(fromBits(bits), a.negative);
  return true;
}

}  // namespace

bool mpRoundToDouble(const MpFloat& a, int untrusted_bits, Direction d, double& result) noexcept {
  return roundToDouble(a, untrusted_bits, d, false, result);
}

double mpRoundedDouble(const MpFloat& a, Direction d) noexcept {
  double result = 0.0;
  roundToDouble(a, 0, d, true, result);
  return result;
}

}  // namespace quarn_kernel::cr::detail
