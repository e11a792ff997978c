#include "quarn/kernel/inv_sqrt.hpp"

#include <cstdint>
#include <limits>

#include "quarn/kernel/bit_cast.hpp"
#include "quarn/kernel/canonical_nan.hpp"

namespace quarn_kernel {
namespace {
using detail::bitCast;

constexpr std::uint64_t magic = 0x5fe6eb50c7b537a9;
constexpr double smallest_normal = std::numeric_limits<double>::min();
constexpr double infinity = std::numeric_limits<double>::infinity();
// x * 2^54 lifts every subnormal into the normal range; since
// 1/sqrt(x * 2^54) = 2^-27 / sqrt(x), the result is scaled back by 2^27.
constexpr double subnormal_lift = 0x1p54;
constexpr double subnormal_scale_back = 0x1p27;

// The bit-pattern estimate and three Newton–Raphson steps, as they are.
double refine(double x) noexcept {
  // Halving the exponent and negating it through the bit pattern; for a
  // negative NaN the subtraction wraps, harmlessly, since half_x is NaN too.
  const std::uint64_t bits = bitCast<std::uint64_t>(x);
  double y = bitCast<double>(magic - (bits >> 1U));
  const double half_x = 0.5 * x;
  for (int step = 0; step < 3; ++step) {
    const double hxy = half_x * y;
    const double hxyy = hxy * y;
    const double correction = 1.5 - hxyy;
    y = y * correction;
  }
  return y;
}

}  // namespace

double cordicInvSqrt(double x) noexcept {
  // Written as 0 >= x so that NaN passes the guard and propagates.
  if (0.0 >= x || x == infinity) {
    return 0.0;
  }
  if (x < smallest_normal) {
    return refine(x * subnormal_lift) * subnormal_scale_back;
  }
  // Only a NaN x comes this far to a NaN result.
  return detail::canonicalNaN(refine(x));
}

}  // namespace quarn_kernel
