// Numbers as the console shows them, written into a small fixed buffer so that
// the failure and panic paths never allocate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarn_selfcheck {

struct NumberText {
  char data[32];
  std::size_t size;

  [[nodiscard]] std::string_view view() const noexcept { return {data, size}; }
};

// The shortest decimal digits that read back to `value` in its own precision,
// in scientific form with a bare exponent: "1e0", "1e-3", "5.8384e6", "0e0",
// "-0e0", "nan", "-nan", "inf", "-inf".
[[nodiscard]] NumberText formatNumber(double value) noexcept;
[[nodiscard]] NumberText formatNumber(float value) noexcept;

// Plain decimal, for counters, check numbers and line numbers.
[[nodiscard]] NumberText formatDecimal(std::uint64_t value) noexcept;

// "0x" and lowercase hexadecimal digits, for addresses.
[[nodiscard]] NumberText formatHex(std::uint64_t value) noexcept;

}  // namespace quarn_selfcheck
