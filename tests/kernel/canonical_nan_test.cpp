// Every NaN result of the kernel and of the planet model is the canonical
// quiet NaN 0x7ff8000000000000, whatever NaN the arithmetic formed: negative
// default NaNs of invalid operations, payloads passed on from the arguments,
// signalling NaNs made quiet. Values that an operation only moves keep their
// bits.
#include "quarn/kernel/canonical_nan.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "quarn/kernel.hpp"
#include "quarn/scale.hpp"
#include "support/same_result.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_test::strayNaN;
using Limits = std::numeric_limits<double>;

constexpr std::uint64_t canonical = 0x7ff8000000000000;

double fromBits(std::uint64_t bits) {
  return std::bit_cast<double>(bits);
}

// NaNs of both signs, quiet and signalling, with and without payloads, and
// the values that make NaNs from numbers: infinities (inf - inf, inf * 0,
// inf / inf), zeros (0 / 0), and the largest doubles (whose products
// overflow to infinity first).
const std::vector<double>& nanMakers() {
  static const std::vector<double> values{fromBits(0x7ff8000000000000),
                                          fromBits(0xfff8000000000000),
                                          fromBits(0x7ff8000000000123),
                                          fromBits(0xfff800000000abcd),
                                          fromBits(0x7ff0000000000001),
                                          fromBits(0xfff4000000000002),
                                          Limits::infinity(),
                                          -Limits::infinity(),
                                          0.0,
                                          -0.0,
                                          Limits::max(),
                                          -Limits::max(),
                                          1.0,
                                          -2.5};
  return values;
}

// Points and matrices that mix those values with ordinary ones, so that
// NaNs of different signs and payloads meet inside one sum.
std::vector<HomVec4> points() {
  const std::vector<double>& v = nanMakers();
  std::vector<HomVec4> out;
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (std::size_t j = 0; j < v.size(); ++j) {
      out.push_back(HomVec4::init(v[i], v[j], v[(i + j) % v.size()], v[(i * 3 + j) % v.size()]));
    }
  }
  return out;
}

std::vector<PGL4> matrices() {
  const std::vector<double>& v = nanMakers();
  std::vector<PGL4> out;
  for (std::size_t i = 0; i < 3 * v.size(); ++i) {
    PGL4 m = PGL4::identity();
    for (std::size_t k = 0; k < 16; ++k) {
      if ((i + k) % 3 == 0) {
        m.data[k] = v[(i * 5 + k * 7) % v.size()];
      }
    }
    out.push_back(m);
  }
  return out;
}

// Counts the NaN results it sees and names the first stray one.
class NaNCheck {
 public:
  explicit NaNCheck(std::string operation) : operation_{std::move(operation)} {}
  NaNCheck(const NaNCheck&) = delete;
  NaNCheck& operator=(const NaNCheck&) = delete;
  ~NaNCheck() {
    // A table that never made a NaN would prove nothing.
    EXPECT_GT(nans_, 0U) << operation_;
  }

  void operator()(double v) {
    nans_ += v != v ? 1U : 0U;
    EXPECT_FALSE(strayNaN(v)) << operation_ << " returned NaN bits 0x" << std::hex
                              << std::bit_cast<std::uint64_t>(v);
  }
  void operator()(float v) {
    nans_ += v != v ? 1U : 0U;
    EXPECT_TRUE(v == v || std::bit_cast<std::uint32_t>(v) == 0x7fc00000U)
        << operation_ << " returned NaN bits 0x" << std::hex << std::bit_cast<std::uint32_t>(v);
  }
  void operator()(HomVec4 p) {
    for (const double v : {p.x, p.y, p.z, p.w}) {
      (*this)(v);
    }
  }
  void operator()(const PGL4& m) {
    for (const double v : m.data) {
      (*this)(v);
    }
  }
  template <std::size_t n>
  void operator()(const std::array<double, n>& values) {
    for (const double v : values) {
      (*this)(v);
    }
  }

