// Reduction of an argument of sin and cos modulo pi/512, exact for every
// double.
//
// x is written as k pi/512 + r with |r| <= pi/1024 (up to rounding); the
// caller needs k only modulo 1024 (one turn), from which it reads the
// quadrant and the table entry. Below 2^20, k is the nearest integer to
// x * 512/pi and r comes from pi/512 in three parts with exact products
// (reduceMedium). Above, k and r/(pi/512) come from x * 512/pi modulo 1024,
// formed as an integer product of the 53-bit significand of x with the
// window of bits of 2/pi that can reach the result (bits of higher weight
// only add multiples of 1024; reduceLarge). Nothing of x is lost either way,
// so even the double nearest a multiple of pi/2, 6381956970095103 * 2^797, is
// reduced to its true remainder: a remainder that close to zero only raises
// the relative error, which the rounding test sees.
#pragma once

#include <cmath>
#include <cstdint>

#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/mul_add.hpp"
#include "kernel/elementary/tables.hpp"
#include "kernel/elementary/wide_integer.hpp"

namespace quarn_kernel::cr::detail {

// Below this, reduceMedium applies.
inline constexpr double medium_reduction_bound = 0x1p20;

// r need not be normalised: |r.lo| may exceed half an ulp of r.hi, though
// never 2^-50 (the evaluation takes r.lo to first order).
struct ReducedArgument {
  DoubleDouble r;  // the remainder x - k pi/512, |r| <= pi/1024 + 2^-60
  double error;    // |remainder - (r.hi + r.lo)| is at most this
  unsigned k;      // k modulo 1024
};

// The window of 2/pi's bits that starts `offset` bits after the binary point
// (offset >= -64; bits before the point are zero), `words` words long, most
// significant word first.
QUARN_CR_INLINE void windowOfTwoOverPi(int offset, int words, std::uint64_t* window) noexcept {
  // Word j of 2/pi preceded by one zero word.
  auto word = [](int j) { return j == 0 ? std::uint64_t{0} : two_over_pi_bits[j - 1]; };
  const int first = (offset + 64) / 64;
  const auto shift = static_cast<unsigned>((offset + 64) % 64);
  for (int i = 0; i < words; ++i) {
    const std::uint64_t hi = word(first + i);
    const std::uint64_t lo = word(first + i + 1);
    window[i] = shift == 0 ? hi : (hi << shift) | (lo >> (64U - shift));
  }
}

struct Split {
  std::uint64_t significand;  // 53 bits
  int exponent;               // ax = significand * 2^exponent
};

QUARN_CR_INLINE Split splitNormal(double ax) noexcept {
  const std::uint64_t bits = toBits(ax);
  return {(bits & ((std::uint64_t{1} << 52U) - 1)) | (std::uint64_t{1} << 52U),
          static_cast<int>(bits >> 52U) - 1075};
}

// For 0 <= ax < medium_reduction_bound.
template <bool Fma>
QUARN_CR_INLINE ReducedArgument reduceMedium(double ax) noexcept {
  // k = x * 512/pi rounded to an integer (by adding 1.5 * 2^52); a k off by
  // one near a half-integer only leaves |r| a hair above pi/1024. pi/512 is
  // pi/2's three parts times 2^-8, exactly.
  constexpr double shifter = 0x1.8p52;
  constexpr double five_hundred_twelve_over_pi = 0x1.45f306dc9c883p+7;
  const double p1 = half_pi_parts[0] * 0x1p-8;
  const double p2 = half_pi_parts[1] * 0x1p-8;
  const double p3 = half_pi_parts[2] * 0x1p-8;
  const double shifted = mulAdd<Fma>(ax, five_hundred_twelve_over_pi, shifter);
  const double k = shifted - shifter;
  // x - k P1 is exact: k P1 is a multiple of 2^-60 and so is x (k > 0 needs
  // x above 2^-9), and the difference is below 2^-8 in magnitude, 53 bits at
  // most; with a fused multiply-add it is one operation. k P2 is kept exactly
  // too. Only k P3 and the sums of the low parts round, each below 2^-53 of
  // what it adds to |r| or below 2^-140: an absolute error below
  // 2^-104 |r| + 2^-137.
  //
  // r is left as s2.hi + lo, not renormalised: |lo| stays below
  // 2^-52 |s2.hi| + 2^-85, far inside what the caller takes to first order,
  // and the high part is ready as soon as x - k P1 - k P2 is (the
  // evaluation that follows starts from it).
  const DoubleDouble q2 = twoProd<Fma>(k, p2);
  DoubleDouble s1{0.0, 0.0};
  if constexpr (Fma) {
    s1.hi = std::fma(-k, p1, ax);
  } else {
    const DoubleDouble q1 = twoProd<Fma>(k, p1);
    s1 = twoSum(ax - q1.hi, -q1.lo);
  }
  const DoubleDouble s2 = twoSum(s1.hi, -q2.hi);
  const double small = q2.lo + k * p3;
  double lo = 0.0;
  if constexpr (Fma) {
    lo = s2.lo - small;
  } else {
    lo = (s1.lo + s2.lo) - small;
  }
  return {{s2.hi, lo},
          0x1p-135 + 0x1p-103 * magnitude(s2.hi),
          static_cast<unsigned>(toBits(shifted)) & 1023U};
}

// For finite ax >= medium_reduction_bound.
template <bool Fma>
QUARN_CR_INLINE ReducedArgument reduceLarge(double ax) noexcept {
  const Split s = splitNormal(ax);
  // The window starts at bit e - 1 of 2/pi (bit t weighs 2^-t): then
  // x * window * 256, that is x * 512/pi, has its binary point at bit 182 of
  // the product, and the bits of 2/pi before the window would only add
  // multiples of 1024.
  constexpr int words = 3;
  std::uint64_t w[words];
  windowOfTwoOverPi(s.exponent - 2, words, w);

  const Wide t2 = Wide{s.significand} * w[2];
  const Wide t1 = Wide{s.significand} * w[1] + static_cast<std::uint64_t>(t2 >> 64U);
  const Wide t0 = Wide{s.significand} * w[0] + static_cast<std::uint64_t>(t1 >> 64U);
  const auto p0 = static_cast<std::uint64_t>(t2);
  const auto p1 = static_cast<std::uint64_t>(t1);
  const auto p2 = static_cast<std::uint64_t>(t0);

  // Adding 1/2 (bit 181, in p2) before the split rounds to the nearest k
  // with no branch: k = floor(y + 1/2) mod 1024 and f = frac(y + 1/2) - 1/2
  // for y = x * 512/pi. A carry out of bit 191 only adds a multiple of 1024.
  const std::uint64_t p2_plus = p2 + (std::uint64_t{1} << 53U);
  const auto k = static_cast<unsigned>(p2_plus >> 54U);
  // The 128 bits below bit 182: frac(y + 1/2) * 2^128; less 2^127, the signed
  // f * 2^128 in [-2^127, 2^127).
  const Wide frac = (Wide{(p2_plus << 10U) | (p1 >> 54U)} << 64U) | ((p1 << 10U) | (p0 >> 54U));
  const Wide fraction_signed = frac - (Wide{1} << 127U);
  // |f| and its sign, without a branch.
  const Wide negative_mask = Wide{0} - (fraction_signed >> 127U);
  const Wide fraction = (fraction_signed ^ negative_mask) - negative_mask;
  const std::uint64_t sign = static_cast<std::uint64_t>(negative_mask) & (std::uint64_t{1} << 63U);
  const auto high_word = static_cast<std::uint64_t>(fraction >> 64U);
  if (fraction == 0) {
    return {{0.0, 0.0}, 0x1p-134, k};
  }
  const int lead = high_word != 0 ? __builtin_clzll(high_word)
                                  : 64 + __builtin_clzll(static_cast<std::uint64_t>(fraction));
  const Wide normal = fraction << static_cast<unsigned>(lead);
  // |f| in [2^(-lead-1), 2^-lead): its top 53 bits encode directly.
  const auto top = static_cast<std::uint64_t>(normal >> 75U);
  const auto next = static_cast<std::int64_t>(static_cast<std::uint64_t>(normal >> 22U) &
                                              ((std::uint64_t{1} << 53U) - 1));
  const double f_hi = fromBits(sign | (static_cast<std::uint64_t>(1022 - lead) << 52U) |
                               (top & ((std::uint64_t{1} << 52U) - 1)));
  const double f_lo = fromBits(toBits(static_cast<double>(next) * powerOfTwo(-106 - lead)) | sign);
  // r = f pi/512. |f error| < 2^-128 (fraction cut) + 2^-129 (the window's
  // cut, 2^-137 in x * 2/pi) + 2^-105 |f| (the bits below next); the product
  // adds 2^-103 |r|.
  const DoubleDouble eighth_pi = {half_pi.hi * 0x1p-8, half_pi.lo * 0x1p-8};
  const DoubleDouble r = mulDD<Fma>(DoubleDouble{f_hi, f_lo}, eighth_pi);
  return {r, 0x1p-134 + 0x1p-101 * magnitude(r.hi), k};
}

}  // namespace quarn_kernel::cr::detail
