// The exact sign of a sum of terms +-M 2^E, each M an unsigned integer of a
// few 64-bit limbs: the integer arithmetic behind every exact predicate.
//
// Positive and negative terms go into two fixed-point accumulators whose
// lowest bit is worth 2^(smallest E); the sign of the sum is the comparison
// of the two, from the top limb down. Only additions happen, so a carry stops
// at the first limb that does not overflow. The accumulators live in the
// object, on the caller's stack, sized for the widest sum any predicate
// forms; each use touches only the limbs its own terms span.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quarn/kernel/exact.hpp"

namespace quarn_kernel::exact::detail {

// TermLimbs: the widest term's limbs; Spread: the widest spread of the
// terms' exponents, in bits.
template <int TermLimbs, int Spread>
class BasicExactSum {
 public:
  static constexpr int max_term_limbs = TermLimbs;
  static constexpr int max_exponent_spread = Spread;
  // The spread, the widest term shifted by up to 63 bits, and one limb of
  // headroom for the carries of up to 2^64 terms.
  static constexpr int max_limbs = max_exponent_spread / 64 + 1 + (max_term_limbs + 1) + 1;

  // A sum of terms whose exponents lie in [lowest, highest] and whose
  // magnitudes have at most term_limbs limbs (term_limbs <= max_term_limbs).
  BasicExactSum(int lowest, int highest, int term_limbs) noexcept
      : lowest_{lowest}, limbs_{(highest - lowest) / 64 + 1 + (term_limbs + 1) + 1} {
    // Only the limbs in use are cleared: most sums span a few limbs of the
    // hundreds that the widest needs.
    for (int i = 0; i < limbs_; ++i) {
      positive_[i] = 0;
      negative_[i] = 0;
    }
  }

  // Adds (negative ? -1 : 1) m 2^exponent, m given by its `limbs` limbs from
  // the lowest up; lowest <= exponent <= highest, limbs <= term_limbs.
  // (Inline: a determinant adds 24 terms.)
  void add(const std::uint64_t* m, int limbs, int exponent, bool negative) noexcept {
    const int offset = exponent - lowest_;
    const auto shift = static_cast<unsigned>(offset % 64);
    std::uint64_t* acc = (negative ? negative_ : positive_) + offset / 64;
    // m shifted left by `shift`, limb by limb, added with carry.
    std::uint64_t carry = 0;
    std::uint64_t spill = 0;  // the bits shifted out of the previous limb
    for (int i = 0; i < limbs; ++i) {
      const std::uint64_t part = (m[i] << shift) | spill;
      spill = shift == 0 ? 0 : m[i] >> (64U - shift);
      const std::uint64_t sum = acc[i] + part;
      const std::uint64_t next = static_cast<std::uint64_t>(sum < part);
      acc[i] = sum + carry;
      carry = next + static_cast<std::uint64_t>(acc[i] < carry);
    }
    int i = limbs;
    std::uint64_t rest = spill;
    while (rest != 0 || carry != 0) {
      const std::uint64_t sum = acc[i] + rest;
      const std::uint64_t next = static_cast<std::uint64_t>(sum < rest);
      acc[i] = sum + carry;
      carry = next + static_cast<std::uint64_t>(acc[i] < carry);
      rest = 0;
      ++i;
    }
  }

  // The sign of everything added so far.
  [[nodiscard]] Sign sign() const noexcept {
    for (int i = limbs_ - 1; i >= 0; --i) {
      const auto k = static_cast<std::size_t>(i);
      if (positive_[k] != negative_[k]) {
        return positive_[k] > negative_[k] ? Sign::positive : Sign::negative;
      }
    }
    return Sign::zero;
  }

 private:
  std::uint64_t positive_[max_limbs];
  std::uint64_t negative_[max_limbs];
  int lowest_;
  int limbs_;
};

// The sums of the 4x4 determinants and the dot products: a term is the
// product of at most four significands below 2^53, worth
// m 2^(e1 + e2 + e3 + e4) with every e in [-1074, 1023] (float_parts.hpp).
using ExactSum = BasicExactSum<4, 4 * (1023 + 1074)>;

}  // namespace quarn_kernel::exact::detail
