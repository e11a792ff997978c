// Inputs of the benchmarks: small pools of ordinary values that the loops
// cycle through, so that no result is known when the program is built, and
// point clouds for the batch operations. Every pool comes from a fixed seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <quarn/kernel.hpp>
#include <vector>

namespace quarn_bench {

// Entries in each pool: a power of two, so the index wraps with a mask, and
// few enough that a pool stays in the L1 cache.
inline constexpr std::size_t pool_size = 64;
inline constexpr std::size_t pool_mask = pool_size - 1;

// A splitmix64 stream: cheap enough to fill half a gigabyte of points.
class Random {
 public:
  explicit constexpr Random(std::uint64_t seed) noexcept : state_{seed} {}
  constexpr std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // Uniform in [lo, hi).
  double uniform(double lo, double hi) noexcept {
    return lo + (hi - lo) * static_cast<double>(next() >> 11U) * 0x1p-53;
  }

 private:
  std::uint64_t state_;
};

// Points with coordinates in [-10, 10) and a weight in [0.5, 2): no
// degenerate norms and no points at infinity. The pool_size entries from
// points() are the first of makePoints(n) for any larger n; likewise below.
const std::vector<quarn_kernel::HomVec4>& points();
std::vector<quarn_kernel::HomVec4> makePoints(std::size_t n);

// Well-conditioned projective transforms: the identity plus entries in
// [-0.25, 0.25), so the inverse converges in a typical number of steps.
const std::vector<quarn_kernel::PGL4>& matrices();
std::vector<quarn_kernel::PGL4> makeMatrices(std::size_t n);

// Positive doubles spread over many binades, for the inverse square root.
const std::vector<double>& positives();
std::vector<double> makePositives(std::size_t n);

// Single-precision 4-vectors with lanes in [-10, 10).
const std::vector<quarn_kernel::SimdVec4>& lanes();
std::vector<quarn_kernel::SimdVec4> makeLanes(std::size_t n);

// `n` points like those of points(), written into `out` (resized to n).
void fillCloud(std::vector<quarn_kernel::HomVec4>& out, std::size_t n, std::uint64_t seed);

}  // namespace quarn_bench
