// Named checks of the homogeneous point.
#include <array>

#include "checks.hpp"
#include "frame/expect.hpp"
#include "quarn/kernel/hom_vec4.hpp"

namespace quarn_selfcheck::checks {

using quarn_kernel::AffineCard;
using quarn_kernel::HomVec4;

Status homVec4Constructors() {
  const HomVec4 v = HomVec4::fromCartesian({3.0, 4.0, 5.0});
  QUARN_TRY(expectApproxEqAbs(v.x, 3.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(v.y, 4.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(v.z, 5.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(v.w, 1.0, 1e-10));

  const std::array<double, 3> c = v.cartesian3();
  QUARN_TRY(expectApproxEqAbs(c[0], 3.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(c[1], 4.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(c[2], 5.0, 1e-10));

  // With w = 1 above, a missing division would go unnoticed; here w = 2 must turn (2, 4, 6) into
  // (1, 2, 3).
  const std::array<double, 3> c2 = HomVec4::init(2.0, 4.0, 6.0, 2.0).cartesian3();
  QUARN_TRY(expectApproxEqAbs(c2[0], 1.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(c2[1], 2.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(c2[2], 3.0, 1e-10));
  return ok;
}

// The norm runs over all four coordinates: sqrt(9 + 16) = 5, which gives 3/5 and 4/5.
Status homVec4Normalization() {
  const HomVec4 n = HomVec4::init(3.0, 0.0, 0.0, 4.0).normalize();
  QUARN_TRY(expectApproxEqAbs(n.norm(), 1.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(n.x, 0.6, 1e-10));
  QUARN_TRY(expectApproxEqAbs(n.w, 0.8, 1e-10));
  return ok;
}

Status homVec4DotAndSamePoint() {
  const HomVec4 a = HomVec4::init(1.0, 0.0, 0.0, 0.0);
  const HomVec4 b = HomVec4::init(1.0, 0.0, 0.0, 0.0);
  QUARN_TRY(expectApproxEqAbs(a.dot(b), 1.0, 1e-10));
  const HomVec4 c = HomVec4::init(0.0, 1.0, 0.0, 0.0);
  QUARN_TRY(expectApproxEqAbs(a.dot(c), 0.0, 1e-10));
  // The dot product of a and neg_a is -1, yet they must count as the same point, because a
  // homogeneous point is defined only up to a nonzero factor and its sign carries no meaning.
  const HomVec4 neg_a = HomVec4::init(-1.0, 0.0, 0.0, 0.0);
  QUARN_TRY(expect(a.isSamePoint(neg_a, 1e-8)));
  return ok;
}

Status homVec4Antipodal() {
  const HomVec4 p = HomVec4::init(1.0, 2.0, 3.0, 4.0);
  const HomVec4 neg_p = HomVec4::init(-1.0, -2.0, -3.0, -4.0);
  QUARN_TRY(expect(p.isAntipodalTo(neg_p, 1e-8)));
  // Only w differs from p, so this vector is no multiple of p, and the test must not accept it on
  // the strength of three matching coordinates.
  const HomVec4 other = HomVec4::init(1.0, 2.0, 3.0, 5.0);
  QUARN_TRY(expect(!p.isAntipodalTo(other, 1e-8)));
  return ok;
}

// Each input makes a different coordinate the largest, and the card of that coordinate is
// expected. In the first one 4 wins over 1, 2 and 3, so the choice depends on size and not on the
// first nonzero coordinate.
Status homVec4AffineCard() {
  QUARN_TRY(expect(HomVec4::init(1.0, 2.0, 3.0, 4.0).pickBestCard() == AffineCard::UW));
  QUARN_TRY(expect(HomVec4::init(5.0, 1.0, 1.0, 1.0).pickBestCard() == AffineCard::UX));
  QUARN_TRY(expect(HomVec4::init(1.0, 6.0, 1.0, 1.0).pickBestCard() == AffineCard::UY));
  QUARN_TRY(expect(HomVec4::init(1.0, 1.0, 7.0, 1.0).pickBestCard() == AffineCard::UZ));
  return ok;
}

}  // namespace quarn_selfcheck::checks
