#include "quarn/kernel/batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "support/batch_paths.hpp"
#include "support/death_tests.hpp"
#include "support/rounding_direction.hpp"
#include "support/same_result.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::detail::BatchPath;

using Limits = std::numeric_limits<double>;
using quarn_test::sameBits;
using quarn_test::strayNaN;

// Special values and the neighbours of every threshold the operations test:
// the norm floor 1e-15 and the weight floor W_EPS.
std::vector<double> specialValues() {
  const auto below = [](double v) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) - 1);
  };
  const auto above = [](double v) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) + 1);
  };
  return {0.0,
          -0.0,
          Limits::infinity(),
          -Limits::infinity(),
          Limits::quiet_NaN(),
          -Limits::quiet_NaN(),
          std::bit_cast<double>(std::uint64_t{0x7ff0000000000001}),  // signalling NaN
          std::bit_cast<double>(std::uint64_t{0xfff0000000000002}),  // negative, signalling
          std::bit_cast<double>(std::uint64_t{0x7ff8000000000123}),  // quiet, with a payload
          std::bit_cast<double>(std::uint64_t{0xfff800000000abcd}),
          Limits::denorm_min(),
          -Limits::denorm_min(),
          std::bit_cast<double>(std::uint64_t{0x000fffffffffffff}),  // largest subnormal
          Limits::min(),
          Limits::max(),
          -Limits::max(),
          1e300,
          1e-300,
          1e-15,
          below(1e-15),
          above(1e-15),
          1e-16,
          quarn_kernel::W_EPS,
          below(quarn_kernel::W_EPS),
          above(quarn_kernel::W_EPS),
          -quarn_kernel::W_EPS,
          1e-7,
          1.0,
          -1.0,
          0.5,
          3.0,
          -4.0};
}

// A splitmix64 stream: a fixed sequence on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_{seed} {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30U)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27U)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31U);
  }
  // Mostly ordinary values, with special values, small integers (which make
  // exact zeros of both signs in products) and raw bit patterns mixed in.
  double value(const std::vector<double>& special) {
    const std::uint64_t r = next();
    switch (r % 4) {
      case 0:
        return special[(r >> 8U) % special.size()];
      case 1:
        return static_cast<double>(static_cast<int>((r >> 8U) % 5) - 2) *
               ((r >> 20U) % 2 ? 1.0 : -1.0);
      case 2:
        return (static_cast<double>(next() >> 11U) * 0x1p-53 - 0.5) * 20.0;
      default:
        return std::bit_cast<double>(next());
    }
  }

 private:
  std::uint64_t state_;
};

// The special points: each special value in each role, then random ones.
std::vector<HomVec4> testPoints(std::size_t random_count) {
  const std::vector<double> special = specialValues();
  std::vector<HomVec4> points;
  for (const double a : special) {
    points.push_back(HomVec4::init(a, a, a, a));
    points.push_back(HomVec4::init(a, 0.0, 0.0, 1.0));
    points.push_back(HomVec4::init(0.0, -0.0, a, a));
    points.push_back(HomVec4::init(1.0, -2.0, 3.0, a));
    points.push_back(HomVec4::init(a, -1e-300, 1e-300, 0.0));
  }
  Random rng{20240611};
  for (std::size_t i = 0; i < random_count; ++i) {
    const double x = rng.value(special);
    const double y = rng.value(special);
    const double z = rng.value(special);
    points.push_back(HomVec4::init(x, y, z, rng.value(special)));
  }
  return points;
}

std::vector<PGL4> testMatrices() {
  const std::vector<double> special = specialValues();
  std::vector<PGL4> matrices{
      PGL4::identity(), PGL4::init({}), quarn_kernel::pglScale(-0.0, 3.0, -1.0),
      quarn_kernel::pglTranslate(10.0, -20.0, 30.0),
      // All negative: every product with a zero coordinate of either sign
      // that is +0.0 is -0.0, so the sums test where +0.0 starts them.
      PGL4::init({-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12, -13, -14, -15, -16}),
      PGL4::init({Limits::quiet_NaN(), 0, 0, 0, 0, Limits::infinity(), 0, 0, 0, 0, 1e-300, 0, 0, 0,
                  0, -Limits::infinity()})};
  Random rng{77};
  for (int n = 0; n < 4; ++n) {
    std::array<double, 16> d{};
    for (double& e : d) {
      e = rng.value(special);
    }
    matrices.push_back(PGL4::init(d));
  }
  return matrices;
}

