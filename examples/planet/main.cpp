// The planet model: the preset planet etheria, the coordinate W of a surface
// distance and back, the trajectory class of each distance, and the field
// functions.
#include <cstdio>
#include <quarn/kernel.hpp>
#include <quarn/scale.hpp>

namespace {

const char* className(quarn_scale::PlanetScale::TrajectoryClass c) {
  switch (c) {
    case quarn_scale::PlanetScale::TrajectoryClass::normal:
      return "normal";
    case quarn_scale::PlanetScale::TrajectoryClass::equatorial:
      return "equatorial";
    case quarn_scale::PlanetScale::TrajectoryClass::antipodal:
      return "antipodal";
  }
  return "?";
}

}  // namespace

int main() {
  // Built entirely at compile time.
  constexpr quarn_scale::PlanetScale planet = quarn_scale::PlanetScale::etheria();
  std::printf("etheria: radius %.1f m, equator at %.3f m, antipode at %.3f m\n", planet.radius,
              planet.half_circumference, planet.circumference);

  // Distances along the surface from the pole, in metres.
  const double distances[] = {0.0,
                              1.0e6,
                              planet.half_circumference - 50'000.0,
                              planet.half_circumference,
                              3.0e7,
                              planet.circumference};
  std::printf("%16s  %20s  %-10s  %16s\n", "s [m]", "W", "class", "back to s [m]");
  for (const double s : distances) {
    const double w = planet.wFromDistance(s);
    std::printf("%16.3f  %20.17f  %-10s  %16.3f\n", s, w, className(planet.trajectoryClass(s)),
                planet.distanceFromW(w));
  }

  // The kernel offers the same mapping for any radius, with the same bits.
  const double r = quarn_kernel::R_ETERIA_KM * 1000.0;
  const bool same = quarn_kernel::wFromDistance(1.0e6, r) == planet.wFromDistance(1.0e6);
  std::printf("kernel and planet agree: %s\n", same ? "yes" : "no");

  // The field functions: density beyond 85 degrees, the angle of a point from
  // the W axis towards the Z axis (degrees), and a guarded quotient.
  std::printf("nullFluidDensity(87 deg) = %.17g\n", quarn_scale::nullFluidDensity(87.0));
  std::printf("orderChaosAngle((0, 0, 1, 1)) = %.17g deg\n",
              quarn_scale::orderChaosAngle(quarn_kernel::HomVec4{0.0, 0.0, 1.0, 1.0}));
  std::printf("operationalTime(2, 3, 4) = %g, with d_sigma = 0: %g\n",
              quarn_scale::operationalTime(2.0, 3.0, 4.0),
              quarn_scale::operationalTime(2.0, 3.0, 0.0));
  // Output that could not be written (a full disk) is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("planet: cannot write the output\n", stderr);
    return 1;
  }
  return same ? 0 : 1;
}
