// The Leibniz formula in integers, as for the 4x4 determinant
// (exact_determinant.cpp): every element of the lifted matrix is a product of
// two coordinates, or (row 3) a sum of three squares, so each term of a k x k
// minor, with its row-3 element expanded, is a signed product of 2k doubles.
// With each double written m 2^e (float_parts.hpp) that is an integer of at
// most 2k * 53 bits worth 2^(sum of the 2k exponents), and BasicExactSum adds
// all of them exactly. A 5x5 minor has 120 permutations, 360 terms of ten
// significands: slow beside the filters, and only reached when they and the
// integer stage could not decide.
#include "kernel/exact/lifted_minor.hpp"

#include <algorithm>
#include <cstdint>

#include "kernel/exact/exact_sum.hpp"
#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/wide_multiply.hpp"

namespace quarn_kernel::exact::detail {
namespace {

constexpr int max_factors = 2 * lifted_rows;
// Ten significands below 2^53: 530 bits, nine limbs; ten exponents in
// [-1074, 1023].
constexpr int max_term_limbs = 9;
using LiftedSum = BasicExactSum<max_term_limbs, max_factors*(1023 + 1074)>;

// One term: the product of its factors' significands, its exponent, its sign.
struct Term {
  std::uint64_t m[max_term_limbs];
  int limbs;
  int e;
  bool negative;
};

// The two coordinates (0: x, 1: y, 2: z, 3: w) whose product is element
// (row, column) of the lifted matrix, for rows other than 3; for row 3,
// square `part` (0, 1, 2) of the sum.
struct Factors {
  int first;
  int second;
};

constexpr Factors factorsOf(int row, int part) noexcept {
  if (row == lifted_sum_row) {
    return {part, part};
  }
  return row == 4 ? Factors{3, 3} : Factors{row, 3};
}

void multiply(Term& t, const FloatParts& p) noexcept {
  std::uint64_t carry = 0;
  for (int i = 0; i < t.limbs; ++i) {
    const Product128 q = mulWide(t.m[i], p.m);
    t.m[i] = q.lo + carry;
    carry = q.hi + static_cast<std::uint64_t>(t.m[i] < carry);
  }
  if (carry != 0) {
    t.m[t.limbs++] = carry;
  }
  t.e += p.e;
  t.negative = t.negative != p.negative;
}

// Calls f(term) for every non-zero term of the minor; with Products false
// only the term's exponent is formed (the first pass wants no more).
template <bool Products, typename F>
void forEachTerm(const FloatParts (*parts)[4], const int* row, const int* column, int k,
                 F&& f) noexcept {
  int perm[lifted_rows];
  for (int i = 0; i < k; ++i) {
    perm[i] = i;
  }
  do {
    int inversions = 0;
    int sum_column = -1;  // the column whose element comes from row 3
    for (int i = 0; i < k; ++i) {
      for (int j = i + 1; j < k; ++j) {
        inversions += perm[i] > perm[j] ? 1 : 0;
      }
      if (row[perm[i]] == lifted_sum_row) {
        sum_column = i;
      }
    }
    const int parts_count = sum_column < 0 ? 1 : 3;
    for (int part = 0; part < parts_count; ++part) {
      Term t{{1}, 1, 0, inversions % 2 == 1};
      bool zero = false;
      for (int i = 0; i < k && !zero; ++i) {
        const Factors fa = factorsOf(row[perm[i]], part);
        const FloatParts& a = parts[column[i]][fa.first];
        const FloatParts& b = parts[column[i]][fa.second];
        if (a.m == 0 || b.m == 0) {
          zero = true;
          break;
        }
        if constexpr (Products) {
          multiply(t, a);
          multiply(t, b);
        } else {
          t.e += a.e + b.e;
        }
      }
      if (!zero) {
        f(t);
      }
    }
  } while (std::next_permutation(perm, perm + k));
}

}  // namespace

Sign liftedMinorSign(const HomVec4* points, unsigned rows, unsigned columns) noexcept {
  int row[lifted_rows];
  int column[lifted_rows];
  int k = 0;
  int kc = 0;
  for (int i = 0; i < lifted_rows; ++i) {
    if ((rows >> static_cast<unsigned>(i) & 1U) != 0) {
      row[k++] = i;
    }
    if ((columns >> static_cast<unsigned>(i) & 1U) != 0) {
      column[kc++] = i;
    }
  }
  if (k == 0) {
    return Sign::positive;
  }
  FloatParts parts[lifted_rows][4];
  for (int i = 0; i < kc; ++i) {
    const HomVec4& p = points[column[i]];
    const int c = column[i];
    parts[c][0] = partsOf(p.x);
    parts[c][1] = partsOf(p.y);
    parts[c][2] = partsOf(p.z);
    parts[c][3] = partsOf(p.w);
  }
  // The exponents of the non-zero terms bound the accumulator's window.
  bool any = false;
  int lowest = 0;
  int highest = 0;
  forEachTerm<false>(parts, row, column, k, [&](const Term& t) {
    lowest = any && lowest < t.e ? lowest : t.e;
    highest = any && highest > t.e ? highest : t.e;
    any = true;
  });
  if (!any) {
    return Sign::zero;
  }
  LiftedSum sum{lowest, highest, max_term_limbs};
  forEachTerm<true>(parts, row, column, k,
                    [&](const Term& t) { sum.add(t.m, t.limbs, t.e, t.negative); });
  return sum.sign();
}

}  // namespace quarn_kernel::exact::detail