// Lengths around every vector width (2, 4 and 8 lanes, 2 points per
// register), empty and single included.
constexpr std::size_t lengths[] = {0, 1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 33};

// Element i of the plain sums of PGL4::apply, written out: each row starts at
// 0.0 and adds the columns in order, and a NaN sum is the canonical NaN.
HomVec4 applyAsWritten(const PGL4& m, HomVec4 v) {
  const double c[4] = {v.x, v.y, v.z, v.w};
  double r[4] = {0.0, 0.0, 0.0, 0.0};
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      r[row] = r[row] + m.data[col * 4 + row] * c[col];
    }
    if (r[row] != r[row]) {
      r[row] = std::bit_cast<double>(std::uint64_t{0x7ff8000000000000});
    }
  }
  return HomVec4::init(r[0], r[1], r[2], r[3]);
}

// The same bits on both sides, and a NaN only as the canonical one.
void expectSame(HomVec4 expected, HomVec4 actual, const char* what, std::size_t i) {
  EXPECT_FALSE(strayNaN(expected.x) || strayNaN(expected.y) || strayNaN(expected.z) ||
               strayNaN(expected.w))
      << what << " [" << i << "]";
  EXPECT_TRUE(sameBits(expected.x, actual.x) && sameBits(expected.y, actual.y) &&
              sameBits(expected.z, actual.z) && sameBits(expected.w, actual.w))
      << what << " [" << i << "]: expected (" << expected.x << ", " << expected.y << ", "
      << expected.z << ", " << expected.w << "), got (" << actual.x << ", " << actual.y << ", "
      << actual.z << ", " << actual.w << ")";
}

class BatchPaths : public ::testing::TestWithParam<BatchPath> {};

INSTANTIATE_TEST_SUITE_P(Supported, BatchPaths,
                         ::testing::ValuesIn(quarn_test::supportedBatchPaths()),
                         [](const ::testing::TestParamInfo<BatchPath>& info) {
                           return std::string{quarn_kernel::detail::batchPathName(info.param)};
                         });

TEST_P(BatchPaths, ApplyMatchesTheScalarOperationAndTheWrittenSums) {
  const std::vector<HomVec4> points = testPoints(3000);
  for (const PGL4& m : testMatrices()) {
    std::vector<HomVec4> out(points.size());
    quarn_kernel::detail::applyVia(GetParam(), m, points, out);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const HomVec4 scalar = m.apply(points[i]);
      expectSame(applyAsWritten(m, points[i]), scalar, "scalar apply", i);
      expectSame(scalar, out[i], "batch apply", i);
    }
  }
}

TEST_P(BatchPaths, NormalizeMatchesTheScalarOperation) {
  const std::vector<HomVec4> points = testPoints(3000);
  std::vector<HomVec4> out(points.size());
  quarn_kernel::detail::normalizeVia(GetParam(), points, out);
  for (std::size_t i = 0; i < points.size(); ++i) {
    expectSame(points[i].normalize(), out[i], "normalize", i);
  }
}

TEST_P(BatchPaths, Cartesian3MatchesTheScalarOperation) {
  const std::vector<HomVec4> points = testPoints(3000);
  std::vector<std::array<double, 3>> out(points.size());
  quarn_kernel::detail::cartesian3Via(GetParam(), points, out);
  for (std::size_t i = 0; i < points.size(); ++i) {
    const std::array<double, 3> expected = points[i].cartesian3();
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_FALSE(strayNaN(expected[k])) << "cartesian3 [" << i << "][" << k << "]";
      EXPECT_TRUE(sameBits(expected[k], out[i][k]))
          << "cartesian3 [" << i << "][" << k << "]: " << expected[k] << " vs " << out[i][k];
    }
  }
}

