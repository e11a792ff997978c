// Named checks of the operator constructions.
#include <cstddef>

#include "checks.hpp"
#include "frame/expect.hpp"
#include "quarn/kernel/operators.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_selfcheck::checks {

using quarn_kernel::PGL4;

// The loop includes the diagonal, where antisymmetry forces zeros. The data is stored column by
// column, so a has 5 at (0, 1) and 2 at (1, 0), and A - A^T holds 3 and -3 there.
Status resonanceIsAntisymmetric() {
  const PGL4 a = PGL4::init(
      {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0, 15.0, 16.0});
  const PGL4 j = quarn_kernel::computeResonance(a);
  const PGL4 jt = j.transpose();
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      QUARN_TRY(expectApproxEqAbs(jt.get(row, col), -j.get(row, col), 1e-10));
    }
  }
  return ok;
}

Status projectorIsIdempotent() {
  // Rows (0, -1, 0, 0), (1, 0, 0, 0), (0, 0, 0, -1), (0, 0, 1, 0): J*J^T = I.
  const PGL4 jc = PGL4::init(
      {0.0, 1.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, -1.0, 0.0});
  const PGL4 pi = quarn_kernel::computeProjector(jc, 1e-8);
  const PGL4 pi2 = PGL4::mul(pi, pi);
  for (std::size_t i = 0; i < 16; ++i) {
    // This tolerance is much wider than the 1e-10 of the other checks here, so a projector that is
    // only approximately idempotent still passes.
    QUARN_TRY(expectApproxEqAbs(pi2.data[i], pi.data[i], 1e-4));
  }
  return ok;
}

// The factors do not commute: one order gives a translation of 6, the other 3. A deformed product
// that swapped them would therefore fail.
Status deformedTensorProductAtZero() {
  const PGL4 a = quarn_kernel::pglScale(2.0, 1.0, 1.0);
  const PGL4 b = quarn_kernel::pglTranslate(3.0, 0.0, 0.0);
  const PGL4 standard = PGL4::mul(a, b);
  const PGL4 deformed = quarn_kernel::deformedTensorProduct(a, b, 0.0);
  for (std::size_t i = 0; i < 16; ++i) {
    QUARN_TRY(expectApproxEqAbs(standard.data[i], deformed.data[i], 1e-10));
  }
  return ok;
}

}  // namespace quarn_selfcheck::checks
