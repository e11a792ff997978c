// acos's second evaluation, which the first hands the arguments it cannot
// decide; reachable on its own for tests.
#pragma once

namespace quarn_kernel::cr::detail {

// Correctly rounded acos(x) for 2^-57 <= |x| < 1, by the second evaluation
// (and the accurate path when that does not decide).
[[nodiscard]] double acosSecondEvaluation(double x) noexcept;

}  // namespace quarn_kernel::cr::detail
