/// @file
/// The bit pattern of a value reread as another type of the same size, in
/// constant expressions too. Internal to quarn: it stands in for
/// std::bit_cast, which some standard libraries still lack (the libc++
/// bundled with older Emscripten releases among them), through the compiler
/// built-in that std::bit_cast itself is made of.
#pragma once

#include <bit>
#include <type_traits>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED

namespace quarn_kernel::detail {

template <typename To, typename From>
[[nodiscard]] constexpr To bitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From), "bitCast: the two types differ in size");
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>,
                "bitCast: both types must be trivially copyable");
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);
#endif
}

}  // namespace quarn_kernel::detail

#endif  // QUARN_LANGUAGE_SUPPORTED
