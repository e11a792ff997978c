/// @file
/// Operators built from transforms: the resonance (antisymmetric) part, the
/// regularised projector onto a null space, and a deformed matrix product.
#pragma once

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/pgl4.hpp"

namespace quarn_kernel {

/// The resonance of a matrix: its antisymmetric part times two, J = A - A^T.
/// @param a  any matrix.
/// @return   a.data[i] - a.transpose().data[i] for each i in storage order:
///           exactly antisymmetric for finite A, with an exactly zero
///           diagonal. Infinite or NaN elements give NaN where they meet.
[[nodiscard]] PGL4 computeResonance(PGL4 a) noexcept;

/// A regularised projector onto the null space of jc: I - J^T (J J^T)^-1 J,
/// with the inverse regularised and approximated.
///
/// Grouped as I - ((J^T * X) * J), with X the Newton–Schulz inverse
/// (PGL4::inverse(), at most 8 iterations) of J*J^T + delta*I. The inverse
/// adds delta to the diagonal once more, so X approximates
/// (J*J^T + 2*delta*I)^-1. Once X has converged the result is close to the
/// orthogonal projector onto the null space of J (for J = 0 and delta > 0
/// it is exactly I).
/// @param jc     the matrix J, typically a resonance from computeResonance().
/// @param delta  the regularisation, a small positive number such as 1e-8;
///               with 0 a singular J*J^T stays unregularised (J = 0 then
///               gives NaN everywhere).
/// @return       the projector.
/// @par Bit-exactness
/// Products are PGL4::mul()'s and the inverse is PGL4::inverse()'s, so the
/// bits are the same everywhere.
[[nodiscard]] PGL4 computeProjector(PGL4 jc, double delta) noexcept;

/// A deformed product: the matrix product plus epsilon times the element-wise
/// (Hadamard) product, x*y + epsilon * (x o y).
/// @param x,y      any matrices.
/// @param epsilon  the deformation; 0 gives the plain product.
/// @return         element i is PGL4::mul(x, y).data[i] +
///                 (epsilon * x.data[i]) * y.data[i]. With epsilon = 0 and
///                 finite x, y it equals PGL4::mul(x, y) exactly.
[[nodiscard]] PGL4 deformedTensorProduct(PGL4 x, PGL4 y, double epsilon) noexcept;

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
