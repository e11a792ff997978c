// The accurate path's arithmetic against MPFR: each operation within the
// error its header states, at every precision the accurate path uses, and the
// final rounding decided only when it is certain.
#include "kernel/elementary/multiprecision.hpp"

#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <functional>

#include "argument_regions.hpp"
#include "directions.hpp"
#include "mpfr_oracle.hpp"

namespace {

using quarn_kernel::cr::detail::MpFloat;
namespace mp = quarn_kernel::cr::detail;

constexpr int precisions[] = {3, 8, 16};

// An MPFR number holding exactly the value of `a`.
class Exact {
 public:
  explicit Exact(const MpFloat& a) {
    mpfr_init2(v_, 64 * mp::mp_max_limbs + 64);
    mpz_t z;
    mpz_init(z);
    mpz_import(z, static_cast<std::size_t>(a.limbs), 1, sizeof(std::uint64_t), 0, 0, a.m);
    mpfr_set_z_2exp(v_, z, a.exp - 64 * a.limbs, MPFR_RNDN);
    if (a.negative) {
      mpfr_neg(v_, v_, MPFR_RNDN);
    }
    mpz_clear(z);
  }
  ~Exact() { mpfr_clear(v_); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  mpfr_ptr get() { return v_; }

 private:
  mpfr_t v_;
};

MpFloat randomMp(quarn_test::Draws& d, int limbs, int exponent_spread) {
  MpFloat a = mp::mpZero(limbs);
  for (int i = 0; i < limbs; ++i) {
    a.m[i] = d.next();
  }
  a.m[0] |= std::uint64_t{1} << 63U;
  a.exp = static_cast<std::int64_t>(d.next() % (2 * exponent_spread + 1)) - exponent_spread;
  a.negative = (d.next() & 1U) != 0;
  return a;
}

// |computed - exact| in ulps of the computed result (2^(exp - 64 limbs)).
double errorInUlps(const MpFloat& computed, mpfr_srcptr exact) {
  Exact c(computed);
  mpfr_t diff;
  mpfr_init2(diff, 64 * mp::mp_max_limbs + 256);
  mpfr_sub(diff, c.get(), exact, MPFR_RNDN);
  mpfr_mul_2si(diff, diff, -(computed.exp - 64 * computed.limbs), MPFR_RNDN);
  const double ulps = std::fabs(mpfr_get_d(diff, MPFR_RNDN));
  mpfr_clear(diff);
  return ulps;
}

// An exact MPFR result for checking one operation.
class ExactResult {
 public:
  ExactResult() { mpfr_init2(r_, 64 * mp::mp_max_limbs + 256); }
  ~ExactResult() { mpfr_clear(r_); }
  ExactResult(const ExactResult&) = delete;
  ExactResult& operator=(const ExactResult&) = delete;
  mpfr_ptr get() { return r_; }

