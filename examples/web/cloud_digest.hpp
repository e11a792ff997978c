// One point cloud, turned about the z axis in equal steps, and a digest of
// the bit patterns of every turned point. The native program and the web page
// run this same code, so two equal digests mean that both platforms computed
// the same bits.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarn_web_example {

inline constexpr std::size_t cloud_points = 4096;
inline constexpr int rotation_steps = 64;

// The cloud (cloud_points points from a fixed-seed generator: finite points
// in a 200 m box, some with weights other than 1, and some directions, w = 0)
// turned by pglRotateZ(k * 2π / rotation_steps) for k = 1 .. rotation_steps,
// each time with the batch apply, and digested with 64-bit FNV-1a over the
// eight bytes of each coordinate, least significant byte first.
[[nodiscard]] std::uint64_t rotatedCloudDigest();

}  // namespace quarn_web_example
