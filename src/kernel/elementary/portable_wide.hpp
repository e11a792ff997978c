// A 128-bit unsigned integer built from two 64-bit words, for compilers that
// have none (GCC and Clang on 32-bit targets, MSVC). It behaves exactly like
// unsigned __int128: every operation is taken modulo 2^128, a negative signed
// operand is sign-extended first, and shift counts must lie below 128.
#pragma once

#include <cstdint>
#include <type_traits>

#include "common/word_product.hpp"

namespace quarn_kernel::cr::detail {

using quarn_common::multiplyWords;
using quarn_common::WordProduct;

class PortableWide {
 public:
  constexpr PortableWide() noexcept = default;

  // Implicit, like the conversions of a built-in integer type.
  template <typename T>
  requires std::is_integral_v<T>
  constexpr PortableWide(T v) noexcept  // NOLINT(google-explicit-constructor)
      : high_(0), low_(static_cast<std::uint64_t>(v)) {
    if constexpr (std::is_signed_v<T>) {
      high_ = v < 0 ? ~std::uint64_t{0} : 0;
    }
  }

  template <typename T>
  requires std::is_integral_v<T>
  explicit constexpr operator T() const noexcept {
    if constexpr (std::is_same_v<T, bool>) {
      return (high_ | low_) != 0;
    } else {
      return static_cast<T>(low_);
    }
  }

  [[nodiscard]] constexpr std::uint64_t high() const noexcept { return high_; }
  [[nodiscard]] constexpr std::uint64_t low() const noexcept { return low_; }

  [[nodiscard]] static constexpr PortableWide fromWords(std::uint64_t high,
                                                        std::uint64_t low) noexcept {
    PortableWide r;
    r.high_ = high;
    r.low_ = low;
    return r;
  }

  [[nodiscard]] friend constexpr PortableWide operator+(PortableWide a, PortableWide b) noexcept {
    const std::uint64_t low = a.low_ + b.low_;
    return fromWords(a.high_ + b.high_ + (low < a.low_ ? 1U : 0U), low);
  }
  [[nodiscard]] friend constexpr PortableWide operator-(PortableWide a, PortableWide b) noexcept {
    return fromWords(a.high_ - b.high_ - (a.low_ < b.low_ ? 1U : 0U), a.low_ - b.low_);
  }
  [[nodiscard]] friend constexpr PortableWide operator-(PortableWide a) noexcept {
    return PortableWide{} - a;
  }
  [[nodiscard]] friend constexpr PortableWide operator*(PortableWide a, PortableWide b) noexcept {
    const WordProduct p = multiplyWords(a.low_, b.low_);
    return fromWords(p.high + a.low_ * b.high_ + a.high_ * b.low_, p.low);
  }
  [[nodiscard]] friend constexpr PortableWide operator/(PortableWide a, PortableWide b) noexcept {
    PortableWide remainder;
    return divide(a, b, remainder);
  }
  [[nodiscard]] friend constexpr PortableWide operator%(PortableWide a, PortableWide b) noexcept {
    PortableWide remainder;
    divide(a, b, remainder);
    return remainder;
  }

  [[nodiscard]] friend constexpr PortableWide operator&(PortableWide a, PortableWide b) noexcept {
    return fromWords(a.high_ & b.high_, a.low_ & b.low_);
  }
  [[nodiscard]] friend constexpr PortableWide operator|(PortableWide a, PortableWide b) noexcept {
    return fromWords(a.high_ | b.high_, a.low_ | b.low_);
  }
  [[nodiscard]] friend constexpr PortableWide operator^(PortableWide a, PortableWide b) noexcept {
    return fromWords(a.high_ ^ b.high_, a.low_ ^ b.low_);
  }
  [[nodiscard]] friend constexpr PortableWide operator~(PortableWide a) noexcept {
    return fromWords(~a.high_, ~a.low_);
  }

