// The batch forms of the correctly rounded functions against the scalar
// ones, bit for bit, on every path the processor has and in every rounding
// direction: the argument regions of the oracle tests (where rounding is
// hard), special values, the arguments at the edges of the vector lanes'
// range, lengths that leave a tail, and work in place. The scalar functions
// are checked against MPFR elsewhere, so equal bits are correct bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <quarn/kernel/elementary.hpp>
#include <quarn/kernel/elementary_batch.hpp>
#include <quarn/kernel/panic.hpp>
#include <string>
#include <vector>

#include "argument_regions.hpp"
#include "directions.hpp"
#include "mpfr_oracle.hpp"
#include "support/batch_paths.hpp"
#include "support/death_tests.hpp"

namespace {

namespace cr = quarn_kernel::cr;
using quarn_kernel::detail::BatchPath;
using quarn_test::Elementary;

// Results are compared as bits because == takes 0.0 and -0.0 for equal and finds a NaN unequal to
// itself; both differences matter here.
std::uint64_t bitsOf(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Builds the values that no decimal literal gives: NaNs with a chosen sign and payload, and the
// smallest subnormal, whose bits are the integer 1.
double fromBits(std::uint64_t b) {
  double v = 0.0;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// Special values and the edges of the lanes' ranges, for every function.
std::vector<double> specials() {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> v = {
      0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 2.0, -2.0, inf, -inf, fromBits(0x7ff8000000000000ULL),
      fromBits(0xfff0000000000001ULL),  // signalling, negative
      fromBits(0x7ff4000000000123ULL), fromBits(1), -fromBits(1), 0x1p-1022,
      std::numeric_limits<double>::max(), 0x1p-26, 0x1p-27, 0x1p20, 16.0, 0x1p-1000,
      // The hard sine and cosine arguments of the scalar tests.
      0x1.6ac5b262ca1ffp+849, 1.5707963267948966, 3.141592653589793, 0x1.9d22c1cec0c8p+1,
      0x1.f52b68f71411ep-11, 0x1.25ff685bd4cbp-21, 0x1.46207b81b5a44p+1, -0x1.d8edab3e9b21p+9,
      0x1.698801912803p-23, 0x1.0dec1da5fa53fp+17, 0x1.37835db338f62p+19, 0x1.921fb54442d17p+5};
  // Each edge is approached from both sides with opposite signs: 1.0 adds 1 - 2^-53 and -(1 +
  // 2^-52), so the second lies just outside the domain of acos.
  for (const double edge : {0x1p-26, 0x1p-27, 0x1p20, 1.0, 0.5}) {
    v.push_back(std::nextafter(edge, 0.0));
    v.push_back(-std::nextafter(edge, inf));
  }
  return v;
}

// Arguments of f: the oracle tests' regions, `per_region` from each, with
// the specials spread among them so that they share vectors with ordinary
// lanes; the second arguments of atan2 in `second`.
std::vector<double> argumentsOf(Elementary f, std::size_t per_region,
                                std::vector<double>* second = nullptr) {
  // The seed depends only on f, so a failing argument comes up again on the next run; atan2, for
  // example, starts from 0x5eed0003.
  quarn_test::Draws draws(0x5eed0000U + static_cast<unsigned>(f));
  std::vector<double> out;
  const std::vector<double> special = specials();
  std::size_t next_special = 0;
  for (const quarn_test::Region& region : quarn_test::regionsOf(f)) {
    for (std::size_t i = 0; i < per_region; ++i) {
      // Drawn even when a special takes its place, so that changing the list of specials does not
      // shift the ordinary arguments after it.
      const quarn_test::Arguments a = region.draw(draws);
      // Positions 5, 18, 31 and 44 are 1, 2, 3 and 0 modulo 4: a step of 13 moves the specials
      // through the lanes of a vector. next_special carries on from region to region and stops
      // after two rounds of the list.
      const bool put_special = i % 13 == 5 && next_special < special.size() * 2;
      out.push_back(put_special ? special[next_special % special.size()] : a.a);
      if (second != nullptr) {
        // The step of 7 pairs unlike specials: number 1, -0.0, meets number 7, -2.0, and number 8,
        // infinity, meets number 12, a NaN. With 44 specials each one comes up once per round as
        // second argument; a list whose length is a multiple of 7 would reach only a seventh of
        // them.
        second->push_back(put_special ? special[(next_special * 7) % special.size()] : a.b);
      }
      next_special += put_special ? 1 : 0;
    }
  }
  // The specials once more in a row, and a length that leaves a tail.
  for (const double s : special) {
    // Paired with its own negation, each special gives atan2 the cases of equal magnitude, such as
    // 0.0 with -0.0 and infinity with -infinity.
    out.push_back(s);
    if (second != nullptr) {
      second->push_back(-s);
    }
  }
  // The 44 specials and this one make the length odd for an even per_region, so no vector of two,
  // four or eight lanes divides it.
  out.push_back(0.25);
  if (second != nullptr) {
    second->push_back(0.75);
  }
  return out;
}

// Element i of `actual` has the bits of f(x[i]) in the current mode.
template <typename Scalar>
void expectScalarBits(const char* what, const std::vector<double>& x,
                      const std::vector<double>& actual, Scalar scalar) {
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double expected = scalar(i);
    // The count goes up only when the bits differ, because && stops before the increment
    // otherwise. It keeps counting past the five mismatches that are printed, and the check after
    // the loop reports the total.
    if (bitsOf(actual[i]) != bitsOf(expected) && ++mismatches <= 5) {
      ADD_FAILURE() << what << " at x = " << std::hexfloat << x[i] << ": " << actual[i]
                    << ", scalar " << expected;
    }
  }
  EXPECT_EQ(mismatches, 0U) << what;
}

using UnaryBatch = void (*)(BatchPath, std::span<const double>, std::span<double>);
using UnaryScalar = double (*)(double);

// The batch form takes its path as an argument, so the test can force each supported one in turn.
struct UnaryCase {
  Elementary f;
  UnaryBatch batch;
  UnaryScalar scalar;
};

const UnaryCase unary_cases[] = {
    {Elementary::cos, cr::detail::cosVia, cr::cos},
    {Elementary::sin, cr::detail::sinVia, cr::sin},
    {Elementary::acos, cr::detail::acosVia, cr::acos},
    {Elementary::invFourthRoot, cr::detail::invFourthRootVia, cr::invFourthRoot},
};

TEST(ElementaryBatch, UnaryFunctionsMatchTheScalarOnesOnEveryPathInEveryDirection) {
  for (const UnaryCase& c : unary_cases) {
    const std::vector<double> x = argumentsOf(c.f, 3000);
    for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
      for (const BatchPath path : quarn_test::supportedBatchPaths()) {
        const std::string what = std::string(quarn_test::nameOf(c.f)) + " " +
                                 quarn_kernel::detail::batchPathName(path) + " " +
                                 std::string(d.name);
        std::vector<double> out(x.size());
        // A fresh copy for each path and direction, since the call overwrites it; x itself must
        // stay intact for the scalar calls and the messages.
        std::vector<double> in_place = x;
        std::vector<double> expected(x.size());
        // Batch and scalar calls share one change of mode, so both round the same way. The
        // comparison waits until the mode is restored and reads only stored results.
        quarn_test::withRounding(d.mode, [&] {
          c.batch(path, x, out);
          c.batch(path, in_place, in_place);
          for (std::size_t i = 0; i < x.size(); ++i) {
            expected[i] = c.scalar(x[i]);
          }
          // withRounding keeps the result of the lambda in a variable, so the lambda cannot return
          // void.
          return 0;
        });
        expectScalarBits(what.c_str(), x, out, [&](std::size_t i) { return expected[i]; });
        expectScalarBits((what + " in place").c_str(), x, in_place,
                         [&](std::size_t i) { return expected[i]; });
      }
    }
  }
}

TEST(ElementaryBatch, SincosMatchesSinAndCosOnEveryPathInEveryDirection) {
  std::vector<double> x = argumentsOf(Elementary::sin, 3000);
  const std::vector<double> more = argumentsOf(Elementary::cos, 1000);
  // Two odd lengths add up to 2 modulo 8 here, which still leaves a tail after vectors of four or
  // eight lanes.
  x.insert(x.end(), more.begin(), more.end());
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const BatchPath path : quarn_test::supportedBatchPaths()) {
      const std::string what = std::string("sincos ") + quarn_kernel::detail::batchPathName(path) +
                               " " + std::string(d.name);
      std::vector<double> s(x.size());
      std::vector<double> c(x.size());
      std::vector<double> in_place = x;
      std::vector<double> c2(x.size());
      std::vector<double> expected_sin(x.size());
      std::vector<double> expected_cos(x.size());
      quarn_test::withRounding(d.mode, [&] {
        cr::detail::sincosVia(path, x, s, c);
        // The sines overwrite the input while the cosines go elsewhere, so a cosine computed from
        // an element already replaced by its sine would show in c2.
        cr::detail::sincosVia(path, in_place, in_place, c2);
        for (std::size_t i = 0; i < x.size(); ++i) {
          expected_sin[i] = cr::sin(x[i]);
          expected_cos[i] = cr::cos(x[i]);
        }
        return 0;
      });
      expectScalarBits((what + " sin").c_str(), x, s,
                       [&](std::size_t i) { return expected_sin[i]; });
      expectScalarBits((what + " cos").c_str(), x, c,
                       [&](std::size_t i) { return expected_cos[i]; });
      expectScalarBits((what + " sin in place").c_str(), x, in_place,
                       [&](std::size_t i) { return expected_sin[i]; });
      expectScalarBits((what + " cos beside in place").c_str(), x, c2,
                       [&](std::size_t i) { return expected_cos[i]; });
    }
  }
}

