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
//
// In a directed mode the same evaluation runs in round-to-nearest
// (directed_call.hpp) and the directed test decides; when it does not, the
// same exact comparison with the double nearest y itself says whether
// s^(-1/4) lies above, below or on it. It lies on it only for s = 1: the
// results 2^-k of x = 16^k are exact in every direction.
#include "kernel/elementary/inv_fourth_root.hpp"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "kernel/elementary/directed_call.hpp"
#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/wide_integer.hpp"
#include "kernel/elementary/without_fma.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/square_root.hpp"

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

int detail::compareFourthRoot(double s, std::uint64_t significand, int exponent) noexcept {
  const Significand ss = significandOf(s);
  // significand^4 in four words, then times the 53-bit significand of s:
  // five words.
  const Wide sq = Wide{significand} * significand;  // 108 bits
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
  // s m^4 = p 2^(es + 4 em) < 1 exactly when p < 2^limit, limit = -(es + 4 em);
  // it equals 1 when p = 2^limit.
  const int limit = -(ss.exponent + 4 * exponent);
  const int length = bitLength(p, 5);
  if (length == limit + 1) {
    int ones = 0;
    for (const std::uint64_t word : p) {
      ones += __builtin_popcountll(word);
    }
    if (ones == 1) {
      return 0;
    }
  }
  return length <= limit ? 1 : -1;
}

bool detail::fourthRootAboveMidpoint(double s, double lower) noexcept {
  // m = (2 L + 1) 2^(e - 1): odd, 54 bits.
  const Significand ls = significandOf(lower);
  return compareFourthRoot(s, 2 * ls.integer + 1, ls.exponent - 1) > 0;
}

namespace {

double nextUp(double v) noexcept {
  return detail::fromBits(detail::toBits(v) + 1);
}
double nextDown(double v) noexcept {
  return detail::fromBits(detail::toBits(v) - 1);
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE double invFourthRootImpl(double x, Rounding rounding) noexcept {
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

  const double y0 = 1.0 / quarn_kernel::detail::squareRoot(quarn_kernel::detail::squareRoot(s));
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
  if (rounding.decides(y.hi, y.lo, newton_error * y.hi, rounded)) {
    return rounded * scale;
  }
  if constexpr (!std::is_same_v<Rounding, detail::ToNearest>) {
    // y.hi, the double nearest y, lies within an ulp of s^(-1/4).
    const Significand c = significandOf(y.hi);
    const int side = detail::compareFourthRoot(s, c.integer, c.exponent);
    return (side == 0 ? y.hi : rounding.beside(y.hi, side > 0)) * scale;
  }
  // y.hi is y's rounding; the midpoint near y lies on the side of y.lo.
  const double lower = y.lo >= 0.0 ? y.hi : nextDown(y.hi);
  const double upper = nextUp(lower);
  return (detail::fourthRootAboveMidpoint(s, lower) ? upper : lower) * scale;
}

template <bool Fma>
struct InvFourthRoot {
  template <class Rounding>
  QUARN_CR_INLINE double operator()(double x, Rounding rounding) const noexcept {
    return invFourthRootImpl<Fma>(x, rounding);
  }
};

#if QUARN_CR_FMA_AT_RUN_TIME
QUARN_CR_FMA_TARGET double invFourthRootFma(double x) noexcept {
  return detail::inCallersDirection<true>(InvFourthRoot<true>{}, x);
}
#endif
double invFourthRootBaseline(double x) noexcept {
  return detail::inCallersDirection<detail::fma_in_baseline>(
      InvFourthRoot<detail::fma_in_baseline>{}, x);
}

}  // namespace

QUARN_CR_DISPATCH(double, invFourthRoot, (double x), (x));

#if QUARN_CR_HAS_WITHOUT_FMA
double detail::invFourthRootWithoutFma(double x) noexcept {
  return inCallersDirection<false>(InvFourthRoot<false>{}, x);
}
#endif

}  // namespace quarn_kernel::cr