 private:
  std::string operation_;
  unsigned nans_ = 0;
};

TEST(CanonicalNaN, PointOperations) {
  NaNCheck dot{"dot"};
  NaNCheck norm{"norm"};
  NaNCheck normalize{"normalize"};
  NaNCheck cartesian3{"cartesian3"};
  const std::vector<HomVec4> ps = points();
  for (std::size_t i = 0; i < ps.size(); ++i) {
    dot(ps[i].dot(ps[(i * 7 + 3) % ps.size()]));
    norm(ps[i].norm());
    normalize(ps[i].normalize());
    cartesian3(ps[i].cartesian3());
  }
}

TEST(CanonicalNaN, TransformOperations) {
  NaNCheck apply{"apply"};
  NaNCheck mul{"mul"};
  NaNCheck det{"det"};
  NaNCheck normalize_det{"normalizeDet"};
  NaNCheck adjugate{"adjugate"};
  NaNCheck closed_form{"closedFormInverse"};
  NaNCheck inverse{"inverse"};
  NaNCheck report{"inverseReport"};
  NaNCheck resonance{"computeResonance"};
  NaNCheck projector{"computeProjector"};
  NaNCheck deformed{"deformedTensorProduct"};
  const std::vector<PGL4> ms = matrices();
  const std::vector<HomVec4> ps = points();
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const PGL4& m = ms[i];
    const PGL4& n = ms[(i * 5 + 1) % ms.size()];
    for (std::size_t k = i; k < ps.size(); k += ms.size()) {
      apply(m.apply(ps[k]));
    }
    mul(PGL4::mul(m, n));
    det(m.det());
    normalize_det(m.normalizeDet());
    adjugate(m.adjugate());
    closed_form(m.closedFormInverse());
    inverse(m.inverse(0.0, 3));
    const quarn_kernel::InverseReport r = m.inverseReport(1e-10, 3);
    report(r.inverse);
    EXPECT_EQ(r.residual, r.residual) << "the residual ignores NaN differences";
    resonance(quarn_kernel::computeResonance(m));
    projector(quarn_kernel::computeProjector(m, 0.0));
    deformed(quarn_kernel::deformedTensorProduct(m, n, 0.5));
  }
}

// Through each kernel of the closed-form inverse that this processor runs,
// not only the one the build chose.
TEST(CanonicalNaN, ClosedFormInverseOnEveryPath) {
  using quarn_kernel::detail::BatchPath;
  for (const BatchPath path :
       {BatchPath::portable, BatchPath::sse2, BatchPath::avx2, BatchPath::avx512}) {
    if (!quarn_kernel::detail::batchPathSupported(path)) {
      continue;
    }
    NaNCheck check{std::string{"closedFormInverse via "} +
                   quarn_kernel::detail::batchPathName(path)};
    for (const PGL4& m : matrices()) {
      check(quarn_kernel::detail::closedFormInverseVia(path, m));
    }
  }
}

// The correctly rounded functions: invalid arguments (acos(2), cos(inf),
// x^(-1/4) of a negative number) and NaN arguments of either sign, quiet or
// signalling, with or without a payload, all give the canonical NaN; the
// arguments' bits do not pass on.
TEST(CanonicalNaN, CorrectlyRoundedFunctions) {
  namespace cr = quarn_kernel::cr;
  NaNCheck cos{"cr::cos"};
  NaNCheck sin{"cr::sin"};
  NaNCheck sincos{"cr::sincos"};
  NaNCheck acos{"cr::acos"};
  NaNCheck atan2{"cr::atan2"};
  NaNCheck inv_fourth_root{"cr::invFourthRoot"};
  std::vector<double> args = nanMakers();
  args.insert(args.end(), {2.0, -1.0000000000000002, -1e-300});
  for (const double x : args) {
    cos(cr::cos(x));
    sin(cr::sin(x));
    const cr::SinCos sc = cr::sincos(x);
    sincos(sc.sin);
    sincos(sc.cos);
    acos(cr::acos(x));
    inv_fourth_root(cr::invFourthRoot(x));
    for (const double y : args) {
      atan2(cr::atan2(y, x));
    }
  }
}