// The vector lanes round as the scalar operations do in each direction:
// the same operations in the same order, the same comparisons. (Batch
// fsDistance in every direction is tested with the arc cosine it ends in.)
TEST_P(BatchPaths, ApplyNormalizeAndCartesian3InEveryRoundingDirection) {
  const std::vector<HomVec4> points = testPoints(3000);
  const std::vector<PGL4> matrices = testMatrices();
  const std::size_t n = points.size();
  for (const quarn_test::NamedDirection direction : quarn_test::rounding_directions) {
    SCOPED_TRACE(direction.name);
    // Everything in the direction first, from inputs and into outputs in
    // memory, then the comparisons in rounding to nearest.
    std::vector<HomVec4> applied(matrices.size() * n);
    std::vector<HomVec4> applied_scalar(applied.size());
    std::vector<HomVec4> normalized(n);
    std::vector<HomVec4> normalized_scalar(n);
    std::vector<std::array<double, 3>> cartesian(n);
    std::vector<std::array<double, 3>> cartesian_scalar(n);
    {
      const quarn_test::RoundingDirection in{direction.direction};
      for (std::size_t k = 0; k < matrices.size(); ++k) {
        const std::span<HomVec4> out = std::span{applied}.subspan(k * n, n);
        quarn_kernel::detail::applyVia(GetParam(), matrices[k], points, out);
        for (std::size_t i = 0; i < n; ++i) {
          applied_scalar[k * n + i] = matrices[k].apply(points[i]);
        }
      }
      quarn_kernel::detail::normalizeVia(GetParam(), points, normalized);
      quarn_kernel::detail::cartesian3Via(GetParam(), points, cartesian);
      for (std::size_t i = 0; i < n; ++i) {
        normalized_scalar[i] = points[i].normalize();
        cartesian_scalar[i] = points[i].cartesian3();
      }
    }
    for (std::size_t i = 0; i < applied.size(); ++i) {
      expectSame(applied_scalar[i], applied[i], "apply", i);
    }
    for (std::size_t i = 0; i < n; ++i) {
      expectSame(normalized_scalar[i], normalized[i], "normalize", i);
      for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_TRUE(sameBits(cartesian_scalar[i][k], cartesian[i][k]))
            << "cartesian3 [" << i << "][" << k << "]";
      }
    }
  }
}

TEST_P(BatchPaths, FsDistanceMatchesTheScalarOperation) {
  const std::vector<HomVec4> a = testPoints(3000);
  std::vector<HomVec4> b = a;
  // Each point against another, against itself and against its negative.
  for (std::size_t i = 0; i < b.size(); ++i) {
    const HomVec4 p = a[(i * 7 + 1) % a.size()];
    b[i] = i % 3 == 0 ? a[i] : (i % 3 == 1 ? HomVec4::init(-p.x, -p.y, -p.z, -p.w) : p);
  }
  std::vector<double> out(a.size());
  quarn_kernel::detail::fsDistanceVia(GetParam(), a, b, out);
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double expected = quarn_kernel::fsDistance(a[i], b[i]);
    EXPECT_TRUE(sameBits(expected, out[i]))
        << "fsDistance [" << i << "]: " << expected << " vs " << out[i];
  }
}

// Pairs whose cosine is exactly a given value c: (1, 0, 0, 0) and (c, y, 0, 0)
// with c^2 + y^2 rounding to 1, so both norms are 1 and the ratio is c.
std::array<HomVec4, 2> pairWithCosine(double c) {
  double y = std::sqrt(1.0 - c * c);
  for (int step = 0; c * c + y * y != 1.0 && step < 64; ++step) {
    y = std::nextafter(y, c * c + y * y > 1.0 ? 0.0 : 2.0);
  }
  return {HomVec4::init(1.0, 0.0, 0.0, 0.0), HomVec4::init(c, y, 0.0, 0.0)};
}

