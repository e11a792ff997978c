// The accurate path of sin and cos: the exact reduction and the Taylor series
// in multiple precision, raising the precision until the rounding is decided.
#pragma once

#include "kernel/elementary/rounding_direction.hpp"

namespace quarn_kernel::cr::detail {

// sin(x) or cos(x) for finite x, correctly rounded in direction d.
[[nodiscard]] double accurateSin(double x, Direction d) noexcept;
[[nodiscard]] double accurateCos(double x, Direction d) noexcept;

}  // namespace quarn_kernel::cr::detail
