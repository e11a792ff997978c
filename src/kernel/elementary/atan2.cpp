// PLACEHOLDER until the correctly rounded atan2 lands: not correctly rounded.
#include <cmath>

#include "quarn/kernel/elementary.hpp"

namespace quarn_kernel::cr {
double atan2(double y, double x) noexcept {
  return std::atan2(y, x);
}
}  // namespace quarn_kernel::cr
