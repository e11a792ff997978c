// The four rounding directions of IEEE 754, as the C library sets them, as
// MPFR names them and as the correctly rounded functions' accurate paths take
// them; and calls made with the caller's mode set to one of them.
#pragma once

#include <mpfr.h>

#include <cfenv>
#include <string>
#include <string_view>

#include "kernel/elementary/rounding_direction.hpp"

namespace quarn_test {

struct RoundingDirection {
  std::string_view name;
  int mode;  // for fesetround
  mpfr_rnd_t mpfr;
  quarn_kernel::cr::detail::Direction direction;
};

inline constexpr RoundingDirection rounding_directions[] = {
    {"nearest", FE_TONEAREST, MPFR_RNDN, quarn_kernel::cr::detail::Direction::nearest},
    {"upward", FE_UPWARD, MPFR_RNDU, quarn_kernel::cr::detail::Direction::upward},
    {"downward", FE_DOWNWARD, MPFR_RNDD, quarn_kernel::cr::detail::Direction::downward},
    {"towardzero", FE_TOWARDZERO, MPFR_RNDZ, quarn_kernel::cr::detail::Direction::towardZero},
};

// The three directed ones.
inline constexpr const RoundingDirection* directed_rounding_directions[] = {
    &rounding_directions[1], &rounding_directions[2], &rounding_directions[3]};

// The result of f() with the caller's rounding mode set to `mode`, the mode
// restored after. f should only call: the compiler may move the arithmetic
// of a test across fesetround, not an opaque call.
template <typename F>
auto withRounding(int mode, F f) {
  const int saved = std::fegetround();
  std::fesetround(mode);
  auto result = f();
  std::fesetround(saved);
  return result;
}

inline std::string testNameOf(const RoundingDirection& d) {
  return std::string(d.name);
}

}  // namespace quarn_test
