#include "kernel/elementary/pi_over_two_reduction.hpp"

#include <cstdint>

#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/tables.hpp"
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

}  // namespace

ReducedArgumentMp reduceAccurate(double ax, int limbs) noexcept {
  if (ax < no_reduction_bound) {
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

}  // namespace quarn_kernel::cr::detail
