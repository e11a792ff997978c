// Operators built from transforms: the resonance (antisymmetric) part, the
// regularised projector onto a null space, and a deformed matrix product.
#pragma once

#include "quarn/kernel/pgl4.hpp"

namespace quarn_kernel {

// J = A - A^T, element by element in storage order: exactly antisymmetric for
// finite A, with an exactly zero diagonal.
[[nodiscard]] PGL4 computeResonance(PGL4 a) noexcept;

// I - J^T * X * J, grouped as ((J^T * X) * J), with X the Newton-Schulz inverse
// (at most 8 iterations) of J*J^T + delta*I. The inverse adds delta to the
// diagonal once more, so X approximates (J*J^T + 2*delta*I)^-1. Close to the
// orthogonal projector onto the null space of J once X has converged.
[[nodiscard]] PGL4 computeProjector(PGL4 jc, double delta) noexcept;

// x*y + epsilon * (x o y), the second term element by element as
// (epsilon * x) * y. With epsilon = 0 and finite x, y it equals x*y exactly.
[[nodiscard]] PGL4 deformedTensorProduct(PGL4 x, PGL4 y, double epsilon) noexcept;

}  // namespace quarn_kernel