TEST(CanonicalNaN, ScalarFunctionsAndThePlanetModel) {
  NaNCheck rotate{"pglRotateZ"};
  NaNCheck w_from{"wFromDistance"};
  NaNCheck s_from{"sFromW"};
  NaNCheck inv_sqrt{"cordicInvSqrt"};
  NaNCheck planet_w{"PlanetScale::wFromDistance"};
  NaNCheck planet_s{"PlanetScale::distanceFromW"};
  NaNCheck density{"nullFluidDensity"};
  NaNCheck chaos{"orderChaosAngle"};
  NaNCheck time{"operationalTime"};
  const std::vector<double>& v = nanMakers();
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double x = v[i];
    const double y = v[(i * 5 + 2) % v.size()];
    rotate(quarn_kernel::pglRotateZ(x));
    w_from(quarn_kernel::wFromDistance(x, y));
    s_from(quarn_kernel::sFromW(x, y));
    inv_sqrt(quarn_kernel::cordicInvSqrt(x));
    quarn_scale::PlanetScale planet = quarn_scale::PlanetScale::etheria();
    planet.two_r = y;
    planet_w(planet.wFromDistance(x));
    planet_s(planet.distanceFromW(x));
    density(quarn_scale::nullFluidDensity(x));
    time(quarn_scale::operationalTime(x, y, 1.0));
  }
  for (const HomVec4 p : points()) {
    chaos(quarn_scale::orderChaosAngle(p));
  }
}

TEST(CanonicalNaN, SinglePrecisionLanes) {
  NaNCheck dot{"simdDot4"};
  NaNCheck normalize{"simdNormalize3"};
  for (const HomVec4 p : points()) {
    const quarn_kernel::SimdVec4 a =
        quarn_kernel::f32x4(static_cast<float>(p.x), static_cast<float>(p.y),
                            static_cast<float>(p.z), static_cast<float>(p.w));
    dot(quarn_kernel::simdDot4(a, a));
    const quarn_kernel::SimdVec4 n = quarn_kernel::simdNormalize3(a);
    for (std::size_t lane = 0; lane < 4; ++lane) {
      normalize(static_cast<float>(n[lane]));
    }
  }
}

// Moving a value is no arithmetic: a NaN argument that an operation only
// passes through keeps its sign and payload.
TEST(CanonicalNaN, MovedValuesKeepTheirBits) {
  const double payload = fromBits(0xfff800000000abcd);
  const double signalling = fromBits(0x7ff0000000000001);
  const PGL4 m = quarn_kernel::pglTranslate(payload, signalling, 1.0);
  EXPECT_EQ(0xfff800000000abcdU, std::bit_cast<std::uint64_t>(m.get(0, 3)));
  EXPECT_EQ(0x7ff0000000000001U, std::bit_cast<std::uint64_t>(m.transpose().get(3, 1)));
  const HomVec4 p = HomVec4::fromCartesian({payload, signalling, 0.0});
  EXPECT_EQ(0xfff800000000abcdU, std::bit_cast<std::uint64_t>(p.x));
  // Dividing by w = 1 is arithmetic, though.
  EXPECT_EQ(canonical, std::bit_cast<std::uint64_t>(p.cartesian3()[0]));
  EXPECT_EQ(canonical, std::bit_cast<std::uint64_t>(p.cartesian3()[1]));
}

#if !defined(__clang__)
// Constant evaluation gives the canonical NaN too (g++ evaluates arithmetic
// that makes a NaN in constant expressions; clang++ refuses it).
constexpr double negative_nan = -Limits::quiet_NaN();
static_assert(std::bit_cast<std::uint64_t>(
                  PGL4::identity().apply(HomVec4::init(negative_nan, 1, 2, 3)).x) == canonical);
