// Named checks of the kernel's distances and fast numerics.
#include "checks.hpp"
#include "frame/expect.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/inv_sqrt.hpp"
#include "quarn/kernel/simd_vec4.hpp"

namespace quarn_selfcheck::checks {

using quarn_kernel::HomVec4;

// The distance is an angle between lines through the origin: 0 for equal points, pi/2 for
// orthogonal axes and pi/4 for the last pair, whose normalised dot product is 1/sqrt(2).
Status fubiniStudyKnownValues() {
  const HomVec4 a = HomVec4::init(1.0, 0.0, 0.0, 0.0);
  const HomVec4 b = HomVec4::init(1.0, 0.0, 0.0, 0.0);
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::fsDistance(a, b), 0.0, 1e-10));

  const HomVec4 c = HomVec4::init(1.0, 0.0, 0.0, 0.0);
  const HomVec4 d = HomVec4::init(0.0, 1.0, 0.0, 0.0);
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::fsDistance(c, d), 1.5707963267948966, 1e-10));

  const HomVec4 e = HomVec4::init(1.0, 0.0, 0.0, 1.0).normalize();
  const HomVec4 f = HomVec4::init(-1.0, 0.0, 0.0, -1.0).normalize();
  // e and f are negatives of each other, hence one projective point, although their dot product is
  // -1. The tolerance is wider because near a cosine of 1 a rounding error of 1e-16 moves the
  // angle by about 1e-8.
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::fsDistance(e, f), 0.0, 1e-6));

  const HomVec4 g = HomVec4::init(1.0, 0.0, 0.0, 0.0).normalize();
  const HomVec4 h = HomVec4::init(1.0, 0.0, 0.0, 1.0).normalize();
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::fsDistance(g, h), 0.7853981633974483, 1e-10));
  return ok;
}

Status simdDot4AndNormalize() {
  const quarn_kernel::SimdVec4 a = quarn_kernel::f32x4(1.0F, 0.0F, 0.0F, 0.0F);
  const quarn_kernel::SimdVec4 b = quarn_kernel::f32x4(1.0F, 0.0F, 0.0F, 0.0F);
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::simdDot4(a, b), 1.0F, 1e-5F));

  const quarn_kernel::SimdVec4 c = quarn_kernel::f32x4(3.0F, 0.0F, 0.0F, 4.0F);
  const quarn_kernel::SimdVec4 n = quarn_kernel::simdNormalize3(c);
  // All four lanes must count in the length: dividing by 5 gives 0.36 + 0.64 = 1, whereas dividing
  // by 3, the length of the first three lanes, would give about 2.78.
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::simdDot4(n, n), 1.0F, 1e-5F));
  return ok;
}

Status cordicInverseSqrt() {
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::cordicInvSqrt(4.0), 0.5, 1e-10));
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::cordicInvSqrt(1.0), 1.0, 1e-10));
  QUARN_TRY(expectApproxEqAbs(quarn_kernel::cordicInvSqrt(9.0), 0.3333333333333333, 1e-10));
  return ok;
}

// Tests the two mappings only as a pair, so both calls need the same r. The result may differ from
// s by 0.01, which is 1e-5 of its value.
Status distanceRoundTrip() {
  const double s = 1000.0;
  const double r = 5838400.0;  // R_ETERIA_KM in metres
  const double w = quarn_kernel::wFromDistance(s, r);
  const double s_back = quarn_kernel::sFromW(w, r);
  QUARN_TRY(expectApproxEqAbs(s, s_back, 0.01));
  return ok;
}

}  // namespace quarn_selfcheck::checks
