#include "format_number.hpp"

#include <charconv>
#include <cstring>

namespace quarn_selfcheck {
namespace {

// std::to_chars writes the exponent as "e+06" / "e-10"; the console form has
// no "+" and no leading zeros ("e6", "e-10"). NaN and infinity have no "e".
template <class T>
NumberText scientific(T value) noexcept {
  NumberText text{};
  const auto [end, ec] =
      std::to_chars(text.data, text.data + sizeof text.data, value, std::chars_format::scientific);
  // 32 bytes hold the longest double ("-2.2250738585072014e-308"), so ec is clear.
  static_cast<void>(ec);
  text.size = static_cast<std::size_t>(end - text.data);

  char* const e = static_cast<char*>(std::memchr(text.data, 'e', text.size));
  if (e == nullptr) {
    return text;
  }
  char* out = e + 1;
  const char* in = e + 1;
  if (*in == '-') {
    *out++ = *in++;
  } else if (*in == '+') {
    ++in;
  }
  while (in + 1 < end && *in == '0') {
    ++in;
  }
  while (in < end) {
    *out++ = *in++;
  }
  text.size = static_cast<std::size_t>(out - text.data);
  return text;
}

}  // namespace

NumberText formatNumber(double value) noexcept {
  return scientific(value);
}

NumberText formatNumber(float value) noexcept {
  return scientific(value);
}

NumberText formatDecimal(std::uint64_t value) noexcept {
  NumberText text{};
  const auto result = std::to_chars(text.data, text.data + sizeof text.data, value);
  text.size = static_cast<std::size_t>(result.ptr - text.data);
  return text;
}

NumberText formatHex(std::uint64_t value) noexcept {
  NumberText text{};
  text.data[0] = '0';
  text.data[1] = 'x';
  const auto result = std::to_chars(text.data + 2, text.data + sizeof text.data, value, 16);
  text.size = static_cast<std::size_t>(result.ptr - text.data);
  return text;
}

}  // namespace quarn_selfcheck
