// The fixed input table of the determinism digest: hand-picked special values
// and thresholds, followed by values drawn from a fixed-seed generator that
// uses integer arithmetic only, so the table is the same for every build.
#pragma once

#include <cstdint>
#include <vector>

namespace quarn_determinism {

// Special values and values around every threshold of the kernel and the
// model, as doubles.
const std::vector<double>& specialValues();

// `count` values of ordinary magnitude (about 1e-3 to 1e3, both signs), then
// `count` arbitrary bit patterns (NaN payloads, subnormals and infinities
// included), drawn from a splitmix64 stream with a fixed seed.
std::vector<double> drawnValues(std::size_t count);

// The generator itself, for drawing indices and float patterns.
class SplitMix64 {
 public:
  explicit constexpr SplitMix64(std::uint64_t seed) noexcept : state_{seed} {}
  constexpr std::uint64_t next() noexcept {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }

 private:
  std::uint64_t state_;
};

}  // namespace quarn_determinism
