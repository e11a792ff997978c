// Each kernel of the closed-form inverse this processor runs (portable, SSE2,
// AVX2, AVX-512) gives the bits of the plain code in every rounding
// direction. Needs no MPFR, so it runs on every platform; the comparison of
// the other operations with the reference transcriptions is in
// rounding_direction_test.cpp. While a direction is set, only opaque calls run
// (see there).
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "support/batch_paths.hpp"
#include "support/rounding_direction.hpp"
#include "support/rounding_inputs.hpp"
#include "support/same_result.hpp"

namespace {

using quarn_kernel::PGL4;
using quarn_test::sameBits;

TEST(RoundingDirection, EveryClosedFormInverseKernel) {
  const quarn_test::Inputs in = quarn_test::roundingInputs();
  for (const quarn_test::NamedDirection direction : quarn_test::rounding_directions) {
    SCOPED_TRACE(direction.name);
    for (const quarn_kernel::detail::BatchPath path : quarn_test::supportedBatchPaths()) {
      SCOPED_TRACE(quarn_kernel::detail::batchPathName(path));
      std::vector<PGL4> kernel(in.matrices.size());
      std::vector<PGL4> plain(in.matrices.size());
      {
        const quarn_test::RoundingDirection set{direction.direction};
        for (std::size_t i = 0; i < in.matrices.size(); ++i) {
          kernel[i] = quarn_kernel::detail::closedFormInverseVia(path, in.matrices[i]);
          plain[i] = quarn_kernel::detail::closedFormInversePlain(in.matrices[i]);
        }
      }
      for (std::size_t i = 0; i < in.matrices.size(); ++i) {
        for (std::size_t k = 0; k < 16; ++k) {
          EXPECT_TRUE(sameBits(plain[i].data[k], kernel[i].data[k]))
              << "matrix " << i << ", element " << k;
        }
      }
    }
  }
}

}  // namespace
