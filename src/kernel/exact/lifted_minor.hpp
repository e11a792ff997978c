// The exact sign of any minor of the lifted matrix of up to five points, the
// matrix behind insphere and the perturbed predicates: column c holds point
// c lifted,
//     row 0: x w,  row 1: y w,  row 2: z w,  row 3: x^2 + y^2 + z^2,
//     row 4: w^2.
// The last resort of insphere and of the perturbation's minors, for finite
// coordinates of any magnitudes.
#pragma once

#include "quarn/kernel/exact.hpp"
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_kernel::exact::detail {

inline constexpr int lifted_rows = 5;
inline constexpr int lifted_sum_row = 3;  // x^2 + y^2 + z^2

// The sign of the determinant of the lifted matrix's rows in `rows` and
// columns in `columns` (bit i for row or column i, equally many, each in
// increasing order); positive for the empty minor. points[c] is the point of
// column c, every coordinate finite.
[[nodiscard]] Sign liftedMinorSign(const HomVec4* points, unsigned rows, unsigned columns) noexcept;

}  // namespace quarn_kernel::exact::detail
