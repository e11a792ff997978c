// Bit-for-bit comparisons for the tests: results whose bits are fixed are
// compared as bit patterns, so -0.0 differs from +0.0 and NaNs are told apart.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <quarn/kernel/hom_vec4.hpp>
#include <quarn/kernel/pgl4.hpp>

namespace quarn_test {

inline std::uint64_t bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}

inline void expectBitwise(quarn_kernel::HomVec4 expected, quarn_kernel::HomVec4 actual) {
  EXPECT_EQ(bits(expected.x), bits(actual.x)) << "x: " << expected.x << " vs " << actual.x;
  EXPECT_EQ(bits(expected.y), bits(actual.y)) << "y: " << expected.y << " vs " << actual.y;
  EXPECT_EQ(bits(expected.z), bits(actual.z)) << "z: " << expected.z << " vs " << actual.z;
  EXPECT_EQ(bits(expected.w), bits(actual.w)) << "w: " << expected.w << " vs " << actual.w;
}

inline void expectBitwise(const quarn_kernel::PGL4& expected, const quarn_kernel::PGL4& actual) {
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(bits(expected.data[i]), bits(actual.data[i]))
        << "data[" << i << "]: " << expected.data[i] << " vs " << actual.data[i];
  }
}

inline bool bitwiseEqual(const quarn_kernel::PGL4& a, const quarn_kernel::PGL4& b) {
  for (std::size_t i = 0; i < 16; ++i) {
    if (bits(a.data[i]) != bits(b.data[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace quarn_test
