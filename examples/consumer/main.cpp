// Moves a point with a projective transform and measures it on the planet.
#include <cstdio>
#include <quarn/kernel.hpp>
#include <quarn/scale.hpp>

int main() {
  using namespace quarn_kernel;

  constexpr PGL4 move = PGL4::mul(pglTranslate(10.0, 20.0, 30.0), pglScale(2.0, 2.0, 2.0));
  const HomVec4 p = move.apply(HomVec4::fromCartesian({1.0, 2.0, 3.0}));
  const auto c = p.cartesian3();
  std::printf("moved point: (%g, %g, %g)\n", c[0], c[1], c[2]);

  const auto planet = quarn_scale::PlanetScale::etheria();
  const double w = planet.wFromDistance(1000000.0);
  std::printf("W at 1000 km: %.17g, back: %.6f m\n", w, planet.distanceFromW(w));

  // Output that could not be written (a full disk) is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("consumer: cannot write the output\n", stderr);
    return 1;
  }
  // The point (12, 24, 36) is the same projective point as p.
  return p.isSamePoint(HomVec4::init(12.0, 24.0, 36.0, 1.0), 1e-12) ? 0 : 1;
}