// The vector arc cosines decide all but a few lanes and hand those to the
// scalar function: cosines whose arc cosine lies within 10^-6 ulp of a
// midpoint between two doubles must take that way, in every lane position,
// between degenerate pairs and ordinary ones.
TEST_P(BatchPaths, FsDistanceOfHardCosinesMatchesTheScalarOperation) {
  const double hard[] = {0x1.a3b3be4ddfe3p-2, 0x1.ff71e0387d076p-1, 0x1.69e71a629ace8p-38,
                         0x1.fffffffff91cp-1, 0x1.fffffffff49cp-1};
  const std::vector<HomVec4> points = testPoints(200);
  std::vector<HomVec4> a;
  std::vector<HomVec4> b;
  std::size_t next_hard = 0;
  for (std::size_t i = 0; i < 160; ++i) {
    if (i % 3 == 1) {
      const std::array<HomVec4, 2> pair = pairWithCosine(hard[next_hard++ % std::size(hard)]);
      ASSERT_EQ(pair[1].norm(), 1.0);
      a.push_back(pair[0]);
      b.push_back(pair[1]);
    } else if (i % 7 == 2) {
      a.push_back(HomVec4::init(0.0, 0.0, 0.0, 0.0));
      b.push_back(points[i]);
    } else {
      a.push_back(points[i]);
      b.push_back(points[(i * 5 + 3) % points.size()]);
    }
  }
  for (std::size_t length = 0; length <= a.size(); length += length < 20 ? 1 : 13) {
    std::vector<double> out(length);
    quarn_kernel::detail::fsDistanceVia(GetParam(), std::span{a}.first(length),
                                        std::span{b}.first(length), out);
    for (std::size_t i = 0; i < length; ++i) {
      EXPECT_TRUE(sameBits(quarn_kernel::fsDistance(a[i], b[i]), out[i]))
          << "fsDistance [" << i << "] of " << length;
    }
  }
}

// n elements of T placed `shift` bytes past a 64-byte boundary, so that a
// test can choose how the output is aligned.
template <typename T>
class Placed {
 public:
  Placed(std::size_t n, std::size_t shift)
      : raw_{static_cast<unsigned char*>(::operator new(n * sizeof(T) + shift, align))},
        data_{reinterpret_cast<T*>(raw_ + shift), n} {
    std::fill(data_.begin(), data_.end(), T{});
  }
  Placed(const Placed&) = delete;
  Placed& operator=(const Placed&) = delete;
  ~Placed() { ::operator delete(raw_, align); }
  [[nodiscard]] std::span<T> span() const { return data_; }

 private:
  static constexpr std::align_val_t align{64};
  unsigned char* raw_;
  std::span<T> data_;
};

constexpr quarn_kernel::detail::BatchStores store_modes[] = {
    quarn_kernel::detail::BatchStores::cached, quarn_kernel::detail::BatchStores::streamed};

// Every length around the vector widths, written through the caches and
// around them (where the stores are realigned to whole lines), to outputs at
// every alignment the element type allows, and in place: the tails, the
// partial lines at both ends and the realignment all occur.
TEST_P(BatchPaths, EveryLengthAlignmentAndStoreMode) {
  const std::vector<HomVec4> points = testPoints(64);
  const PGL4 m = testMatrices()[6];
  for (const std::size_t length : lengths) {
    const std::span<const HomVec4> in = std::span{points}.first(length);
    for (const auto stores : store_modes) {
      for (const std::size_t shift : {0, 16, 32, 48}) {
        const Placed<HomVec4> out{length, shift};
        quarn_kernel::detail::applyVia(GetParam(), m, in, out.span(), stores);
        for (std::size_t i = 0; i < length; ++i) {
          expectSame(m.apply(in[i]), out.span()[i], "apply", i);
        }
        quarn_kernel::detail::normalizeVia(GetParam(), in, out.span(), stores);
        for (std::size_t i = 0; i < length; ++i) {
          expectSame(in[i].normalize(), out.span()[i], "normalize", i);
        }
      }
      for (const std::size_t shift : {0, 8, 16, 24, 40, 56}) {
        const Placed<std::array<double, 3>> out{length, shift};
        quarn_kernel::detail::cartesian3Via(GetParam(), in, out.span(), stores);
        for (std::size_t i = 0; i < length; ++i) {
          const std::array<double, 3> e = in[i].cartesian3();
          const std::array<double, 3> a = out.span()[i];
          EXPECT_TRUE(sameBits(e[0], a[0]) && sameBits(e[1], a[1]) && sameBits(e[2], a[2]))
              << "cartesian3 [" << i << "] of " << length << ", shift " << shift;
        }
      }

      std::vector<HomVec4> in_place(in.begin(), in.end());
      quarn_kernel::detail::applyVia(GetParam(), m, in_place, in_place, stores);
      for (std::size_t i = 0; i < length; ++i) {
        expectSame(m.apply(in[i]), in_place[i], "apply in place", i);
      }
      std::copy(in.begin(), in.end(), in_place.begin());
      quarn_kernel::detail::normalizeVia(GetParam(), in_place, in_place, stores);
      for (std::size_t i = 0; i < length; ++i) {
        expectSame(in[i].normalize(), in_place[i], "normalize in place", i);
      }
    }

    std::vector<double> dist(length);
    quarn_kernel::detail::fsDistanceVia(GetParam(), in, std::span{points}.last(length), dist);
    for (std::size_t i = 0; i < length; ++i) {
      EXPECT_TRUE(
          sameBits(quarn_kernel::fsDistance(in[i], points[points.size() - length + i]), dist[i]))
          << "fsDistance [" << i << "] of " << length;
    }
  }
}

