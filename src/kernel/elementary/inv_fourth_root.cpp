// Correctly rounded x^(-1/4).
//
// The fast path, for x in [2^-512, 2^512) (every product below stays far
// from overflow and underflow): r1 = sqrt(x), then, side by side, r2 =
// sqrt(r1) and t = 1 / r1, and y0 = r2 t, approximately x^(-1/4) (r2 / r1 =
// 1 / r2 up to r2's rounding), corrected to first order by the exact
// remainders of those four operations, kept as the double-double
// y0 + correction, and the rounding test of the caller's direction with the
// bound below. The square root and the division run at the same time, and a
// product follows them instead of a second division: from x to y0 the chain
// is two roots and a multiply, and the remainders are ready soon after.
// Everything else (zero, negative numbers, infinities, NaN, the far
// exponents, and the rare arguments the test leaves undecided) goes out of
// line: x = s 2^(4k) with s in [1, 16) (x^(-1/4) = s^(-1/4) 2^-k, the scaling
// exact), the same evaluation on s, and when that does not decide either,
// the exact decision: the midpoint m between the two candidates decides,
// s^(-1/4) > m exactly when s m^4 < 1, an integer comparison of at most 269
// bits. It is never a tie: m has an odd 54-bit significand, so m^-4 is not a
// double.
//
// In a directed mode the same evaluation runs in round-to-nearest
// (directed_call.hpp) and the directed test decides; when it does not, the
// same exact comparison with the double nearest y itself says whether
// s^(-1/4) lies above, below or on it. It lies on it only for s = 1: the
// results 2^-k of x = 16^k are exact in every direction.
//
// The correction. The remainders n1 = x - r1^2, n2 = r1 - r2^2,
// n3 = 1 - r1 t and e = r2 t - y0 are doubles (those of a correctly rounded
// square root, division and product are), computed exactly. With
// d1 = n1 / r1^2 and d2 = n2 / r2^2, x = r1^2 (1 + d1) and
// r1 = r2^2 (1 + d2), so 1 / r2 = (r2 / r1)(1 + d2) and
//   x^(-1/4) = r1^(-1/2) (1 + d1)^(-1/4) = (r2 / r1)(1 + d2)^(1/2) (1 + d1)^(-1/4)
//            = (y0 + e)(1 - n3)^-1 (1 + d2)^(1/2) (1 + d1)^(-1/4)
// exactly. The correction is e + y0 c with c = n3 + d2 / 2 - d1 / 4, where
// d2 = n2 t and d1 = n1 t^2 (t is 1 / r2^2 and t^2 is 1 / r1^2, up to
// rounding errors).
//
// Error bound of the fast path (u = 2^-53, every operation rounded to
// nearest). |n3| <= u, |e| <= u y0 and |d1|, |d2| <= 2.0001 u (each is
// twice the relative rounding error of a root), so |c| <= 2.51 u. Dropping
// the second-order terms of the product costs at most
// (1 + 1/8 * 4 + 5/32 * 4 + 1/2 * 2 + 1/4 * 2 + 1/8 * 4) u^2 < 4.2 u^2 of y0,
// and e (F - 1), F the product of the three factors, |F - 1| < 2.51 u, at
// most 2.51 u^2 y0. t = (1 / r2^2)(1 - n3) / (1 + d2) differs from 1 / r2^2 by
// at most 3.01 u relatively, so d2 / 2 errs by 3.01 u^2; t^2 =
// (1 / r1^2)(1 - n3)^2 differs by 2.01 u and the two roundings of n1 t^2 add
// 2 u: d1 / 4 errs by at most 2.01 u^2. n3 - d1 / 4, at most 1.51 u, rounds
// by 1.51 u^2, and adding d2 / 2 in a fused multiply-add by 2.51 u^2
// (without one, the product's rounding adds 1.01 u^2). So c lies within
// 10.1 u^2 of the exact relative correction. e + y0 c rounds by 3.6 u^2 y0
// at most (6.1 u^2 when the product is rounded first):
// |y0 + correction - x^(-1/4)| < 23 u^2 y0. The test of round-to-nearest
// rounds lo -+ err once more, by at most u (|lo| + err) < 3.6 u^2 y0;
// 26.6 u^2 < 2^-101.2, and the bound used, 2^-100 y0, leaves a factor above
// 2.4 to spare. The scaled evaluation is the same computation on s, with the
// same bound.
#include "kernel/elementary/inv_fourth_root.hpp"

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "kernel/elementary/directed_call.hpp"
#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/mul_add.hpp"
#include "kernel/elementary/rounding_test.hpp"
#include "kernel/elementary/wide_integer.hpp"
#include "kernel/elementary/without_fma.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/square_root.hpp"

