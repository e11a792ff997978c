// The vector arc cosine of the batch fsDistance against MPFR, in every
// rounding direction: every lane it decides must hold the correctly rounded
// value, and it must leave few lanes undecided.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "argument_regions.hpp"
#include "directions.hpp"
#include "mpfr_oracle.hpp"

#if defined(__x86_64__) && defined(__GNUC__)
#include "kernel/elementary/acos_lanes.hpp"

namespace {

namespace detail = quarn_kernel::cr::detail;
using detail::Direction;
using quarn_test::Elementary;
using quarn_test::sameResult;

struct Lanes {
  std::vector<double> value;
  std::vector<bool> undecided;
};

// The lanes in the caller's direction d, which the caller has set.
[[gnu::target("avx512f")]] Lanes runAcos8(const std::vector<double>& x, Direction d) {
  Lanes out{std::vector<double>(x.size()), std::vector<bool>(x.size())};
  for (std::size_t i = 0; i + 8 <= x.size(); i += 8) {
    const detail::Acos8 r = detail::acos8(_mm512_loadu_pd(&x[i]), d);
    _mm512_storeu_pd(&out.value[i], r.value);
    for (std::size_t l = 0; l < 8; ++l) {
      out.undecided[i + l] = ((r.undecided >> l) & 1U) != 0;
    }
  }
  return out;
}

[[gnu::target("avx2,fma")]] Lanes runAcos4(const std::vector<double>& x, Direction d) {
  Lanes out{std::vector<double>(x.size()), std::vector<bool>(x.size())};
  for (std::size_t i = 0; i + 4 <= x.size(); i += 4) {
    const detail::Acos4 r = detail::acos4(_mm256_loadu_pd(&x[i]), d);
    _mm256_storeu_pd(&out.value[i], r.value);
    for (std::size_t l = 0; l < 4; ++l) {
      out.undecided[i + l] = ((r.undecided >> l) & 1) != 0;
    }
  }
  return out;
}

// Arguments in [0, 1], the batch fsDistance's range: the acos regions folded
// onto it, the vector table's half-way points for z = x^2 and z = (1 - x)/2,
// and the hardest arguments met.
std::vector<double> arguments() {
  // The hardest to nearest at indices 8 .. 12, in the directed roundings at
  // 13 .. 15.
  std::vector<double> x = {0.0,
                           0x1p-1074,
                           0x1p-60,
                           0.5,
                           0x1.0000000000001p-1,
                           0x1.fffffffffffffp-2,
                           1.0,
                           0x1.fffffffffffffp-1,
                           0x1.a3b3be4ddfe3p-2,
                           0x1.ff71e0387d076p-1,
                           0x1.69e71a629ace8p-38,
                           0x1.fffffffff91cp-1,
                           0x1.fffffffff49cp-1,
                           0x1.fffffffffff7p-1,
                           0x1.ffffffffffdcp-1,
                           0x1.ffffffffff7p-1};
  quarn_test::Draws draws(41);
  for (const quarn_test::Region& region : quarn_test::regionsOf(Elementary::acos)) {
    for (int i = 0; i < 8000; ++i) {
      x.push_back(std::fabs(region.draw(draws).a));
    }
  }
  for (int i = 0; i < 4000; ++i) {
    const double z = (static_cast<double>(draws.next() % 15) + 0.5) / 60.0;
    const double v = draws.nudge((draws.next() & 1U) != 0 ? std::sqrt(z) : 1.0 - 2.0 * z, 64);
    x.push_back(v);
  }
  x.resize(x.size() / 8 * 8);
  return x;
}

class AcosLanes : public testing::TestWithParam<int> {};

TEST_P(AcosLanes, DecidedLanesAreCorrectlyRounded) {
  const int width = GetParam();
  __builtin_cpu_init();
  if (width == 8 && !__builtin_cpu_supports("avx512f")) {
    GTEST_SKIP() << "no AVX-512F";
  }
  if (width == 4 && !(__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))) {
    GTEST_SKIP() << "no AVX2 with FMA";
  }
  const std::vector<double> x = arguments();
  quarn_test::MpfrOracle oracle;
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    SCOPED_TRACE(d.name);
    const Lanes lanes = quarn_test::withRounding(
        d.mode, [&] { return width == 8 ? runAcos8(x, d.direction) : runAcos4(x, d.direction); });
    std::size_t undecided = 0;
    int failures = 0;
    for (std::size_t i = 0; i < x.size() && failures < 5; ++i) {
      if (lanes.undecided[i]) {
        ++undecided;
        continue;
      }
      const double expected = oracle.correctlyRounded(Elementary::acos, x[i], 0.0, d.mpfr);
      if (!sameResult(lanes.value[i], expected)) {
        ++failures;
        ADD_FAILURE() << std::hexfloat << "acos(" << x[i] << ") = " << lanes.value[i] << ", MPFR "
                      << expected;
      }
    }
    // About one lane in 2^11, more among the hard and edge arguments.
    EXPECT_LT(undecided, x.size() / 200) << undecided << " of " << x.size();
    // The hardest arguments of the direction (within 10^-6 ulp of a midpoint
    // to nearest, of a double in the directed modes) are left undecided; x = 1
    // is decided in every direction.
    const bool nearest = d.mpfr == MPFR_RNDN;
    for (std::size_t i = nearest ? 8 : 13; i <= (nearest ? 12 : 15); ++i) {
      EXPECT_TRUE(lanes.undecided[i]) << std::hexfloat << x[i];
    }
    EXPECT_FALSE(lanes.undecided[6]);
  }
}

INSTANTIATE_TEST_SUITE_P(Widths, AcosLanes, testing::Values(8, 4),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param == 8 ? std::string("avx512") : std::string("avx2");
                         });

}  // namespace

#endif
