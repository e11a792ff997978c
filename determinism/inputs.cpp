#include "inputs.hpp"

#include <limits>
#include <quarn/kernel/bit_cast.hpp>

namespace quarn_determinism {
namespace {

using quarn_kernel::detail::bitCast;

// The neighbours of v one unit in the last place away, built on the bit
// pattern so that no floating-point operation is involved.
void addWithNeighbours(std::vector<double>& out, double v) {
  const auto bits = bitCast<std::uint64_t>(v);
  out.push_back(bitCast<double>(bits - 1));
  out.push_back(v);
  out.push_back(bitCast<double>(bits + 1));
}

}  // namespace

const std::vector<double>& specialValues() {
  static const std::vector<double> values = [] {
    using limits = std::numeric_limits<double>;
    std::vector<double> v{
        0.0,
        -0.0,
        limits::infinity(),
        -limits::infinity(),
        limits::quiet_NaN(),
        -limits::quiet_NaN(),
        bitCast<double>(std::uint64_t{0x7ff0000000000001}),  // signalling NaN
        limits::denorm_min(),
        -limits::denorm_min(),
        bitCast<double>(std::uint64_t{0x000fffffffffffff}),  // largest subnormal
        bitCast<double>(std::uint64_t{0x0000000100000000}),
        limits::min(),
        -limits::min(),
        limits::max(),
        -limits::max(),
        1e300,
        -1e300,
        1e-300,
        3.0,
        4.0,
        9.0,
        2.0,
        -2.0,
        0.5,
        10.0,
        1000.0,
        1000000.0,
        5838400.0,
        11676800.0,
        18341874.54871865,
        36683749.0974373,
        3.141592653589793,
        1.5707963267948966,
        0.7853981633974483,
        -1e-8,
        1e-16,
        -1e-16,
        1e-7,
        1e-18,
        80.0,
        87.0,
        90.0,
        -1000.0,
        0.6,
        0.8,
    };
    // Thresholds: the norm and divisor floor, the weight floor, the inverse's
    // residual bound, the unit bounds of the clamps, the equatorial band, the
    // density's angle and a few tolerances.
    for (const double t : {1e-15, -1e-15, 1e-6, -1e-6, 1e-12, 1.0, -1.0, 0.01, -0.01, 85.0, 1e-8,
                           1e-10, 0.25, 0.75}) {
      addWithNeighbours(v, t);
    }
    return v;
  }();
  return values;
}

std::vector<double> drawnValues(std::size_t count) {
  SplitMix64 rng{0x5eed0f0a7dULL};
  std::vector<double> out;
  out.reserve(2 * count);
  for (std::size_t i = 0; i < count; ++i) {
    // Sign, an exponent in [2^-10, 2^10) and a full mantissa: ordinary values.
    const std::uint64_t r = rng.next();
    const std::uint64_t sign = (r >> 63U) << 63U;
    const std::uint64_t exponent = 1023U - 10U + ((r >> 52U) % 20U);
    const std::uint64_t mantissa = r & 0x000fffffffffffffULL;
    out.push_back(bitCast<double>(sign | (exponent << 52U) | mantissa));
  }
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(bitCast<double>(rng.next()));
  }
  return out;
}

}  // namespace quarn_determinism