static_assert(std::bit_cast<std::uint64_t>(HomVec4::init(negative_nan, 1, 2, 3)
                                               .dot(HomVec4::init(1, 1, 1, 1))) == canonical);
static_assert(std::bit_cast<std::uint64_t>(
                  quarn_kernel::pglTranslate(negative_nan, 0, 0).adjugate().data[12]) == canonical);
#endif

// ---- The helpers themselves -----------------------------------------------------

#if QUARN_KERNEL_VECTORS
template <typename Scalar>
Scalar canonicalOf() {
  if constexpr (sizeof(Scalar) == sizeof(double)) {
    return fromBits(canonical);
  } else {
    return std::bit_cast<float>(0x7fc00000U);
  }
}

// A NaN in each lane of each vector, for vectors of two, four and eight
// doubles and of four floats: the x86 tests (two and, with AVX, four doubles
// or four floats) and the portable one must each find it, and the
// replacement must touch that lane only.
template <typename Lanes, std::size_t n, typename Scalar>
void expectEveryLaneFound(Scalar nan, Scalar value) {
  constexpr std::size_t lanes = sizeof(Lanes) / sizeof(Scalar);
  for (std::size_t vector = 0; vector < n; ++vector) {
    for (std::size_t lane = 0; lane < lanes; ++lane) {
      Lanes v[n];
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t l = 0; l < lanes; ++l) {
          v[i][l] = value;
        }
      }
      EXPECT_FALSE(quarn_kernel::detail::anyNaN(v));
      v[vector][lane] = nan;
      EXPECT_TRUE(quarn_kernel::detail::anyNaN(v)) << "vector " << vector << ", lane " << lane;
      quarn_kernel::detail::canonicalizeLanes(v);
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t l = 0; l < lanes; ++l) {
          const Scalar got = v[i][l];
          const Scalar expected = i == vector && l == lane ? canonicalOf<Scalar>() : value;
          EXPECT_TRUE(quarn_test::sameBits(expected, got)) << "vector " << i << ", lane " << l;
        }
      }
    }
  }
}

TEST(CanonicalNaNHelpers, FindAndReplaceANaNInEveryLane) {
  using quarn_kernel::detail::F64x2;
  using quarn_kernel::detail::F64x4;
  using quarn_kernel::detail::F64x8;
  typedef float F32x4 __attribute__((vector_size(16)));
  const double nan = fromBits(0xfff800000000abcd);
  expectEveryLaneFound<F64x2, 1>(nan, -0.0);
  expectEveryLaneFound<F64x2, 2>(nan, 1.5);
  expectEveryLaneFound<F64x2, 3>(nan, 1.5);
  expectEveryLaneFound<F64x2, 8>(nan, -Limits::infinity());
  expectEveryLaneFound<F64x4, 1>(nan, 2.0);
  expectEveryLaneFound<F64x4, 4>(nan, 2.0);
  expectEveryLaneFound<F64x8, 2>(nan, 2.0);
  expectEveryLaneFound<F32x4, 1>(std::bit_cast<float>(0xffc00123U), 3.0F);
  expectEveryLaneFound<F32x4, 3>(std::bit_cast<float>(0xffc00123U), 3.0F);
}
#endif

template <std::size_t n>
void expectEveryValueFound() {
  for (std::size_t at = 0; at < n; ++at) {
    std::array<double, n> values{};
    values.fill(-0.0);
    values[at] = fromBits(0xfff0000000000005);
    quarn_kernel::detail::canonicalizeNaNs(values);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(i == at ? canonical : 0x8000000000000000U, std::bit_cast<std::uint64_t>(values[i]))
          << "NaN at " << at << " of " << n << ", value " << i;
    }
  }
}

TEST(CanonicalNaNHelpers, FindAndReplaceANaNAmongStoredValues) {
  expectEveryValueFound<1>();
  expectEveryValueFound<2>();
  expectEveryValueFound<3>();
  expectEveryValueFound<4>();
  expectEveryValueFound<5>();
  expectEveryValueFound<16>();
}

}  // namespace
