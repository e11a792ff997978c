// PLACEHOLDER until the correctly rounded acos lands: not correctly rounded.
#include <cmath>

#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel::cr {
double acos(double x) noexcept {
  return std::acos(x);
}
}  // namespace quarn_kernel::cr
