// Transforms a point cloud with the batch operations: one rigid motion applied
// to every point in place, the points dehomogenised, and each point's angular
// move measured. The batch results are the scalar operations' bits, on
// whichever vector unit the processor has, which the end of main shows.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <quarn/kernel.hpp>
#include <vector>

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;

// A reproducible cloud: points on a spiral around the z axis, with weights
// other than 1 so that dehomogenising has work to do.
std::vector<HomVec4> makeCloud(std::size_t n) {
  std::vector<HomVec4> cloud(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(n);
    const double w = 1.0 + 0.5 * t;
    cloud[i] = HomVec4{w * std::cos(40.0 * t), w * std::sin(40.0 * t), w * (10.0 * t - 5.0), w};
  }
  return cloud;
}

// Same bit pattern: unlike ==, tells -0.0 from +0.0, and a NaN equals itself.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(HomVec4 a, HomVec4 b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z) && sameBits(a.w, b.w);
}

bool sameBits(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return sameBits(a[0], b[0]) && sameBits(a[1], b[1]) && sameBits(a[2], b[2]);
}

}  // namespace

int main() {
  constexpr std::size_t n = 100'000;
  const std::vector<HomVec4> original = makeCloud(n);

  // Turn by 30 degrees about z, then move by (1, 2, 3): the translation acts
  // last, so it is the left factor.
  const PGL4 motion = PGL4::mul(quarn_kernel::pglTranslate(1.0, 2.0, 3.0),
                                quarn_kernel::pglRotateZ(30.0 * 3.141592653589793 / 180.0));

  // The caller owns every buffer; the batch operations allocate nothing.
  std::vector<HomVec4> moved = original;
  quarn_kernel::apply(motion, moved, moved);  // in place: output span == input span

  std::vector<std::array<double, 3>> xyz(n);
  quarn_kernel::cartesian3(moved, xyz);

  std::vector<double> angle(n);
  quarn_kernel::fsDistance(original, moved, angle);

  double largest = 0.0;
  for (const double a : angle) {
    largest = std::fmax(largest, a);
  }
  std::printf("%zu points moved; the first is now (%.6f, %.6f, %.6f)\n", n, xyz[0][0], xyz[0][1],
              xyz[0][2]);
  std::printf("largest Fubini-Study move: %.6f rad\n", largest);

  // Element by element, the batch results are the scalar operations' bits.
  for (std::size_t i = 0; i < n; ++i) {
    const HomVec4 p = motion.apply(original[i]);
    const std::array<double, 3> c = p.cartesian3();
    const double d = quarn_kernel::fsDistance(original[i], p);
    if (!sameBits(p, moved[i]) || !sameBits(c, xyz[i]) || !sameBits(d, angle[i])) {
      std::printf("point %zu differs from the scalar operations\n", i);
      return 1;
    }
  }
  std::printf("batch and scalar results agree bit for bit\n");
  // Output that could not be written (a full disk) is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("point_cloud: cannot write the output\n", stderr);
    return 1;
  }
  return 0;
}