namespace quarn_kernel::cr {
namespace {

using detail::DoubleDouble;
using detail::Wide;

// Relative error bound of y0 + correction (see above).
constexpr double root_error = 0x1p-100;

// The fast path's range [2^-512, 2^512) as encodings: x is in it exactly
// when toBits(x) - fast_low < fast_span (unsigned; negative numbers, zeros,
// subnormals, infinities and NaN all fall outside).
constexpr std::uint64_t fast_low = std::uint64_t{1023 - 512} << 52U;
constexpr std::uint64_t fast_span = std::uint64_t{1024} << 52U;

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

// a - b c for a double a - b c: the remainder of a correctly rounded square
// root (a = v, b = c = its root) or division (a = 1, b the divisor, c the
// quotient), computed exactly. Without FMA, a - hi is exact (hi lies within
// a factor 2 of a) and so is the last difference, whose value is a double.
template <bool Fma>
QUARN_CR_INLINE double exactRemainder(double a, double b, double c) noexcept {
  if constexpr (Fma) {
    return std::fma(-b, c, a);
  } else {
    const DoubleDouble p = detail::twoProd<false>(b, c);
    return (a - p.hi) - p.lo;
  }
}

// v^(-1/4) for v in [2^-512, 2^512) (see above): hi + lo,
// |lo| < 3.6 2^-53 hi, not split.
template <bool Fma>
QUARN_CR_INLINE DoubleDouble correctedRoot(double v) noexcept {
  const double r1 = quarn_kernel::detail::squareRoot(v);
  const double n1 = exactRemainder<Fma>(v, r1, r1);
  // The root and the division are independent: they overlap.
  const double r2 = quarn_kernel::detail::squareRoot(r1);
  const double t = 1.0 / r1;
  const double n2 = exactRemainder<Fma>(r1, r2, r2);
  const double n3 = exactRemainder<Fma>(1.0, r1, t);
  const DoubleDouble y = detail::twoProd<Fma>(r2, t);  // y0 + e, exactly
  // n3 - d1 / 4 does not wait for r2: only the term of n2 does.
  const double early = n3 - 0.25 * (n1 * (t * t));
  const double c = detail::mulAdd<Fma>(n2, 0.5 * t, early);
  return {y.hi, detail::mulAdd<Fma>(y.hi, c, y.lo)};
}

// Every argument: scaled to [1, 16), with the exact decision when the test
// does not decide.
template <bool Fma, class Rounding>
QUARN_CR_INLINE double invFourthRootRest(double x, Rounding rounding) noexcept {
  if (!(x > 0.0 && x <= 0x1.fffffffffffffp+1023)) {
    // pow(+-0, -1/4) = +inf; pow(+-inf, -1/4) = +0; negative and NaN: NaN.
    if (x == 0.0) {
      return detail::fromBits(0x7ff0000000000000ULL);
    }
    if (detail::magnitude(x) == detail::fromBits(0x7ff0000000000000ULL)) {
      return 0.0;
    }
    return detail::quietNaN();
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

  const DoubleDouble root = correctedRoot<Fma>(s);
  const DoubleDouble y = detail::fastTwoSum(root.hi, root.lo);

  const double scale = detail::powerOfTwo(-k);
  double rounded = 0.0;
  if (rounding.decides(y.hi, y.lo, root_error * y.hi, rounded)) {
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

// The rest out of line, once for each instruction set.
template <bool Fma, class Rounding>
[[gnu::noinline]] double invFourthRootRestBaseline(double x, Rounding rounding) noexcept {
  return invFourthRootRest<Fma>(x, rounding);
}
template <class Rounding>
QUARN_CR_FMA_TARGET [[gnu::noinline]] double invFourthRootRestFma(double x,
                                                                  Rounding rounding) noexcept {
  return invFourthRootRest<true>(x, rounding);
}

// Whether the fast path decides x^(-1/4) for x in [2^-512, 2^512), and the
// result when it does.
template <bool Fma, class Rounding>
QUARN_CR_INLINE bool fastPathDecides(double x, Rounding rounding, double& result) noexcept {
  const DoubleDouble y = correctedRoot<Fma>(x);
  return rounding.decides(y.hi, y.lo, root_error * y.hi, result);
}

template <bool Fma, class Rounding>
QUARN_CR_INLINE double invFourthRootImpl(double x, Rounding rounding) noexcept {
  if (detail::toBits(x) - fast_low < fast_span) [[likely]] {
    double rounded = 0.0;
    if (fastPathDecides<Fma>(x, rounding, rounded)) {
      return rounded;
    }
  }
  if constexpr (Fma) {
    return invFourthRootRestFma(x, rounding);
  } else {
    return invFourthRootRestBaseline<false>(x, rounding);
  }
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

bool detail::invFourthRootFastPathDecides(double x, Direction d) noexcept {
  double result = 0.0;
  return d == Direction::nearest ? fastPathDecides<false>(x, ToNearest{}, result)
                                 : fastPathDecides<false>(x, Directed{d}, result);
}

#if QUARN_CR_HAS_WITHOUT_FMA
double detail::invFourthRootWithoutFma(double x) noexcept {
  return inCallersDirection<false>(InvFourthRoot<false>{}, x);
}
#endif

}  // namespace quarn_kernel::cr
