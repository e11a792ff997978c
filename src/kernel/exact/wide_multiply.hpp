// The full 128-bit product of two 64-bit unsigned integers, which the exact
// predicates build their multi-word products from (and the 256-bit product
// of two such results): one instruction through
// the compiler's 128-bit integer where it has one, four 32-bit products
// elsewhere. Both give the same bits (tests/exact compares them).
#pragma once

#include <cstdint>

#include "common/word_product.hpp"

namespace quarn_kernel::exact::detail {

struct Product128 {
  std::uint64_t lo;
  std::uint64_t hi;
};

// Four 32-bit products (common/word_product.hpp), for targets without a
// 128-bit integer type; the tests compare it with the one-instruction form.
[[nodiscard]] constexpr Product128 mulWidePortable(std::uint64_t a, std::uint64_t b) noexcept {
  const quarn_common::WordProduct p = quarn_common::multiplyWords(a, b);
  return {p.low, p.high};
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Unsigned128;  // NOLINT(modernize-use-using)

[[nodiscard]] constexpr Product128 mulWide(std::uint64_t a, std::uint64_t b) noexcept {
  const Unsigned128 p = static_cast<Unsigned128>(a) * b;
  return {static_cast<std::uint64_t>(p), static_cast<std::uint64_t>(p >> 64U)};
}
#else
[[nodiscard]] constexpr Product128 mulWide(std::uint64_t a, std::uint64_t b) noexcept {
  return mulWidePortable(a, b);
}
#endif

// The full 256-bit product of two 128-bit numbers, lowest limb first.
constexpr void mulWide(const Product128& a, const Product128& b, std::uint64_t out[4]) noexcept {
  const Product128 p00 = mulWide(a.lo, b.lo);
  const Product128 p01 = mulWide(a.lo, b.hi);
  const Product128 p10 = mulWide(a.hi, b.lo);
  const Product128 p11 = mulWide(a.hi, b.hi);
  out[0] = p00.lo;
  // Limb 1: three words; at most two carries out.
  std::uint64_t s = p00.hi + p01.lo;
  std::uint64_t carry = static_cast<std::uint64_t>(s < p01.lo);
  out[1] = s + p10.lo;
  carry += static_cast<std::uint64_t>(out[1] < p10.lo);
  // Limb 2: three words and those carries; at most two carries out.
  s = p01.hi + p10.hi;
  std::uint64_t carry2 = static_cast<std::uint64_t>(s < p10.hi);
  s += p11.lo;
  carry2 += static_cast<std::uint64_t>(s < p11.lo);
  out[2] = s + carry;
  carry2 += static_cast<std::uint64_t>(out[2] < carry);
  // The product is below 2^256: limb 3 cannot overflow.
  out[3] = p11.hi + carry2;
}

}  // namespace quarn_kernel::exact::detail
