// Named checks of the projective transform and its Newton-Schulz inverse.
#include <array>
#include <cmath>
#include <cstddef>

#include "checks.hpp"
#include "frame/expect.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_selfcheck::checks {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;

Status pgl4IdentityAction() {
  const PGL4 identity = PGL4::identity();
  // The four components all differ, so a transform that swapped two of them would fail.
  const HomVec4 v = HomVec4::init(3.0, 4.0, 5.0, 1.0);
  const HomVec4 result = identity.apply(v);
  QUARN_TRY(expectApproxEqAbs(result.x, 3.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(result.y, 4.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(result.z, 5.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(result.w, 1.0, 1e-10));
  return ok;
}

Status pgl4Determinant() {
  QUARN_TRY(expectApproxEqAbs(PGL4::identity().det(), 1.0, 1e-10));
  const PGL4 s = quarn_kernel::pglScale(2.0, 3.0, 4.0);
  // A scale matrix is diagonal with a last entry of 1, so its determinant is 2 * 3 * 4 * 1 = 24.
  QUARN_TRY(expectApproxEqAbs(s.det(), 24.0, 1e-10));
  return ok;
}

Status pgl4TranslationAndScale() {
  const PGL4 t = quarn_kernel::pglTranslate(10.0, 20.0, 30.0);
  const HomVec4 v = HomVec4::fromCartesian({1.0, 2.0, 3.0});
  const HomVec4 result = t.apply(v);
  // The comparison is made on cartesian coordinates, (1 + 10, 2 + 20, 3 + 30) = (11, 22, 33), so
  // the raw w of the result is not pinned here.
  const std::array<double, 3> c = result.cartesian3();
  QUARN_TRY(expectApproxEqAbs(c[0], 11.0, 1e-8));
  QUARN_TRY(expectApproxEqAbs(c[1], 22.0, 1e-8));
  QUARN_TRY(expectApproxEqAbs(c[2], 33.0, 1e-8));
  return ok;
}

Status pgl4NewtonSchulzInverse() {
  const PGL4 m = quarn_kernel::pglScale(2.0, 3.0, 4.0);
  const PGL4 m_inv = m.inverse(1e-10, 15);
  // Multiplying back tests what an inverse must do, without relying on the known answer 1/2, 1/3,
  // 1/4, 1.
  const PGL4 product = PGL4::mul(m, m_inv);
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      const double expected = row == col ? 1.0 : 0.0;
      // The first wrong entry ends the check. The message shows its value but not its row or
      // column.
      QUARN_TRY(expectApproxEqAbs(product.get(row, col), expected, 1e-6));
    }
  }
  return ok;
}

Status pgl4NormalizeDet() {
  const PGL4 m = quarn_kernel::pglScale(2.0, 3.0, 4.0);
  const PGL4 m_norm = m.normalizeDet();
  // A factor k on a 4x4 matrix multiplies the determinant by k^4, so 24 needs k of about 0.452.
  // fabs() accepts a result of either sign.
  QUARN_TRY(expectApproxEqAbs(std::fabs(m_norm.det()), 1.0, 1e-6));
  return ok;
}

Status pgl4RotationPreservesNorm() {
  // The angle is pi/4, so x and y both end up nonzero and the norm has to combine them.
  const PGL4 r = quarn_kernel::pglRotateZ(0.7853981633974483);
  const HomVec4 v = HomVec4::init(1.0, 0.0, 0.0, 1.0);
  const HomVec4 result = r.apply(v);
  const double n_before = v.norm();
  const double n_after = result.norm();
  QUARN_TRY(expectApproxEqAbs(n_before, n_after, 1e-10));
  return ok;
}

// A singular argument would not compile; this regular one is built at compile
// time and checked here.
Status pgl4FromHomogeneous() {
  const PGL4 m = quarn_kernel::pglFromHomogeneous({{
      {2.0, 0.0, 0.0, 0.0},
      {0.0, 3.0, 0.0, 0.0},
      {0.0, 0.0, 4.0, 0.0},
      {0.0, 0.0, 0.0, 5.0},
  }});
  // 2 * 3 * 4 * 5 = 120 holds only if the entries are kept as given; dividing them all by the last
  // one, 5, would give 0.192.
  QUARN_TRY(expectApproxEqAbs(m.det(), 120.0, 1e-6));
  return ok;
}

}  // namespace quarn_selfcheck::checks
