// Reduction of an argument modulo pi/2, exact for every double.
//
// x is written as k pi/2 + r with |r| <= pi/4 (up to rounding), quadrant =
// k mod 4. Below 2^20, k is the nearest integer to x * 2/pi and r comes from
// pi/2 in three parts with exact products: an absolute error below 2^-102 |r|
// + 2^-133 (reduceMedium). Above, the quadrant and r/(pi/2) come from x * 2/pi
// modulo 4, formed as an integer product of the 53-bit significand of x with
// the window of bits of 2/pi that can reach the result (bits of higher weight
// only add multiples of 4; reduceLarge). Nothing of x is lost either way, so
// even the double nearest a multiple of pi/2, 6381956970095103 * 2^797, is
// reduced to its true remainder: a remainder that close to zero only raises
// the relative error, which the rounding test sees.
#pragma once

#include <cstdint>

#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/multiprecision.hpp"
#include "kernel/elementary/tables.hpp"
#include "kernel/elementary/wide_integer.hpp"

namespace quarn_kernel::cr::detail {

// Below this, sin and cos take their argument as it is.
inline constexpr double no_reduction_bound = 0x1.92p-1;  // 0.78515625 < pi/4

// Below this, reduceMedium applies.
inline constexpr double medium_reduction_bound = 0x1p20;

struct ReducedArgument {
  DoubleDouble r;     // the remainder x - (4 j + quadrant) pi/2, |r| <= pi/4
  double error;       // |remainder - (r.hi + r.lo)| is at most this
  unsigned quadrant;  // 0 to 3
};

inline constexpr int fast_window_words = 3;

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

// For no_reduction_bound <= ax < medium_reduction_bound.
template <bool Fma>
QUARN_CR_INLINE ReducedArgument reduceMedium(double ax) noexcept {
  // k = x * 2/pi rounded to an integer (by adding 1.5 * 2^52); a k off by one
  // near a half-integer only leaves |r| a hair above pi/4.
  constexpr double shifter = 0x1.8p52;
  constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
  const double shifted = ax * two_over_pi + shifter;
  const double k = shifted - shifter;
  const auto quadrant = static_cast<unsigned>(toBits(shifted)) & 3U;
  // x - k P1 is exact: k P1 lies within a factor 2 of x (Sterbenz), and its
  // low part too is kept exactly; then the same for k P2. Only k P3 and the
  // sum of the low parts round.
  // (With a fused multiply-add, x - k P1 is one exact operation: it is a
  // multiple of 2^-53 below 1 in magnitude, so it fits in 53 bits.)
  const DoubleDouble p2 = twoProd<Fma>(k, half_pi_parts[1]);
  DoubleDouble s1{0.0, 0.0};
  if constexpr (Fma) {
    s1.hi = std::fma(-k, half_pi_parts[0], ax);
  } else {
    const DoubleDouble p1 = twoProd<Fma>(k, half_pi_parts[0]);
    s1 = twoSum(ax - p1.hi, -p1.lo);
  }
  const DoubleDouble s2 = twoSum(s1.hi, -p2.hi);
  const double lo = ((s1.lo + s2.lo) - p2.lo) - k * half_pi_parts[2];
  const DoubleDouble r = fastTwoSum(s2.hi, lo);
  return {r, 0x1p-133 + 0x1p-102 * magnitude(r.hi), quadrant};
}

// For finite ax >= no_reduction_bound (used from medium_reduction_bound on):
// the remainder as a double-double.
template <bool Fma>
QUARN_CR_INLINE ReducedArgument reduceLarge(double ax) noexcept {
  const Split s = splitNormal(ax);
  // The window starts at bit e - 1 of 2/pi (bits at or before the binary
  // point are zero), so that x * window always has its binary point at bit
  // 190: bits of higher weight only add multiples of 4.
  std::uint64_t w[fast_window_words];
  windowOfTwoOverPi(s.exponent - 2, fast_window_words, w);

  const Wide t2 = Wide{s.significand} * w[2];
  const Wide t1 = Wide{s.significand} * w[1] + static_cast<std::uint64_t>(t2 >> 64U);
  const Wide t0 = Wide{s.significand} * w[0] + static_cast<std::uint64_t>(t1 >> 64U);
  const auto p0 = static_cast<std::uint64_t>(t2);
  const auto p1 = static_cast<std::uint64_t>(t1);
  const auto p2 = static_cast<std::uint64_t>(t0);

  // Adding 1/2 (bit 189, in p2) before the split rounds to the nearest
  // quadrant with no branch: quadrant = floor(y + 1/2) mod 4 and
  // f = frac(y + 1/2) - 1/2. A carry out of bit 191 only adds a multiple of 4.
  const std::uint64_t p2_plus = p2 + (std::uint64_t{1} << 61U);
  const auto quadrant = static_cast<unsigned>(p2_plus >> 62U);
  // The 128 bits below bit 190: frac(y + 1/2) * 2^128; less 2^127, the signed
  // f * 2^128 in [-2^127, 2^127).
  const Wide frac = (Wide{(p2_plus << 2U) | (p1 >> 62U)} << 64U) | ((p1 << 2U) | (p0 >> 62U));
  const Wide fraction_signed = frac - (Wide{1} << 127U);
  // |f| and its sign, without a branch.
  const Wide negative_mask = Wide{0} - (fraction_signed >> 127U);
  const Wide fraction = (fraction_signed ^ negative_mask) - negative_mask;
  const std::uint64_t sign = static_cast<std::uint64_t>(negative_mask) & (std::uint64_t{1} << 63U);
  const auto high_word = static_cast<std::uint64_t>(fraction >> 64U);
  if (fraction == 0) {
    return {{0.0, 0.0}, 0x1p-127, quadrant};
  }
  const int lead = high_word != 0
                       ? __builtin_clzll(high_word)
                       : 64 + __builtin_clzll(static_cast<std::uint64_t>(fraction));
  const Wide normal = fraction << static_cast<unsigned>(lead);
  // |f| in [2^(-lead-1), 2^-lead): its top 53 bits encode directly.
  const auto top = static_cast<std::uint64_t>(normal >> 75U);
  const auto next = static_cast<std::int64_t>(static_cast<std::uint64_t>(normal >> 22U) &
                                              ((std::uint64_t{1} << 53U) - 1));
  const double f_hi = fromBits(sign | (static_cast<std::uint64_t>(1022 - lead) << 52U) |
                               (top & ((std::uint64_t{1} << 52U) - 1)));
  const double f_lo = fromBits(toBits(static_cast<double>(next) * powerOfTwo(-106 - lead)) | sign);
  // r = f pi/2. |f error| < 2^-128 (fraction cut) + 2^-137 (window cut) +
  // 2^-105 |f| (the bits below next); the product adds 2^-103 |r|.
  const DoubleDouble r = mulDD<Fma>(DoubleDouble{f_hi, f_lo}, half_pi);
  return {r, 0x1p-127 + 0x1p-101 * magnitude(r.hi), quadrant};
}

struct ReducedArgumentMp {
  MpFloat r;  // the remainder, within 4 ulps plus extra_untrusted_bits
  unsigned quadrant;
  int extra_untrusted;  // more bits lost to a remainder of unusual smallness
};

// For finite ax >= 0: the remainder with `limbs` limbs (ax below
// no_reduction_bound is returned as it is, quadrant 0).
[[nodiscard]] ReducedArgumentMp reduceAccurate(double ax, int limbs) noexcept;

}  // namespace quarn_kernel::cr::detail
