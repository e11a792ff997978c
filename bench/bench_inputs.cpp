/*
 * Builds reproducible benchmark inputs from seeded random streams. The accessors each keep a
 * 64-entry pool in a function-local static, built on the first call and shared read-only
 * afterwards, while the makers and fillCloud produce data of any requested size. Each maker starts
 * its own stream, so no pool depends on the order in which the others are built.
 */
#include "bench_inputs.hpp"

#include <array>
#include <cmath>

namespace quarn_bench {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::SimdVec4;

std::vector<HomVec4> makePoints(std::size_t n) {
  std::vector<HomVec4> out;
  fillCloud(out, n, 1);
  return out;
}

const std::vector<HomVec4>& points() {
  static const std::vector<HomVec4> pool = makePoints(pool_size);
  return pool;
}

std::vector<PGL4> makeMatrices(std::size_t n) {
  Random rng{2};
  std::vector<PGL4> out;
  for (std::size_t k = 0; k < n; ++k) {
    std::array<double, 16> d{};
    for (double& e : d) {
      e = rng.uniform(-0.25, 0.25);
    }
    // Steps of five visit the diagonal of a 4x4 matrix: 0, 5, 10 and 15.
    for (std::size_t i = 0; i < 16; i += 5) {
      d[i] += 1.0;
    }
    out.push_back(PGL4::init(d));
  }
  return out;
}

const std::vector<PGL4>& matrices() {
  static const std::vector<PGL4> pool = makeMatrices(pool_size);
  return pool;
}

std::vector<double> makePositives(std::size_t n) {
  Random rng{3};
  std::vector<double> out;
  for (std::size_t k = 0; k < n; ++k) {
    // The exponent runs from -32 to 31 and the mantissa over [1, 2), so the values lie between
    // 2^-32 and 2^32.
    out.push_back(std::ldexp(rng.uniform(1.0, 2.0), static_cast<int>(rng.next() % 64) - 32));
  }
  return out;
}

const std::vector<double>& positives() {
  static const std::vector<double> pool = makePositives(pool_size);
  return pool;
}

std::vector<SimdVec4> makeLanes(std::size_t n) {
  Random rng{4};
  std::vector<SimdVec4> out;
  for (std::size_t k = 0; k < n; ++k) {
    std::array<float, 4> l{};
    for (float& e : l) {
      e = static_cast<float>(rng.uniform(-10.0, 10.0));
    }
    out.push_back(quarn_kernel::f32x4(l[0], l[1], l[2], l[3]));
  }
  return out;
}

const std::vector<SimdVec4>& lanes() {
  static const std::vector<SimdVec4> pool = makeLanes(pool_size);
  return pool;
}

void fillCloud(std::vector<HomVec4>& out, std::size_t n, std::uint64_t seed) {
  Random rng{seed};
  out.resize(n);
  for (HomVec4& p : out) {
    // Drawn in separate statements because C++ leaves the order of evaluating call arguments open;
    // this fixes which draw becomes x, y, z and w.
    const double x = rng.uniform(-10.0, 10.0);
    const double y = rng.uniform(-10.0, 10.0);
    const double z = rng.uniform(-10.0, 10.0);
    p = HomVec4::init(x, y, z, rng.uniform(0.5, 2.0));
  }
}

}  // namespace quarn_bench
