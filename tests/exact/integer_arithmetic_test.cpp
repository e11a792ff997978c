// The integer arithmetic under the exact predicates, against GMP: the 256-bit
// product and the exact sum. Carries are where such code goes wrong, and
// random operands almost never make a long one, so the operands here are
// built from words like 2^64 - 1, and the sums add a number in pieces (whose
// reassembly carries) against the same number in one piece.
#include <gmpxx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "kernel/exact/exact_sum.hpp"
#include "kernel/exact/wide_multiply.hpp"

namespace {

using quarn_kernel::exact::Sign;
using quarn_kernel::exact::detail::ExactSum;
using quarn_kernel::exact::detail::mulWide;
using quarn_kernel::exact::detail::Product128;

mpz_class fromLimbs(const std::uint64_t* limbs, int n) {
  mpz_class v;
  mpz_import(v.get_mpz_t(), static_cast<std::size_t>(n), -1, sizeof(std::uint64_t), 0, 0, limbs);
  return v;
}

// Limbs of v (v >= 0 and below 2^(64 n)), lowest first.
std::vector<std::uint64_t> toLimbs(const mpz_class& v, int n) {
  std::vector<std::uint64_t> limbs(static_cast<std::size_t>(n), 0);
  mpz_export(limbs.data(), nullptr, -1, sizeof(std::uint64_t), 0, 0, v.get_mpz_t());
  return limbs;
}

class Words {
 public:
  explicit Words(std::uint64_t seed) : rng_{seed} {}
  // A word that is often all ones, all zeros, or nearly so.
  std::uint64_t next() {
    constexpr std::uint64_t max = ~std::uint64_t{0};
    switch (rng_() % 8) {
      case 0:
        return max;
      case 1:
        return max - (rng_() % 4);
      case 2:
        return rng_() % 4;
      case 3:
        return std::uint64_t{1} << (rng_() % 64);
      case 4:
        return max << (rng_() % 64);
      default:
        return rng_();
    }
  }
  std::uint64_t below(std::uint64_t n) { return rng_() % n; }

 private:
  std::mt19937_64 rng_;
};

TEST(ExactIntegers, ProductOfTwo128BitNumbers) {
  Words words{21};
  for (int i = 0; i < 200000; ++i) {
    const Product128 a{words.next(), words.next()};
    const Product128 b{words.next(), words.next()};
    std::uint64_t out[4];
    mulWide(a, b, out);
    const std::uint64_t la[2] = {a.lo, a.hi};
    const std::uint64_t lb[2] = {b.lo, b.hi};
    ASSERT_EQ(fromLimbs(out, 4), fromLimbs(la, 2) * fromLimbs(lb, 2))
        << std::hex << a.hi << ":" << a.lo << " * " << b.hi << ":" << b.lo;
  }
}

// A number of up to four limbs added in two to six pieces, some at lower
// exponents, and subtracted whole, plus or minus one unit of the lowest
// exponent or nothing: the sum's sign is that of the last term.
TEST(ExactIntegers, SumOfPiecesAgainstTheWhole) {
  Words words{22};
  gmp_randclass random{gmp_randinit_default};
  random.seed(22);
  for (int trial = 0; trial < 50000; ++trial) {
    const int limbs = 1 + static_cast<int>(words.below(4));
    std::uint64_t whole_limbs[4] = {};
    for (int k = 0; k < limbs; ++k) {
      whole_limbs[k] = words.next();
    }
    const mpz_class whole = fromLimbs(whole_limbs, limbs);
    const int exponent = static_cast<int>(words.below(400)) - 200;
    const int lowest = exponent - 64;
    ExactSum sum{lowest, exponent, 4};

    mpz_class rest = whole;
    const int pieces = 2 + static_cast<int>(words.below(5));
    for (int p = 0; p < pieces; ++p) {
      const mpz_class piece = p + 1 == pieces ? rest : mpz_class{random.get_z_range(rest + 1)};
      rest -= piece;
      // Some pieces shifted left into a lower exponent, when they still fit.
      const bool shift = words.below(2) == 0 && mpz_sizeinbase(piece.get_mpz_t(), 2) <= 192;
      const mpz_class m = shift ? mpz_class{piece << 64} : piece;
      const std::vector<std::uint64_t> l = toLimbs(m, 4);
      sum.add(l.data(), 4, shift ? exponent - 64 : exponent, false);
    }
    sum.add(whole_limbs, limbs, exponent, true);

    const int last = static_cast<int>(words.below(3)) - 1;  // -1, 0 or 1
    const std::uint64_t one = 1;
    if (last != 0) {
      sum.add(&one, 1, lowest, last < 0);
    }
    ASSERT_EQ(sum.sign(), static_cast<Sign>(last)) << "trial " << trial;
  }
}

// Independent terms at exponents far apart, against GMP's sum.
TEST(ExactIntegers, SumOfTermsAtManyExponents) {
  Words words{23};
  for (int trial = 0; trial < 20000; ++trial) {
    const int spread = trial % 10 == 0 ? ExactSum::max_exponent_spread : 300;
    const int lowest = -4296;
    const int terms = 1 + static_cast<int>(words.below(24));
    std::vector<std::array<std::uint64_t, 4>> m(static_cast<std::size_t>(terms));
    std::vector<int> e(static_cast<std::size_t>(terms));
    std::vector<bool> negative(static_cast<std::size_t>(terms));
    for (std::size_t t = 0; t < m.size(); ++t) {
      for (std::uint64_t& limb : m[t]) {
        limb = words.next();
      }
      e[t] = lowest + static_cast<int>(words.below(static_cast<std::uint64_t>(spread) + 1));
      negative[t] = words.below(2) == 0;
    }
    // The first term's exponent is the lowest one, so that the window is the
    // one the predicates would open.
    e[0] = lowest;
    int highest = lowest;
    for (const int x : e) {
      highest = std::max(highest, x);
    }
    ExactSum sum{lowest, highest, 4};
    mpz_class expected = 0;
    for (std::size_t t = 0; t < m.size(); ++t) {
      sum.add(m[t].data(), 4, e[t], negative[t]);
      const mpz_class v = fromLimbs(m[t].data(), 4) << static_cast<mp_bitcnt_t>(e[t] - lowest);
      expected += negative[t] ? mpz_class{-v} : v;
    }
    ASSERT_EQ(static_cast<int>(sum.sign()), sgn(expected)) << "trial " << trial;
  }
}

}  // namespace
