// The exact evaluations behind the predicates, for finite doubles only: the
// callers have already answered infinite and NaN inputs.
#pragma once

#include "quarn/kernel/exact.hpp"

namespace quarn_kernel::exact::detail {

// The exact sign of the determinant of the 4x4 matrix whose element
// (row, col) is columns[col * 4 + row].
[[nodiscard]] Sign exactDeterminantSign(const double* columns) noexcept;

// The exact sign of a[0] b[0] + a[1] b[1] + a[2] b[2] + a[3] b[3].
[[nodiscard]] Sign exactDotSign(const double* a, const double* b) noexcept;

}  // namespace quarn_kernel::exact::detail
