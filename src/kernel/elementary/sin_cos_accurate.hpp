// The accurate path of sin and cos: the exact reduction and the Taylor series
// in multiple precision, raising the precision until the rounding is decided.
#pragma once

namespace quarn_kernel::cr::detail {

// Correctly rounded sin(x) or cos(x) for finite x.
[[nodiscard]] double accurateSin(double x) noexcept;
[[nodiscard]] double accurateCos(double x) noexcept;

}  // namespace quarn_kernel::cr::detail
