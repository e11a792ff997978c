// Double-double arithmetic: a value carried as an unevaluated sum hi + lo of
// two doubles, with the error-free transformations it is built on.
//
// twoSum, fastTwoSum and twoProd are exact: the pair they return sums to the
// real result of the operation, with no rounding. Where the target has a fused
// multiply-add instruction, twoProd uses it; elsewhere it splits the operands
// (Veltkamp, Dekker). Both forms return the same pair, so results do not
// depend on the instruction set; the functions are templates on the form. The preconditions are
// those of the transformations: no overflow, and for twoProd no underflow of the low part
// (|a b| above 2^-969) and |a|, |b| below 2^995 for the split.
#pragma once

#include <cmath>

#include "kernel/elementary/fma_dispatch.hpp"

namespace quarn_kernel::cr::detail {

struct DoubleDouble {
  double hi;
  double lo;
};

// s + e == a + b exactly, s = fl(a + b).
[[nodiscard]] QUARN_CR_INLINE DoubleDouble twoSum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// As twoSum, for |a| >= |b| (or a == 0).
[[nodiscard]] QUARN_CR_INLINE DoubleDouble fastTwoSum(double a, double b) noexcept {
  const double s = a + b;
  const double e = b - (s - a);
  return {s, e};
}

// Veltkamp's split: hi holds the upper 26 bits of a, lo = a - hi the rest,
// both exact.
[[nodiscard]] QUARN_CR_INLINE DoubleDouble split(double a) noexcept {
  constexpr double splitter = 134217729.0;  // 2^27 + 1
  const double t = splitter * a;
  const double hi = t - (t - a);
  return {hi, a - hi};
}

// p + e == a * b exactly, p = fl(a * b). With Fma the error term comes from
// one fused multiply-add; call that instantiation only where the instruction
// exists (see fma_dispatch.hpp), elsewhere it is a slow library call.
template <bool Fma>
[[nodiscard]] QUARN_CR_INLINE DoubleDouble twoProd(double a, double b) noexcept {
  const double p = a * b;
  if constexpr (Fma) {
    return {p, std::fma(a, b, -p)};
  } else {
    const DoubleDouble as = split(a);
    const DoubleDouble bs = split(b);
    const double e = (((as.hi * bs.hi - p) + as.hi * bs.lo) + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
  }
}

// a * b for a double-double a and a double b, relative error below 2^-102.
template <bool Fma>
[[nodiscard]] QUARN_CR_INLINE DoubleDouble mulDD(DoubleDouble a, double b) noexcept {
  const DoubleDouble p = twoProd<Fma>(a.hi, b);
  return fastTwoSum(p.hi, p.lo + a.lo * b);
}

// a * b for double-doubles, relative error below 2^-101.
template <bool Fma>
[[nodiscard]] QUARN_CR_INLINE DoubleDouble mulDD(DoubleDouble a, DoubleDouble b) noexcept {
  const DoubleDouble p = twoProd<Fma>(a.hi, b.hi);
  return fastTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

// a + b for double-doubles, absolute error below 2^-103 (|a| + |b|) when
// no cancellation of hi parts beyond their exact difference occurs.
[[nodiscard]] QUARN_CR_INLINE DoubleDouble addDD(DoubleDouble a, DoubleDouble b) noexcept {
  const DoubleDouble s = twoSum(a.hi, b.hi);
  return fastTwoSum(s.hi, s.lo + (a.lo + b.lo));
}

}  // namespace quarn_kernel::cr::detail