TEST(ElementaryBatch, Atan2MatchesTheScalarOneInEveryDirection) {
  std::vector<double> x;
  // The order follows atan2(y, x): the returned vector holds y, and the second arguments go to x.
  const std::vector<double> y = argumentsOf(Elementary::atan2, 3000, &x);
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    for (const BatchPath path : quarn_test::supportedBatchPaths()) {
      std::vector<double> out(y.size());
      std::vector<double> expected(y.size());
      quarn_test::withRounding(d.mode, [&] {
        cr::detail::atan2Via(path, y, x, out);
        for (std::size_t i = 0; i < y.size(); ++i) {
          expected[i] = cr::atan2(y[i], x[i]);
        }
        return 0;
      });
      const std::string what = std::string("atan2 ") + quarn_kernel::detail::batchPathName(path) +
                               " " + std::string(d.name);
      expectScalarBits(what.c_str(), y, out, [&](std::size_t i) { return expected[i]; });
    }
  }
}

// Every NaN is the canonical one, whatever NaN or invalid argument made it.
TEST(ElementaryBatch, NaNResultsAreCanonical) {
  // The order matters: the sincos check below covers the first three entries, two NaNs and
  // infinity, for which sine and cosine are both NaN. The finite entries lie outside [-1, 1] and
  // are there for acos.
  const std::vector<double> x = {fromBits(0xfff8000000000001ULL),
                                 fromBits(0x7ff0000000000001ULL),
                                 std::numeric_limits<double>::infinity(),
                                 -3.0,
                                 2.0,
                                 -2.0,
                                 fromBits(0xfff4000000000000ULL),
                                 -1e300,
                                 1e300};
  std::vector<double> out(x.size());
  std::vector<double> out2(x.size());
  cr::acos(x, out);
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (std::isnan(out[i])) {
      EXPECT_EQ(bitsOf(out[i]), 0x7ff8000000000000ULL) << "acos " << i;
    }
  }
  cr::sincos(x, out, out2);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(bitsOf(out[i]), 0x7ff8000000000000ULL) << "sin " << i;
    EXPECT_EQ(bitsOf(out2[i]), 0x7ff8000000000000ULL) << "cos " << i;
  }
}

// Caller errors panic with the function's name.
TEST(ElementaryBatchDeathTest, MismatchedOrOverlappingSpansPanic) {
  QUARN_SKIP_DEATH_TEST_UNDER_WINE();
  std::vector<double> a(8, 0.5);
  std::vector<double> b(7);
  EXPECT_DEATH(cr::cos(a, b), "batch cos: output length 7 differs from input length 8");
  // The output b has the length of the second input and is the same span, so the mismatch between
  // the inputs is what must be reported.
  EXPECT_DEATH(cr::atan2(a, b, b), "batch atan2: input lengths 8 and 7 differ");
  // Elements 0 to 3 against 2 to 5: the lengths agree, so only the shared elements 2 and 3 can
  // cause the panic.
  EXPECT_DEATH(cr::acos(std::span<const double>(a).first(4), std::span<double>(a).subspan(2, 4)),
               "batch acos: output overlaps input without being the same span");
  // Writing the sines over the input is allowed, as the in-place test does; the error is that the
  // cosines would land in the same place.
  EXPECT_DEATH(cr::sincos(a, a, a), "batch sincos: the two outputs overlap");
}

}  // namespace
