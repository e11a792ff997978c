/*
 * Builds a repeatable point cloud, rotates it step by step and folds the bits of every result into
 * one 64-bit number. The cloud is generated once; each step overwrites the same output buffer,
 * which is hashed before the next step. The digest depends on the order of draws, points and
 * coordinates.
 */
#include "cloud_digest.hpp"

#include <numbers>
#include <quarn/kernel.hpp>
#include <quarn/kernel/bit_cast.hpp>
#include <vector>

namespace quarn_web_example {
namespace {

using quarn_kernel::HomVec4;

// splitmix64: integer arithmetic only, so the cloud is the same everywhere.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) noexcept : state_{seed} {}
  std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // A double in [0, 1) with 53 random bits; the conversion is exact.
  double unit() noexcept { return static_cast<double>(next() >> 11U) * 0x1p-53; }

 private:
  std::uint64_t state_;
};

std::vector<HomVec4> makeCloud() {
  SplitMix64 rng{0x0c10d5eedULL};
  std::vector<HomVec4> cloud;
  cloud.reserve(cloud_points);
  for (std::size_t i = 0; i < cloud_points; ++i) {
    // Separate statements fix the order of the draws, which function arguments would leave
    // unspecified. Each result lies in [-100, 100).
    const double x = rng.unit() * 200.0 - 100.0;
    const double y = rng.unit() * 200.0 - 100.0;
    const double z = rng.unit() * 200.0 - 100.0;
    // Mostly affine points (w = 1), some with another weight, some directions.
    double w = 1.0;
    if (i % 16 == 7) {
      w = 0.0;
    } else if (i % 16 == 11) {
      // Only this branch takes a fourth draw, so changing its condition shifts every later point.
      // The weight lies in [0.5, 2).
      w = 0.5 + rng.unit() * 1.5;
    }
    cloud.push_back(HomVec4::init(x, y, z, w));
  }
  return cloud;
}

class Fnv1a64 {
 public:
  void add(double v) noexcept {
    const auto bits = quarn_kernel::detail::bitCast<std::uint64_t>(v);
    for (unsigned byte = 0; byte < 8; ++byte) {
      // Shifting the value, not reading its memory, keeps the byte order independent of
      // endianness.
      hash_ ^= (bits >> (8U * byte)) & 0xffU;
      hash_ *= 0x100000001b3ULL;
    }
  }
  [[nodiscard]] std::uint64_t value() const noexcept { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint64_t rotatedCloudDigest() {
  const std::vector<HomVec4> cloud = makeCloud();
  std::vector<HomVec4> turned(cloud.size());
  const double step = 2.0 * std::numbers::pi / rotation_steps;
  Fnv1a64 digest;
  for (int k = 1; k <= rotation_steps; ++k) {
    // Each turn starts from the original cloud, so rounding errors don't accumulate across steps.
    quarn_kernel::apply(quarn_kernel::pglRotateZ(k * step), cloud, turned);
    for (const HomVec4 p : turned) {
      digest.add(p.x);
      digest.add(p.y);
      digest.add(p.z);
      digest.add(p.w);
    }
  }
  return digest.value();
}

}  // namespace quarn_web_example
