// det(M) for M = diag(2^r_i) N or N diag(2^c_j) has the sign of det(N), since
// 2^r_i > 0. With r_i the smallest exponent in row i, N's elements are the
// integers m 2^(e - r_i); when every one has at most 62 bits, the cofactor
// expansion below stays within its fixed widths: the 2x2 minors of rows 2, 3
// below 2^125 (two limbs), the 3x3 minors below 2^189 (three), the
// determinant below 2^253 (four).
#include "kernel/exact/small_determinant.hpp"

#include <bit>
#include <cstdint>

#include "kernel/exact/fixed_integers.hpp"

namespace quarn_kernel::exact::detail {
namespace {

constexpr int widest = 62;

// The elements of `parts` as integers, row by row when by_rows, else column
// by column (which transposes the matrix: the same determinant). False when
// one needs more than `widest` bits. An all-zero row or column is fine (its
// integers are zeros).
bool scaled(const FloatParts* parts, bool by_rows, std::int64_t n[4][4]) noexcept {
  for (int i = 0; i < 4; ++i) {
    // Line i: row i (elements (i, j)) or column i (elements (j, i)).
    const FloatParts* line[4];
    for (int j = 0; j < 4; ++j) {
      line[j] = by_rows ? &parts[j * 4 + i] : &parts[i * 4 + j];
    }
    int lowest = 0;
    bool any = false;
    for (const FloatParts* p : line) {
      if (p->m != 0) {
        lowest = any && lowest < p->e ? lowest : p->e;
        any = true;
      }
    }
    for (int j = 0; j < 4; ++j) {
      const FloatParts& p = *line[j];
      if (p.m == 0) {
        n[i][j] = 0;
        continue;
      }
      const int shift = p.e - lowest;
      if (shift > widest || std::bit_width(p.m) + shift > widest) {
        return false;
      }
      const auto v = static_cast<std::int64_t>(p.m << static_cast<unsigned>(shift));
      n[i][j] = p.negative ? -v : v;
    }
  }
  return true;
}

// The sign of det(n) by cofactors along row 0, the 3x3 minors along row 1,
// sharing the six 2x2 minors of rows 2 and 3.
Sign integerDeterminantSign(const std::int64_t n[4][4]) noexcept {
  // d[p][q] = n(2, p) n(3, q) - n(2, q) n(3, p), p < q.
  FixedInt<2> d[4][4]{};
  for (int p = 0; p < 4; ++p) {
    for (int q = p + 1; q < 4; ++q) {
      d[p][q] = difference(product(n[2][p], fixedOf(n[3][q])), product(n[2][q], fixedOf(n[3][p])));
    }
  }
  FixedInt<4> det{};
  for (int j = 0; j < 4; ++j) {
    if (n[0][j] == 0) {
      continue;
    }
    // The minor without row 0 and column j: columns a < b < c.
    int cols[3];
    for (int k = 0, c = 0; k < 4; ++k) {
      if (k != j) {
        cols[c++] = k;
      }
    }
    const int a = cols[0];
    const int b = cols[1];
    const int c = cols[2];
    const FixedInt<3> minor = sum(difference(product(n[1][a], d[b][c]), product(n[1][b], d[a][c])),
                                  product(n[1][c], d[a][b]));
    const FixedInt<4> term = product(n[0][j], minor);
    det = j % 2 == 0 ? sum(det, term) : difference(det, term);
  }
  if (isZero(det)) {
    return Sign::zero;
  }
  return isNegative(det) ? Sign::negative : Sign::positive;
}

}  // namespace

std::optional<Sign> smallDeterminantSign(const FloatParts* parts) noexcept {
  std::int64_t n[4][4];
  if (scaled(parts, true, n) || scaled(parts, false, n)) {
    return integerDeterminantSign(n);
  }
  return std::nullopt;
}

}  // namespace quarn_kernel::exact::detail
