#include "quarn/kernel/float_environment.hpp"

#include <cstdint>

#include "quarn/kernel/bit_cast.hpp"

namespace quarn_kernel {

// Each product is exact, so no rounding direction changes it, and its bits
// are compared rather than its value: a comparison of two subnormal numbers
// would itself read them as zero under denormals-are-zero. The operands are
// volatile so that the compiler cannot compute the products in advance, in
// its own environment instead of the caller's.
bool floatingPointEnvironmentIsStandard() noexcept {
  volatile double smallest_normal = 0x1p-1022;
  volatile double smallest_subnormal = 0x1p-1074;
  volatile float smallest_normal_f = 0x1p-126F;
  volatile float smallest_subnormal_f = 0x1p-149F;
  // A subnormal result, 2^-1023: flush-to-zero makes it 0.
  const double produced = smallest_normal * 0.5;
  const float produced_f = smallest_normal_f * 0.5F;
  // A subnormal operand with a normal result: denormals-are-zero gives 0.
  const double consumed = smallest_subnormal * 0x1p100;
  const float consumed_f = smallest_subnormal_f * 0x1p100F;
  return detail::bitCast<std::uint64_t>(produced) == 0x0008000000000000U &&
         detail::bitCast<std::uint64_t>(consumed) == 0x0310000000000000U &&
         detail::bitCast<std::uint32_t>(produced_f) == 0x00400000U &&
         detail::bitCast<std::uint32_t>(consumed_f) == 0x27000000U;
}

}  // namespace quarn_kernel
