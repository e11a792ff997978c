// The exact sign of a 4x4 determinant of finite doubles. Most matrices fit
// the fixed-width integers of small_determinant.cpp; the others, with
// elements of any magnitudes, go through the Leibniz formula in integers: det = sum over the 24
// permutations s of sgn(s) m(s0, 0) m(s1, 1) m(s2, 2) m(s3, 3). With every element written m 2^e
// (float_parts.hpp), each term is a product of four significands below 2^53, at most 212 bits,
// worth 2^(sum of the four exponents); ExactSum adds the 24 terms exactly and compares.
//
// The products of columns 0 and 1 and of columns 2 and 3 are formed once per
// ordered pair of rows (12 each, 106 bits), and each term multiplies one of
// each. Terms with a zero element are skipped, so sparse matrices cost less.
#include <array>
#include <cstdint>
#include <optional>

#include "kernel/exact/exact_arithmetic.hpp"
#include "kernel/exact/exact_sum.hpp"
#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/small_determinant.hpp"
#include "kernel/exact/wide_multiply.hpp"

namespace quarn_kernel::exact::detail {
namespace {

// m(r, c) m(r', c') for one pair of elements: 106 bits, its exponent, its sign.
struct PairProduct {
  Product128 m;
  int e;
  bool negative;
};

PairProduct pairProduct(const FloatParts& a, const FloatParts& b) noexcept {
  return {mulWide(a.m, b.m), a.e + b.e, a.negative != b.negative};
}

bool isZero(const PairProduct& p) noexcept {
  return p.m.lo == 0 && p.m.hi == 0;
}

// A permutation of the rows, s0 s1 s2 s3, and whether it is odd.
struct Permutation {
  std::uint8_t row[4];
  bool odd;
};

constexpr std::array<Permutation, 24> permutations() {
  std::array<Permutation, 24> table{};
  std::size_t n = 0;
  for (std::uint8_t a = 0; a < 4; ++a) {
    for (std::uint8_t b = 0; b < 4; ++b) {
      for (std::uint8_t c = 0; c < 4; ++c) {
        for (std::uint8_t d = 0; d < 4; ++d) {
          const std::uint8_t r[4] = {a, b, c, d};
          bool distinct = true;
          int inversions = 0;
          for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
              distinct = distinct && r[i] != r[j];
              inversions += r[i] > r[j] ? 1 : 0;
            }
          }
          if (distinct) {
            table[n++] = Permutation{{a, b, c, d}, inversions % 2 == 1};
          }
        }
      }
    }
  }
  return table;
}

constexpr std::array<Permutation, 24> all_permutations = permutations();

}  // namespace

Sign exactDeterminantSign(const double* columns) noexcept {
  FloatParts parts[16];
  for (int k = 0; k < 16; ++k) {
    parts[k] = partsOf(columns[k]);
  }
  if (const std::optional<Sign> small = smallDeterminantSign(parts)) {
    return *small;
  }
  // left[r][r'] = m(r, 0) m(r', 1), right[r][r'] = m(r, 2) m(r', 3), r != r'.
  PairProduct left[4][4];
  PairProduct right[4][4];
  for (int r = 0; r < 4; ++r) {
    for (int s = 0; s < 4; ++s) {
      if (r != s) {
        left[r][s] = pairProduct(parts[r], parts[4 + s]);
        right[r][s] = pairProduct(parts[8 + r], parts[12 + s]);
      }
    }
  }

  // The exponents of the non-zero terms bound the accumulator's window.
  bool any = false;
  int lowest = 0;
  int highest = 0;
  for (const Permutation& p : all_permutations) {
    const PairProduct& l = left[p.row[0]][p.row[1]];
    const PairProduct& r = right[p.row[2]][p.row[3]];
    if (isZero(l) || isZero(r)) {
      continue;
    }
    const int e = l.e + r.e;
    lowest = any && lowest < e ? lowest : e;
    highest = any && highest > e ? highest : e;
    any = true;
  }
  if (!any) {
    return Sign::zero;
  }

  ExactSum sum{lowest, highest, 4};
  for (const Permutation& p : all_permutations) {
    const PairProduct& l = left[p.row[0]][p.row[1]];
    const PairProduct& r = right[p.row[2]][p.row[3]];
    if (isZero(l) || isZero(r)) {
      continue;
    }
    std::uint64_t m[4];
    mulWide(l.m, r.m, m);
    sum.add(m, 4, l.e + r.e, (l.negative != r.negative) != p.odd);
  }
  return sum.sign();
}

}  // namespace quarn_kernel::exact::detail