TEST(Batch, PublicFunctionsUseTheChosenPath) {
  EXPECT_TRUE(quarn_kernel::detail::batchPathSupported(quarn_kernel::detail::chosenBatchPath()));
  std::vector<HomVec4> points = testPoints(100);
  const PGL4 m = testMatrices()[8];
  std::vector<HomVec4> applied(points.size());
  std::vector<HomVec4> normalized(points.size());
  std::vector<std::array<double, 3>> cart(points.size());
  std::vector<double> dist(points.size());
  quarn_kernel::apply(m, points, applied);
  quarn_kernel::normalize(points, normalized);
  quarn_kernel::cartesian3(points, cart);
  quarn_kernel::fsDistance(points, applied, dist);
  for (std::size_t i = 0; i < points.size(); ++i) {
    expectSame(m.apply(points[i]), applied[i], "apply", i);
    expectSame(points[i].normalize(), normalized[i], "normalize", i);
    const std::array<double, 3> c = points[i].cartesian3();
    EXPECT_TRUE(sameBits(c[0], cart[i][0]) && sameBits(c[1], cart[i][1]) &&
                sameBits(c[2], cart[i][2]));
    EXPECT_TRUE(sameBits(quarn_kernel::fsDistance(points[i], applied[i]), dist[i]));
  }
  // In place through the public functions too.
  quarn_kernel::apply(m, points, points);
  for (std::size_t i = 0; i < points.size(); ++i) {
    expectSame(applied[i], points[i], "apply in place", i);
  }
}

// A caller error that no result can express stops the process with a
// message that names the operation.
TEST(BatchDeathTest, LengthsMustMatch) {
  QUARN_SKIP_DEATH_TEST_UNDER_WINE();
  std::vector<HomVec4> in(3, HomVec4::init(1, 2, 3, 4));
  std::vector<HomVec4> out(2);
  std::vector<std::array<double, 3>> cart(4);
  std::vector<double> dist(3);
  EXPECT_DEATH(quarn_kernel::apply(PGL4::identity(), in, out),
               "batch apply: output length 2 differs from input length 3");
  EXPECT_DEATH(quarn_kernel::normalize(in, out),
               "batch normalize: output length 2 differs from input length 3");
  EXPECT_DEATH(quarn_kernel::cartesian3(in, cart),
               "batch cartesian3: output length 4 differs from input length 3");
  EXPECT_DEATH(quarn_kernel::fsDistance(in, out, dist),
               "batch fsDistance: input lengths 3 and 2 differ");
  EXPECT_DEATH(quarn_kernel::fsDistance(in, in, std::span{dist}.first(1)),
               "batch fsDistance: output length 1 differs from input length 3");
}

TEST(BatchDeathTest, OutputMayNotOverlapInputExceptInPlace) {
  QUARN_SKIP_DEATH_TEST_UNDER_WINE();
  std::vector<HomVec4> buffer(5, HomVec4::init(1, 2, 3, 4));
  const std::span<HomVec4> all{buffer};
  EXPECT_DEATH(quarn_kernel::apply(PGL4::identity(), all.first(4), all.last(4)),
               "batch apply: output overlaps input without being the same span");
  EXPECT_DEATH(quarn_kernel::normalize(all.last(4), all.first(4)),
               "batch normalize: output overlaps input without being the same span");
  std::vector<double> dist(4);
  EXPECT_DEATH(quarn_kernel::fsDistance(all.first(1), std::span<const HomVec4>{all}.subspan(1, 1),
                                        std::span{&buffer[0].x, 1}),
               "batch fsDistance: output overlaps an input");
}

}  // namespace
