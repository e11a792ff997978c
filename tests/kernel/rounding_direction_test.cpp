// The vector code of the transforms and points gives the bits of the plain
// transcriptions (support/reference_kernel.hpp) in every rounding direction,
// not only to nearest: each kernel performs the same operations in the same
// order, and a rewriting that holds only when rounding to nearest (adding
// -0.0 where nothing is to be added, say) shows here. The operations that end
// in a correctly rounded function are left to that function's own tests.
//
// While a direction is set, only opaque calls run (the library's functions,
// or inline ones on inputs and outputs in memory those calls could reach): a
// compiler assumes rounding to nearest and may move arithmetic on values it
// can see across fesetround, or fold it at compile time.
#include "support/rounding_direction.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <vector>

#include "quarn/kernel/adjugate.hpp"
#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/operators.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "support/reference_kernel.hpp"
#include "support/rounding_inputs.hpp"
#include "support/same_result.hpp"

namespace {

namespace ref = quarn_reference;
using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_test::sameBits;

ref::Matrix toRef(const PGL4& m) {
  return {m.data};
}

ref::Point toRef(HomVec4 p) {
  return {p.x, p.y, p.z, p.w};
}

// What the kernel and the transcription give for one matrix and one point,
// in storage order: the products, the determinant, the cofactors, the
// inverses and the point operations, one double after another.
std::vector<double> kernelResults(const PGL4& m, const PGL4& n, HomVec4 p, HomVec4 q) {
  std::vector<double> out;
  const auto add = [&out](const auto& values) {
    for (const double v : values) {
      out.push_back(v);
    }
  };
  const HomVec4 applied = m.apply(p);
  add(std::array{applied.x, applied.y, applied.z, applied.w});
  add(PGL4::mul(m, n).data);
  out.push_back(m.det());
  add(m.adjugate().data);
  add(m.closedFormInverse().data);
  add(m.inverse(0.0, 4).data);
  add(m.inverse(1e-3, 2).data);
  const quarn_kernel::InverseReport report = m.inverseReport(0.0, 3);
  add(report.inverse.data);
  out.push_back(report.residual);
  add(quarn_kernel::computeResonance(m).data);
  add(quarn_kernel::computeProjector(m, 1e-3).data);
  add(quarn_kernel::deformedTensorProduct(m, n, 0.25).data);
  out.push_back(p.dot(q));
  out.push_back(p.norm());
  const HomVec4 unit = p.normalize();
  add(std::array{unit.x, unit.y, unit.z, unit.w});
  add(p.cartesian3());
  return out;
}

std::vector<double> referenceResults(const PGL4& m, const PGL4& n, HomVec4 p, HomVec4 q) {
  std::vector<double> out;
  const auto add = [&out](const auto& values) {
    for (const double v : values) {
      out.push_back(v);
    }
  };
  const ref::Matrix rm = toRef(m);
  const ref::Matrix rn = toRef(n);
  const ref::Point applied = ref::apply(rm, toRef(p));
  add(std::array{applied.x, applied.y, applied.z, applied.w});
  add(ref::mul(rm, rn).data);
  out.push_back(ref::det(rm));
  add(ref::adjugate(rm).data);
  add(ref::closedFormInverse(rm).data);
  add(ref::inverse(rm, 0.0, 4).data);
  add(ref::inverse(rm, 1e-3, 2).data);
  const ref::InverseReport report = ref::inverseReport(rm, 0.0, 3);
  add(report.inverse.data);
  out.push_back(report.residual);
  add(ref::resonance(rm).data);
  add(ref::projector(rm, 1e-3).data);
  add(ref::deformedTensorProduct(rm, rn, 0.25).data);
  out.push_back(ref::dot(toRef(p), toRef(q)));
  out.push_back(ref::norm(toRef(p)));
  const ref::Point unit = ref::normalize(toRef(p));
  add(std::array{unit.x, unit.y, unit.z, unit.w});
  add(ref::cartesian3(toRef(p)));
  return out;
}

TEST(RoundingDirection, VectorKernelsGiveThePlainCodesBits) {
  const quarn_test::Inputs in = quarn_test::roundingInputs();
  const std::size_t count = in.matrices.size();
  for (const quarn_test::NamedDirection direction : quarn_test::rounding_directions) {
    SCOPED_TRACE(direction.name);
    std::vector<std::vector<double>> kernel(count);
    std::vector<std::vector<double>> reference(count);
    {
      const quarn_test::RoundingDirection set{direction.direction};
      for (std::size_t i = 0; i < count; ++i) {
        const std::size_t j = (i * 7 + 1) % count;
        kernel[i] = kernelResults(in.matrices[i], in.matrices[j], in.points[i], in.points[j]);
        reference[i] = referenceResults(in.matrices[i], in.matrices[j], in.points[i], in.points[j]);
      }
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(reference[i].size(), kernel[i].size());
      for (std::size_t k = 0; k < kernel[i].size(); ++k) {
        if (!sameBits(reference[i][k], kernel[i][k]) && differing++ < 10) {
          ADD_FAILURE() << "input " << i << ", result " << k << ": " << std::hexfloat
                        << reference[i][k] << " expected, " << kernel[i][k] << " computed";
        }
      }
    }
    EXPECT_EQ(0U, differing);
  }
}

}  // namespace
