// Reduction of an argument modulo pi/2, exact for every double.
//
// x is written as (4 j + quadrant + f) pi/2 with |f| <= 1/2: the quadrant and
// f come from x * 2/pi modulo 4, formed as an integer product of the 53-bit
// significand of x with the window of bits of 2/pi that can reach the result
// (bits of higher weight only add multiples of 4). Nothing of x is lost, so
// even the double nearest a multiple of pi/2, 6381956970095103 * 2^797, is
// reduced to its true remainder.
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

// For finite ax >= no_reduction_bound: the remainder as a double-double.
template <bool Fma>
QUARN_CR_INLINE ReducedArgument reduceFast(double ax) noexcept {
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

  unsigned quadrant = static_cast<unsigned>(p2 >> 62U);
  Wide fraction = (Wide{(p2 << 2U) | (p1 >> 62U)} << 64U) | ((p1 << 2U) | (p0 >> 62U));
  std::uint64_t sign = 0;
  if ((fraction >> 127U) != 0) {  // f >= 1/2: the next quadrant, f - 1
    quadrant = (quadrant + 1) & 3U;
    fraction = -fraction;
    sign = std::uint64_t{1} << 63U;
  }
  const auto high_word = static_cast<std::uint64_t>(fraction >> 64U);
  if (fraction == 0) {
    return {{0.0, 0.0}, 0x1p-127, quadrant};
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