 private:
  mpfr_t r_;
};

TEST(Multiprecision, ProductsQuotientsAndRootsStayWithinTheirStatedError) {
  quarn_test::Draws draws(3);
  for (const int limbs : precisions) {
    SCOPED_TRACE(limbs);
    for (int i = 0; i < 300; ++i) {
      const MpFloat a = randomMp(draws, limbs, 40);
      const MpFloat b = randomMp(draws, limbs, 40);
      const std::uint64_t k = (draws.next() >> 1U) | 1U;
      Exact ea(a);
      Exact eb(b);
      ExactResult r;
      mpfr_mul(r.get(), ea.get(), eb.get(), MPFR_RNDN);
      EXPECT_LE(errorInUlps(mp::mpMul(a, b), r.get()), 1.0);
      mpfr_div(r.get(), ea.get(), eb.get(), MPFR_RNDN);
      EXPECT_LE(errorInUlps(mp::mpDiv(a, b), r.get()), 6.0);
      mpfr_ui_div(r.get(), 1, ea.get(), MPFR_RNDN);
      EXPECT_LE(errorInUlps(mp::mpReciprocal(a), r.get()), 4.0);
      mpfr_mul_ui(r.get(), ea.get(), k, MPFR_RNDN);
      EXPECT_LE(errorInUlps(mp::mpMulSmall(a, k), r.get()), 1.0);
      mpfr_div_ui(r.get(), ea.get(), k, MPFR_RNDN);
      EXPECT_LE(errorInUlps(mp::mpDivSmall(a, k), r.get()), 1.0);
      MpFloat positive = a;
      positive.negative = false;
      Exact ep(positive);
      mpfr_sqrt(r.get(), ep.get(), MPFR_RNDN);
      EXPECT_LE(errorInUlps(mp::mpSqrt(positive), r.get()), 4.0);
    }
  }
}

// A sum is within one ulp of the result plus one ulp of the larger operand
// at one more limb, also when nearly everything cancels.
TEST(Multiprecision, SumsStayWithinTheirStatedError) {
  quarn_test::Draws draws(4);
  for (const int limbs : precisions) {
    SCOPED_TRACE(limbs);
    for (int i = 0; i < 600; ++i) {
      const MpFloat a = randomMp(draws, limbs, 3);
      MpFloat b = randomMp(draws, limbs, 3);
      if (i % 3 == 0) {  // cancellation: b = -a with its last limbs changed
        b = a;
        b.negative = !a.negative;
        b.m[limbs - 1] = draws.next();
      }
      Exact ea(a);
      Exact eb(b);
      ExactResult r;
      mpfr_add(r.get(), ea.get(), eb.get(), MPFR_RNDN);
      const MpFloat sum = mp::mpAdd(a, b);
      if (mp::mpIsZero(sum)) {
        EXPECT_TRUE(mpfr_zero_p(r.get()) != 0 || mpfr_get_exp(r.get()) < a.exp - 64 * limbs);
        continue;
      }
      const std::int64_t larger = a.exp > b.exp ? a.exp : b.exp;
      const double allowed =
          1.0 +
          std::ldexp(1.0, static_cast<int>(larger - 64 * (limbs + 1) - (sum.exp - 64 * limbs)));
      EXPECT_LE(errorInUlps(sum, r.get()), allowed);
    }
  }
}

// mpRoundToDouble answers only when every value within its error bound
// rounds alike in the direction asked, and then answers MPFR's rounding; a
// value on a breakpoint (a midpoint to nearest, a double in the directed
// modes), or nearer to one than the bound, stays undecided.
TEST(Multiprecision, RoundingIsDecidedOnlyWhenCertainInEveryDirection) {
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    SCOPED_TRACE(d.name);
    quarn_test::Draws draws(5);
    int decided = 0;
    int on_breakpoints = 0;
    for (const int limbs : precisions) {
      for (int i = 0; i < 2000; ++i) {
        MpFloat a = randomMp(draws, limbs, i % 4 == 0 ? 1100 : 60);
        const bool on_breakpoint = i % 5 == 0;
        if (on_breakpoint) {
          // Exactly a midpoint of the double grid (bit 53 set, the rest
          // clear), or exactly a double (all clear).
          const std::uint64_t bit_53 = d.mpfr == MPFR_RNDN ? std::uint64_t{1} << 10U : 0;
          a.m[0] = (a.m[0] & ~((std::uint64_t{1} << 11U) - 1)) | bit_53;
          for (int j = 1; j < limbs; ++j) {
            a.m[j] = 0;
          }
        }
        const int untrusted = 16;
        double result = 0.0;
        if (!mp::mpRoundToDouble(a, untrusted, d.direction, result)) {
          continue;
        }
        ++decided;
        // The construction makes breakpoints of normal doubles only.
        on_breakpoints += on_breakpoint && a.exp <= 1024 && a.exp >= -1021 ? 1 : 0;
        // Both ends of the error interval round to the answer.
        for (const double side : {-1.0, 1.0}) {
          Exact ea(a);
          mpfr_t end;
          mpfr_init2(end, 64 * mp::mp_max_limbs + 256);
          mpfr_set_d(end, side, MPFR_RNDN);
          mpfr_mul_2si(end, end, a.exp - 64 * limbs + untrusted, MPFR_RNDN);
          mpfr_add(end, end, ea.get(), MPFR_RNDN);
          // mpfr_get_d rounds to the double format, subnormals included.
          EXPECT_TRUE(quarn_test::sameResult(result, mpfr_get_d(end, d.mpfr)))
              << std::hexfloat << result;
          mpfr_clear(end);
        }
      }
    }
    EXPECT_GT(decided, 4000);
    EXPECT_EQ(on_breakpoints, 0);
  }
}

// The forced rounding of a value that is a double keeps it in every
// direction, and rounds any other value as MPFR does.
TEST(Multiprecision, ForcedRoundingMatchesMpfrInEveryDirection) {
  for (const quarn_test::RoundingDirection& d : quarn_test::rounding_directions) {
    SCOPED_TRACE(d.name);
    quarn_test::Draws draws(6);
    for (const int limbs : precisions) {
      for (int i = 0; i < 1000; ++i) {
        MpFloat a = randomMp(draws, limbs, i % 4 == 0 ? 1100 : 60);
        if (i % 3 == 0) {
          a.m[0] &= ~((std::uint64_t{1} << 11U) - 1);  // a double, if in range
          for (int j = 1; j < limbs; ++j) {
            a.m[j] = 0;
          }
        }
        Exact ea(a);
        const double expected = mpfr_get_d(ea.get(), d.mpfr);
        const double actual = mp::mpRoundedDouble(a, d.direction);
        ASSERT_TRUE(quarn_test::sameResult(actual, expected))
            << std::hexfloat << actual << " vs " << expected << " (exponent " << a.exp << ")";
      }
    }
  }
}

}  // namespace
