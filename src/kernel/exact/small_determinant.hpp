// The exact sign of a 4x4 determinant whose elements, each row brought to its
// own smallest exponent (or each column), are integers below 2^62: the common
// case of points whose coordinates vary over a few binades. Fixed-width
// integer arithmetic, about fifty 64-bit products.
#pragma once

#include <optional>

#include "kernel/exact/float_parts.hpp"
#include "quarn/kernel/exact.hpp"

namespace quarn_kernel::exact::detail {

// parts[col * 4 + row] is element (row, col). The sign, or nothing when the
// elements do not fit (then neither grouping applies).
[[nodiscard]] std::optional<Sign> smallDeterminantSign(const FloatParts* parts) noexcept;

}  // namespace quarn_kernel::exact::detail
