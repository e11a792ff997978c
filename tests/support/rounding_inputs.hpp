// Matrices and points for the rounding-direction tests: zeros of both signs,
// small integers, values whose products and sums round, and special values,
// the same every run.
#pragma once

#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"

namespace quarn_test {

// A small fast generator (SplitMix64), enough for test inputs.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_{seed} {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // Zeros of both signs half the time (where the direction decides the sign
  // of an exact zero sum, and sparse matrices keep many sums exactly zero),
  // small integers (exact cancellations), values whose products and sums
  // round, and now and then a special value.
  double value() {
    const std::uint64_t r = next();
    switch (r % 16) {
      case 0:
      case 1:
      case 2:
      case 3:
        return 0.0;
      case 4:
      case 5:
      case 6:
      case 7:
        return -0.0;
      case 8:
      case 9:
      case 10:
        return static_cast<double>(static_cast<int>((r >> 8U) % 5) - 2);
      case 11: {
        using Limits = std::numeric_limits<double>;
        constexpr double special[] = {
            Limits::infinity(),  -Limits::infinity(), Limits::quiet_NaN(), 1e300, -1e-300,
            Limits::denorm_min()};
        return special[(r >> 8U) % std::size(special)];
      }
      default:
        return (static_cast<double>(next() >> 11U) * 0x1p-53 - 0.5) * 7.0;
    }
  }

 private:
  std::uint64_t state_;
};

struct Inputs {
  std::vector<quarn_kernel::PGL4> matrices;
  std::vector<quarn_kernel::HomVec4> points;
};

inline Inputs roundingInputs() {
  SplitMix64 rng{2024};
  Inputs in;
  for (int i = 0; i < 2000; ++i) {
    quarn_kernel::PGL4 m{};
    for (double& e : m.data) {
      e = rng.value();
    }
    in.matrices.push_back(m);
    const double x = rng.value();
    const double y = rng.value();
    const double z = rng.value();
    in.points.push_back(quarn_kernel::HomVec4::init(x, y, z, rng.value()));
  }
  return in;
}

}  // namespace quarn_test
