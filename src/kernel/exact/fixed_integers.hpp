// Signed integers of a fixed number of 64-bit limbs in two's complement, for
// the exact determinants of matrices whose elements fit in 63 bits: sums,
// differences, and products by a 64-bit integer that widen by one limb. The
// callers size every result so that it cannot overflow.
#pragma once

#include <cstdint>

#include "kernel/exact/wide_multiply.hpp"

namespace quarn_kernel::exact::detail {

template <int N>
struct FixedInt {
  std::uint64_t limb[N];  // lowest first; limb[N - 1]'s top bit is the sign
};

template <int N>
[[nodiscard]] constexpr bool isNegative(const FixedInt<N>& x) noexcept {
  return (x.limb[N - 1] >> 63U) != 0;
}

template <int N>
[[nodiscard]] constexpr bool isZero(const FixedInt<N>& x) noexcept {
  std::uint64_t any = 0;
  for (int i = 0; i < N; ++i) {
    any |= x.limb[i];
  }
  return any == 0;
}

template <int N>
[[nodiscard]] constexpr FixedInt<N> negated(const FixedInt<N>& x) noexcept {
  FixedInt<N> r{};
  std::uint64_t carry = 1;
  for (int i = 0; i < N; ++i) {
    r.limb[i] = ~x.limb[i] + carry;
    carry = carry != 0 && r.limb[i] == 0 ? 1 : 0;
  }
  return r;
}

template <int N>
[[nodiscard]] constexpr FixedInt<N> sum(const FixedInt<N>& a, const FixedInt<N>& b) noexcept {
  FixedInt<N> r{};
  std::uint64_t carry = 0;
  for (int i = 0; i < N; ++i) {
    const std::uint64_t s = a.limb[i] + b.limb[i];
    r.limb[i] = s + carry;
    carry = static_cast<std::uint64_t>(s < a.limb[i]) + static_cast<std::uint64_t>(r.limb[i] < s);
  }
  return r;
}

template <int N>
[[nodiscard]] constexpr FixedInt<N> difference(const FixedInt<N>& a,
                                               const FixedInt<N>& b) noexcept {
  FixedInt<N> r{};
  std::uint64_t borrow = 0;
  for (int i = 0; i < N; ++i) {
    const std::uint64_t d = a.limb[i] - b.limb[i];
    r.limb[i] = d - borrow;
    borrow =
        static_cast<std::uint64_t>(a.limb[i] < b.limb[i]) + static_cast<std::uint64_t>(d < borrow);
  }
  return r;
}

// a b, one limb wider than b.
template <int N>
[[nodiscard]] constexpr FixedInt<N + 1> product(std::int64_t a, const FixedInt<N>& b) noexcept {
  const bool negative = (a < 0) != isNegative(b);
  const std::uint64_t ma =
      a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
  const FixedInt<N> mb = isNegative(b) ? negated(b) : b;
  FixedInt<N + 1> r{};
  std::uint64_t carry = 0;
  for (int i = 0; i < N; ++i) {
    const Product128 p = mulWide(ma, mb.limb[i]);
    r.limb[i] = p.lo + carry;
    carry = p.hi + static_cast<std::uint64_t>(r.limb[i] < carry);
  }
  r.limb[N] = carry;
  return negative ? negated(r) : r;
}

// a b, as wide as both together.
template <int A, int B>
[[nodiscard]] constexpr FixedInt<A + B> productOf(const FixedInt<A>& a,
                                                  const FixedInt<B>& b) noexcept {
  const bool negative = isNegative(a) != isNegative(b);
  const FixedInt<A> ma = isNegative(a) ? negated(a) : a;
  const FixedInt<B> mb = isNegative(b) ? negated(b) : b;
  FixedInt<A + B> r{};
  for (int i = 0; i < A; ++i) {
    std::uint64_t carry = 0;
    for (int j = 0; j < B; ++j) {
      const Product128 p = mulWide(ma.limb[i], mb.limb[j]);
      const std::uint64_t lo = p.lo + carry;
      std::uint64_t hi = p.hi + static_cast<std::uint64_t>(lo < carry);
      r.limb[i + j] += lo;
      hi += static_cast<std::uint64_t>(r.limb[i + j] < lo);
      carry = hi;
    }
    r.limb[i + B] = carry;
  }
  return negative ? negated(r) : r;
}

// The sign of x.
template <int N>
[[nodiscard]] constexpr int signOf(const FixedInt<N>& x) noexcept {
  return isNegative(x) ? -1 : (isZero(x) ? 0 : 1);
}

[[nodiscard]] constexpr FixedInt<1> fixedOf(std::int64_t a) noexcept {
  return {{static_cast<std::uint64_t>(a)}};
}

}  // namespace quarn_kernel::exact::detail
