// Ziv's rounding test, for round-to-nearest and for the directed roundings,
// and the two rounding policies the functions are instantiated with.
//
// An approximation hi + lo of a real value v, with |v - (hi + lo)| <= err,
// decides the correctly rounded result when every real number within err of
// it rounds to the same double: rounding is monotonic, so v rounds there too.
// The breakpoints where the rounding changes are the midpoints between
// doubles when rounding to nearest, and the doubles themselves in the
// directed modes.
//
// How a fast path uses this: compute hi + lo and err in round-to-nearest
// (the caller's mode, or the NearestScope of rounding_direction.hpp in a
// directed mode) and ask the policy, ToNearest or Directed, whether they
// decide; a value that is -v of the one approximated asks
// policy.forNegated(true). Results known without an approximation (sin x
// for tiny x lies strictly between x and 0) come from policy.beside(). What
// the policy leaves undecided goes to an accurate path that takes the
// direction (policy.direction()). The policies run in round-to-nearest
// arithmetic only.
#pragma once

#include <cstdint>

#include "kernel/elementary/double_double.hpp"
#include "kernel/elementary/float_bits.hpp"
#include "kernel/elementary/fma_dispatch.hpp"
#include "kernel/elementary/rounding_direction.hpp"

namespace quarn_kernel::cr::detail {

// Round-to-nearest: both ends of [hi + lo - err, hi + lo + err] round to the
// same double. lo - err and lo + err are rounded once more; that moves each
// end by at most 2^-53 (|lo| + err), which each caller's err exceeds its true
// error bound by (its margin; lo itself need not be below an ulp of hi).
[[nodiscard]] QUARN_CR_INLINE bool roundsUnambiguously(double hi, double lo, double err,
                                                       double& result) noexcept {
  const double below = hi + (lo - err);
  const double above = hi + (lo + err);
  if (below == above) {
    result = below;
    return true;
  }
  return false;
}

// The rounding in direction d (not to nearest) of a real v that lies strictly
// between the finite double r and its neighbour above (above) or below (not
// above). The answer is r or that neighbour: the one farther from zero when
// d rounds outwards on r's side (upward for r > 0, downward for r < 0), the
// one nearer to zero otherwise. Neighbours are one encoding step away, with
// the sign kept: the step from the smallest subnormal towards zero gives a
// zero of v's sign.
[[nodiscard]] QUARN_CR_INLINE double roundBeside(double r, bool above, Direction d) noexcept {
  const bool negative = signBit(r);
  const bool outward = negative ? d == Direction::downward : d == Direction::upward;
  const bool farther = above != negative;  // |v| > |r|
  if (farther == outward) {
    // The candidate on v's side: one step away from zero, or towards it.
    return fromBits(farther ? toBits(r) + 1 : toBits(r) - 1);
  }
  return r;
}

// Directed rounding: v lies strictly between two neighbouring doubles when
// hi + lo, split exactly into its rounding r and the remainder e, has
// |e| > err; v is then above r for e > 0 and below it for e < 0. (err is
// far below an ulp of r, and |e| at most half one, so v stays within the
// neighbours.) A value that may equal r is left undecided: exact results
// never come from here. Needs |hi| >= |lo| or hi = 0.
[[nodiscard]] QUARN_CR_INLINE bool roundsUnambiguouslyIn(Direction d, double hi, double lo,
                                                         double err, double& result) noexcept {
  const DoubleDouble s = fastTwoSum(hi, lo);
  if (s.lo > err || s.lo < -err) {
    result = roundBeside(s.hi, s.lo > 0.0, d);
    return true;
  }
  return false;
}

// The caller rounds to nearest: the functions' fast paths as they were made.
struct ToNearest {
  static constexpr bool directed = false;

  // Static, so that no call takes the address of the (empty) policy.
  [[nodiscard]] QUARN_CR_INLINE static constexpr Direction direction() noexcept {
    return Direction::nearest;
  }
  [[nodiscard]] QUARN_CR_INLINE static constexpr ToNearest forNegated(bool /*negated*/) noexcept {
    return {};
  }
  [[nodiscard]] QUARN_CR_INLINE static bool decides(double hi, double lo, double err,
                                                    double& result) noexcept {
    return roundsUnambiguously(hi, lo, err, result);
  }
  // r, the nearest double to a v that lies within a fraction of an ulp of it.
  [[nodiscard]] QUARN_CR_INLINE static constexpr double beside(double r, bool /*above*/) noexcept {
    return r;
  }
};

// The caller rounds upward, downward or toward zero.
struct Directed {
  static constexpr bool directed = true;
  Direction mode;

  [[nodiscard]] QUARN_CR_INLINE constexpr Direction direction() const noexcept { return mode; }
  [[nodiscard]] QUARN_CR_INLINE constexpr Directed forNegated(bool negated) const noexcept {
    return negated ? Directed{opposite(mode)} : *this;
  }
  [[nodiscard]] QUARN_CR_INLINE bool decides(double hi, double lo, double err,
                                             double& result) const noexcept {
    return roundsUnambiguouslyIn(mode, hi, lo, err, result);
  }
  // v strictly between r and its neighbour above (above) or below.
  [[nodiscard]] QUARN_CR_INLINE double beside(double r, bool above) const noexcept {
    return roundBeside(r, above, mode);
  }
};

}  // namespace quarn_kernel::cr::detail
