// Correctly rounded x^(-1/4).
//
// x = s 2^(4k) with s in [1, 16), so x^(-1/4) = s^(-1/4) 2^-k and the scaling
// is exact. y0 = 1 / sqrt(sqrt(s)) is within 2^-51 of s^(-1/4); one Newton
// step y = y0 + y0 (1 - s y0^4) / 4, with 1 - s y0^4 formed from exact
// products, brings the double-double y0 + correction within 2^-98 of it. When
// that does not decide the rounding, the midpoint m between the two
// candidates decides exactly: s^(-1/4) > m exactly when s m^4 < 1, an
// integer comparison of at most 269 bits. It is never a tie: m has an odd
// 54-bit significand, so m^-4 is not a double.
#include "kernel/elementary/inv_fourth_root.hpp"

#include <cmath>
#include <cstdint>

#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/wide_integer.hpp"
#include "kernel/elementary/without_fma.hpp"
#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel::cr {
namespace {

using detail::DoubleDouble;
using detail::Wide;

// Relative error bound of y0 + correction: the Newton step leaves 2.5 d^2
// with d < 2^-51, the products about 2^-104; 2^-96 keeps a wide margin.
constexpr double newton_error = 0x1p-96;

struct Significand {
  std::uint64_t integer;  // 53 bits, top bit set
  int exponent;           // value = integer * 2^exponent
};

Significand significandOf(double v) noexcept {
  const std::uint64_t bits = detail::toBits(v);
  return {(bits & ((std::uint64_t{1} << 52U) - 1)) | (std::uint64_t{1} << 52U),
          static_cast<int>(bits >> 52U) - 1075};
}

// Number of bits of a little-endian multi-word integer.
int bitLength(const std::uint64_t* words, int count) noexcept {
  for (int i = count - 1; i >= 0; --i) {
    if (words[i] != 0) {
      return 64 * i + 64 - __builtin_clzll(words[i]);
    }
  }
  return 0;
}

}  // namespace

bool detail::fourthRootAboveMidpoint(double s, double lower) noexcept {
  const Significand ss = significandOf(s);
  const Significand ls = significandOf(lower);
  // m = (2 L + 1) 2^(e - 1): odd, 54 bits.
  const std::uint64_t odd = 2 * ls.integer + 1;
  const int m_exponent = ls.exponent - 1;
  // odd^4 in four words, then times the 53-bit significand of s: five words.
  const Wide sq = Wide{odd} * odd;  // 108 bits
  const auto sq_lo = static_cast<std::uint64_t>(sq);
  const auto sq_hi = static_cast<std::uint64_t>(sq >> 64U);
  std::uint64_t q[4] = {};
  {
    const Wide ll = Wide{sq_lo} * sq_lo;
    const Wide lh = Wide{sq_lo} * sq_hi;
    const Wide hh = Wide{sq_hi} * sq_hi;
    q[0] = static_cast<std::uint64_t>(ll);
    Wide mid = (ll >> 64U) + static_cast<std::uint64_t>(lh) + static_cast<std::uint64_t>(lh);
    q[1] = static_cast<std::uint64_t>(mid);
    mid = (mid >> 64U) + (lh >> 64U) + (lh >> 64U) + static_cast<std::uint64_t>(hh);
    q[2] = static_cast<std::uint64_t>(mid);
    q[3] = static_cast<std::uint64_t>((mid >> 64U) + (hh >> 64U));
  }
  std::uint64_t p[5] = {};
  std::uint64_t carry = 0;
  for (int i = 0; i < 4; ++i) {
    const Wide t = Wide{q[i]} * ss.integer + carry;
    p[i] = static_cast<std::uint64_t>(t);
    carry = static_cast<std::uint64_t>(t >> 64U);
  }
  p[4] = carry;
  // s m^4 = p 2^(es + 4 em) < 1 exactly when p < 2^-(es + 4 em); p is never a
  // power of two (odd > 1), so comparing bit lengths decides.
  const int limit = -(ss.exponent + 4 * m_exponent);
  return bitLength(p, 5) <= limit;
}

namespace {

double nextUp(double v) noexcept {
  return detail::fromBits(detail::toBits(v) + 1);
}
double nextDown(double v) noexcept {
  return detail::fromBits(detail::toBits(v) - 1);
}

template <bool Fma>
QUARN_CR_INLINE double invFourthRootImpl(double x) noexcept {
  if (!(x > 0.0 && x <= 0x1.fffffffffffffp+1023)) {
    // pow(+-0, -1/4) = +inf; pow(+-inf, -1/4) = +0; negative and NaN: NaN.
    if (x == 0.0) {
      return detail::fromBits(0x7ff0000000000000ULL);
    }
    if (detail::magnitude(x) == detail::fromBits(0x7ff0000000000000ULL)) {
      return 0.0;
    }
    return (x - x) / (x - x);
  }
  // Scale to s in [1, 16): x = s 2^(4k).
  double v = x;
  int shift = 0;  // x = v 2^shift
  if (v < 0x1p-1022) {
    v *= 0x1p108;  // subnormal: exact
    shift = -108;
  }
  const int e = detail::biasedExponent(v) - 1023 + shift;  // x in [2^e, 2^(e+1))
  const int k = e >= 0 ? e / 4 : -((-e + 3) / 4);          // floor(e / 4)
  // 2^(shift - 4k) reaches 2^1024 for x just above 2^-1022: two exact steps.
  const int t = shift - 4 * k;
  const double s = (v * detail::powerOfTwo(t / 2)) * detail::powerOfTwo(t - t / 2);

  const double y0 = 1.0 / std::sqrt(std::sqrt(s));
  // 1 - s y0^4 from exact products: y0^2 = a, a^2 = f, s f = g.
  const DoubleDouble a = detail::twoProd<Fma>(y0, y0);
  DoubleDouble f = detail::twoProd<Fma>(a.hi, a.hi);
  f.lo += 2.0 * (a.hi * a.lo);
  DoubleDouble g = detail::twoProd<Fma>(s, f.hi);
  g.lo += s * f.lo;
  const double d = (1.0 - g.hi) - g.lo;
  const DoubleDouble y = detail::fastTwoSum(y0, y0 * (0.25 * d));

  const double scale = detail::powerOfTwo(-k);
  double rounded = 0.0;
  if (detail::roundsUnambiguously(y.hi, y.lo, newton_error * y.hi, rounded)) {
    return rounded * scale;
  }
  // y.hi is y's rounding; the midpoint near y lies on the side of y.lo.
  const double lower = y.lo >= 0.0 ? y.hi : nextDown(y.hi);
  const double upper = nextUp(lower);
  return (detail::fourthRootAboveMidpoint(s, lower) ? upper : lower) * scale;
}

#if QUARN_CR_FMA_AT_RUN_TIME
[[gnu::target("fma")]] double invFourthRootFma(double x) noexcept {
  return invFourthRootImpl<true>(x);
}
#endif

}  // namespace

double invFourthRoot(double x) noexcept {
#if QUARN_CR_FMA_AT_RUN_TIME
  if (detail::processorHasFma()) {
    return invFourthRootFma(x);
  }
#endif
  return invFourthRootImpl<detail::fma_in_baseline>(x);
}

#if QUARN_CR_HAS_WITHOUT_FMA
double detail::invFourthRootWithoutFma(double x) noexcept {
  return invFourthRootImpl<false>(x);
}
#endif

}  // namespace quarn_kernel::cr
