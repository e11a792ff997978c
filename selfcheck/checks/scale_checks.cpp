// Named checks of the planet-scale model: the planet record and the field
// functions.
#include "checks.hpp"
#include "frame/expect.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/scale/field_functions.hpp"
#include "quarn/scale/planet_scale.hpp"

namespace quarn_selfcheck::checks {

using quarn_scale::PlanetScale;

Status etheriaRadius() {
  const PlanetScale ps = PlanetScale::etheria();
  // QUARN_TRY returns from the check at the first failed expectation and adds this line to the
  // failure trace, so `ok` is reached only when nothing failed.
  QUARN_TRY(expectApproxEqAbs(ps.radius, 5838400.0, 0.001));
  return ok;
}

Status wAtPole() {
  const PlanetScale ps = PlanetScale::etheria();
  QUARN_TRY(expectApproxEqAbs(ps.wFromDistance(0.0), 1.0, 1e-10));
  return ok;
}

Status wAtEquator() {
  const PlanetScale ps = PlanetScale::etheria();
  // With the checks on either side this pins w at 1, 0 and -1 for distances 0, half_circumference
  // and circumference. Those values fit cos(distance / (2 * radius)), so w reaches -1 after a full
  // circumference, not after half of one.
  QUARN_TRY(expectApproxEqAbs(ps.wFromDistance(ps.half_circumference), 0.0, 1e-6));
  return ok;
}

Status wAtAntipode() {
  const PlanetScale ps = PlanetScale::etheria();
  QUARN_TRY(expectApproxEqAbs(ps.wFromDistance(ps.circumference), -1.0, 1e-6));
  return ok;
}

Status trajectoryClassNormal() {
  const PlanetScale ps = PlanetScale::etheria();
  QUARN_TRY(expect(ps.trajectoryClass(0.0) == PlanetScale::TrajectoryClass::normal));
  return ok;
}

Status trajectoryClassAntipodal() {
  const PlanetScale ps = PlanetScale::etheria();
  // The factor 1.1 puts the distance clearly past the point where w is 0, so rounding cannot
  // decide the class.
  QUARN_TRY(expect(ps.trajectoryClass(ps.half_circumference * 1.1) ==
                   PlanetScale::TrajectoryClass::antipodal));
  return ok;
}

Status distanceFromWRoundtrip() {
  const PlanetScale ps = PlanetScale::etheria();
  const double w = ps.wFromDistance(1000000.0);
  const double s2 = ps.distanceFromW(w);
  // The tolerance is in units of distance: 1.0 in 1000000, or one part in a million, is allowed
  // for going to w and back.
  QUARN_TRY(expectApproxEqAbs(1000000.0, s2, 1.0));
  return ok;
}

Status transitAngleIsTiny() {
  const PlanetScale ps = PlanetScale::etheria();
  QUARN_TRY(expect(ps.transitAngle() < 1e-8));
  return ok;
}

Status planetCircumference() {
  const PlanetScale ps = PlanetScale::etheria();
  // 2 * pi * 5838400 is about 36683749.097, so this ties the circumference to the radius checked
  // above.
  QUARN_TRY(expectApproxEqAbs(ps.circumference, 36683749.0974373, 1.0));
  return ok;
}

Status nullFluidDensityBelowThreshold() {
  // 80 must give zero and the next check wants a positive value at 87, so the density has to start
  // somewhere between them.
  QUARN_TRY(expectApproxEqAbs(quarn_scale::nullFluidDensity(80.0), 0.0, 1e-10));
  return ok;
}

Status nullFluidDensityAboveThreshold() {
  QUARN_TRY(expect(quarn_scale::nullFluidDensity(87.0) > 0.0));
  return ok;
}

Status nullFluidDensityAt90() {
  const double d = quarn_scale::nullFluidDensity(90.0);
  QUARN_TRY(expect(d > 0.0));
  // Together the two bounds keep the density strictly between 0 and 0.01; a NaN fails the first.
  QUARN_TRY(expect(d < 0.01));
  return ok;
}

Status orderChaosAngleAtWAxis() {
  const double angle =
      quarn_scale::orderChaosAngle(quarn_kernel::HomVec4::init(0.0, 0.0, 0.0, 1.0));
  QUARN_TRY(expectApproxEqAbs(angle, 0.0, 1.0));
  return ok;
}

Status orderChaosAngleAtZAxis() {
  const double angle =
      quarn_scale::orderChaosAngle(quarn_kernel::HomVec4::init(0.0, 0.0, 1.0, 0.0));
  // The angle is in degrees: the w axis gives 0 and the z axis 90, each within one degree.
  QUARN_TRY(expectApproxEqAbs(angle, 90.0, 1.0));
  return ok;
}

Status operationalTimeBasic() {
  const double t = quarn_scale::operationalTime(1.0, 10.0, 2.0);
  // The expected value equals 1.0 * 10.0 / 2.0.
  QUARN_TRY(expectApproxEqAbs(t, 5.0, 1e-10));
  return ok;
}

}  // namespace quarn_selfcheck::checks
