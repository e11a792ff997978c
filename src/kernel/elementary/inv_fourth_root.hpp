// The exact step of x^(-1/4), apart for its tests.
#pragma once

namespace quarn_kernel::cr::detail {

// Whether s^(-1/4) lies above the midpoint between `lower` and the next
// double up, decided exactly, for s in [1, 16) and lower in (1/2, 1].
[[nodiscard]] bool fourthRootAboveMidpoint(double s, double lower) noexcept;

}  // namespace quarn_kernel::cr::detail