  // A shift by 0 or by 64 or more would shift a 64-bit word by 64: the three
  // ranges are taken apart.
  [[nodiscard]] friend constexpr PortableWide operator<<(PortableWide a, unsigned n) noexcept {
    if (n == 0) {
      return a;
    }
    if (n >= 64) {
      return fromWords(a.low_ << (n - 64), 0);
    }
    return fromWords((a.high_ << n) | (a.low_ >> (64 - n)), a.low_ << n);
  }
  [[nodiscard]] friend constexpr PortableWide operator>>(PortableWide a, unsigned n) noexcept {
    if (n == 0) {
      return a;
    }
    if (n >= 64) {
      return fromWords(0, a.high_ >> (n - 64));
    }
    return fromWords(a.high_ >> n, (a.low_ >> n) | (a.high_ << (64 - n)));
  }

  [[nodiscard]] friend constexpr bool operator==(PortableWide a, PortableWide b) noexcept {
    return a.high_ == b.high_ && a.low_ == b.low_;
  }
  [[nodiscard]] friend constexpr bool operator<(PortableWide a, PortableWide b) noexcept {
    return a.high_ != b.high_ ? a.high_ < b.high_ : a.low_ < b.low_;
  }
  [[nodiscard]] friend constexpr bool operator>(PortableWide a, PortableWide b) noexcept {
    return b < a;
  }
  [[nodiscard]] friend constexpr bool operator<=(PortableWide a, PortableWide b) noexcept {
    return !(b < a);
  }
  [[nodiscard]] friend constexpr bool operator>=(PortableWide a, PortableWide b) noexcept {
    return !(a < b);
  }

  constexpr PortableWide& operator+=(PortableWide b) noexcept { return *this = *this + b; }
  constexpr PortableWide& operator-=(PortableWide b) noexcept { return *this = *this - b; }
  constexpr PortableWide& operator*=(PortableWide b) noexcept { return *this = *this * b; }
  constexpr PortableWide& operator/=(PortableWide b) noexcept { return *this = *this / b; }
  constexpr PortableWide& operator%=(PortableWide b) noexcept { return *this = *this % b; }
  constexpr PortableWide& operator&=(PortableWide b) noexcept { return *this = *this & b; }
  constexpr PortableWide& operator|=(PortableWide b) noexcept { return *this = *this | b; }
  constexpr PortableWide& operator^=(PortableWide b) noexcept { return *this = *this ^ b; }
  constexpr PortableWide& operator<<=(unsigned n) noexcept { return *this = *this << n; }
  constexpr PortableWide& operator>>=(unsigned n) noexcept { return *this = *this >> n; }

 private:
  // The quotient a / b, and the remainder in `remainder`. Division by zero is
  // undefined, as for the built-in type.
  static constexpr PortableWide divide(PortableWide a, PortableWide b,
                                       PortableWide& remainder) noexcept;

  std::uint64_t high_ = 0;
  std::uint64_t low_ = 0;
};

constexpr PortableWide PortableWide::divide(PortableWide a, PortableWide b,
                                            PortableWide& remainder) noexcept {
  if (a.high_ == 0 && b.high_ == 0) {
    remainder = a.low_ % b.low_;
    return a.low_ / b.low_;
  }
  if (b.high_ == 0 && b.low_ <= 0xffffffffU) {
    // Schoolbook division by 32-bit digits: each partial dividend, the
    // remainder so far and one digit, fits in 64 bits.
    std::uint64_t rest = 0;
    std::uint64_t digits[4] = {a.high_ >> 32U, a.high_ & 0xffffffffU, a.low_ >> 32U,
                               a.low_ & 0xffffffffU};
    for (std::uint64_t& digit : digits) {
      const std::uint64_t partial = (rest << 32U) | digit;
      digit = partial / b.low_;
      rest = partial % b.low_;
    }
    remainder = rest;
    return fromWords((digits[0] << 32U) | digits[1], (digits[2] << 32U) | digits[3]);
  }
  // Restoring division, one bit at a time. The remainder stays below b; when
  // doubling it carries out of 128 bits it exceeds b, and the subtraction
  // modulo 2^128 still gives the right difference.
  PortableWide quotient;
  remainder = 0;
  for (unsigned i = 128; i-- > 0;) {
    const bool carry = (remainder.high_ >> 63U) != 0;
    remainder = (remainder << 1U) | ((a >> i) & PortableWide{1});
    if (carry || remainder >= b) {
      remainder -= b;
      quotient |= PortableWide{1} << i;
    }
  }
  return quotient;
}

}  // namespace quarn_kernel::cr::detail
