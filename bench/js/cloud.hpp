// The clouds of the JavaScript benchmark, built exactly as batch_bench.mjs
// builds them: an xorshift32 stream of integers, each turned into a double
// by operations that round the same way in C++ and in JavaScript.
#pragma once

#include <cstddef>
#include <cstdint>
#include <quarn/kernel.hpp>
#include <vector>

namespace quarn_js_bench {

class XorShift32 {
 public:
  explicit XorShift32(std::uint32_t seed) noexcept : state_{seed} {}
  // A double in [-100, 100): (s / 2^32) * 200 - 100.
  double coordinate() noexcept {
    state_ ^= state_ << 13U;
    state_ ^= state_ >> 17U;
    state_ ^= state_ << 5U;
    return (static_cast<double>(state_) / 4294967296.0) * 200.0 - 100.0;
  }

 private:
  std::uint32_t state_;
};

// Ordinary points (w = 1) with a direction (w = 0) every 16th, from `seed`.
inline std::vector<quarn_kernel::HomVec4> cloud(std::size_t n, std::uint32_t seed) {
  XorShift32 rng{seed};
  std::vector<quarn_kernel::HomVec4> points(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = rng.coordinate();
    const double y = rng.coordinate();
    const double z = rng.coordinate();
    points[i] = {x, y, z, i % 16 == 7 ? 0.0 : 1.0};
  }
  return points;
}

}  // namespace quarn_js_bench
