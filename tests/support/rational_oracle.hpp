// The exact answers of the predicates by GMP, computed in ways that share
// nothing with the library's: each double becomes the integer M times 2^E
// through frexp and ldexp, each column of a matrix is brought to its
// smallest exponent, and the determinant is expanded by cofactors down the
// first column in mpz integers; dot products are aligned to their smallest
// exponent; samePoint compares all six 2x2 minors of the two vectors in
// mpq rationals; insphere's lifted determinant is eliminated by Gauss in
// mpq rationals, and the perturbed predicates expand the perturbed
// determinant as a polynomial in the moves of its elements (see
// oraclePerturbed). Infinite or NaN inputs have no exact value: the oracle
// answers them as the predicates document (zero, or false).
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <quarn/kernel/exact.hpp>
#include <vector>

namespace quarn_test {

using quarn_kernel::HomVec4;
using quarn_kernel::exact::Sign;

// x = m 2^e exactly, for finite x.
struct Dyadic {
  mpz_class m;
  long e;
};

inline Dyadic dyadicOf(double x) {
  int exponent = 0;
  const double fraction = std::frexp(x, &exponent);  // exact; 0 for 0
  return {mpz_class{std::ldexp(fraction, 53)}, static_cast<long>(exponent) - 53};
}

inline bool allFinite(const double* v, int n) {
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) {
      return false;
    }
  }
  return true;
}

inline Sign signOf(const mpz_class& v) {
  const int s = sgn(v);
  return s > 0 ? Sign::positive : (s < 0 ? Sign::negative : Sign::zero);
}

// The sign of the determinant of the matrix whose element (row, col) is
// columns[col * 4 + row].
inline Sign oracleDeterminantSign(const double* columns) {
  if (!allFinite(columns, 16)) {
    return Sign::zero;
  }
  // m[r][c]: column c scaled by 2^-(its smallest exponent), a positive factor.
  std::array<std::array<mpz_class, 4>, 4> m;
  for (int c = 0; c < 4; ++c) {
    Dyadic d[4];
    long lowest = 0;
    for (int r = 0; r < 4; ++r) {
      d[r] = dyadicOf(columns[c * 4 + r]);
      lowest = r == 0 ? d[r].e : std::min(lowest, d[r].e);
    }
    for (int r = 0; r < 4; ++r) {
      mpz_mul_2exp(m[r][c].get_mpz_t(), d[r].m.get_mpz_t(),
                   static_cast<mp_bitcnt_t>(d[r].e - lowest));
    }
  }
  // Cofactors down column 0; each 3x3 minor by the rule of Sarrus.
  auto minor3 = [&](int skip) {
    int rows[3];
    for (int r = 0, k = 0; r < 4; ++r) {
      if (r != skip) {
        rows[k++] = r;
      }
    }
    const auto& a = m[rows[0]];
    const auto& b = m[rows[1]];
    const auto& c = m[rows[2]];
    mpz_class v = a[1] * b[2] * c[3] + a[2] * b[3] * c[1] + a[3] * b[1] * c[2];
    v -= a[3] * b[2] * c[1] + a[1] * b[3] * c[2] + a[2] * b[1] * c[3];
    return v;
  };
  mpz_class det = 0;
  for (int r = 0; r < 4; ++r) {
    const mpz_class term = m[r][0] * minor3(r);
    if (r % 2 == 0) {
      det += term;
    } else {
      det -= term;
    }
  }
  return signOf(det);
}

inline Sign oracleOrient(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) {
  const double columns[16] = {a.x, a.y, a.z, a.w, b.x, b.y, b.z, b.w,
                              c.x, c.y, c.z, c.w, d.x, d.y, d.z, d.w};
  return oracleDeterminantSign(columns);
}

inline Sign oracleSide(HomVec4 plane, HomVec4 point) {
  const double p[4] = {plane.x, plane.y, plane.z, plane.w};
  const double q[4] = {point.x, point.y, point.z, point.w};
  if (!allFinite(p, 4) || !allFinite(q, 4)) {
    return Sign::zero;
  }
  Dyadic terms[4];
  long lowest = 0;
  for (int i = 0; i < 4; ++i) {
    const Dyadic dp = dyadicOf(p[i]);
    const Dyadic dq = dyadicOf(q[i]);
    terms[i] = {dp.m * dq.m, dp.e + dq.e};
    lowest = i == 0 ? terms[i].e : std::min(lowest, terms[i].e);
  }
  mpz_class sum = 0;
  for (const Dyadic& t : terms) {
    mpz_class shifted;
    mpz_mul_2exp(shifted.get_mpz_t(), t.m.get_mpz_t(), static_cast<mp_bitcnt_t>(t.e - lowest));
    sum += shifted;
  }
  return signOf(sum);
}

inline bool oracleSamePoint(HomVec4 a, HomVec4 b) {
  const double p[4] = {a.x, a.y, a.z, a.w};
  const double q[4] = {b.x, b.y, b.z, b.w};
  if (!allFinite(p, 4) || !allFinite(q, 4)) {
    return false;
  }
  mpq_class x[4];
  mpq_class y[4];
  bool x_zero = true;
  bool y_zero = true;
  for (int i = 0; i < 4; ++i) {
    x[i] = p[i];  // mpq_set_d: exact
    y[i] = q[i];
    x_zero = x_zero && x[i] == 0;
    y_zero = y_zero && y[i] == 0;
  }
  if (x_zero || y_zero) {
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      if (x[i] * y[j] != x[j] * y[i]) {
        return false;
      }
    }
  }
  return true;
}

// The lifted point (x w, y w, z w, x^2 + y^2 + z^2, w^2), exactly.
inline std::array<mpq_class, 5> liftedOf(HomVec4 p) {
  const mpq_class x{p.x};
  const mpq_class y{p.y};
  const mpq_class z{p.z};
  const mpq_class w{p.w};
  return {x * w, y * w, z * w, x * x + y * y + z * z, w * w};
}

// The sign of det(m) by Gaussian elimination in rationals.
inline Sign rationalDeterminantSign(std::vector<std::vector<mpq_class>> m) {
  const std::size_t n = m.size();
  int sign = 1;
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t pivot = col;
    while (pivot < n && m[pivot][col] == 0) {
      ++pivot;
    }
    if (pivot == n) {
      return Sign::zero;
    }
    if (pivot != col) {
      std::swap(m[pivot], m[col]);
      sign = -sign;
    }
    sign *= sgn(m[col][col]);
    for (std::size_t r = col + 1; r < n; ++r) {
      if (m[r][col] != 0) {
        const mpq_class f = m[r][col] / m[col][col];
        for (std::size_t k = col; k < n; ++k) {
          m[r][k] -= f * m[col][k];
        }
      }
    }
  }
  return sign > 0 ? Sign::positive : Sign::negative;
}

inline bool allFinite(std::initializer_list<HomVec4> points) {
  for (const HomVec4& p : points) {
    const double v[4] = {p.x, p.y, p.z, p.w};
    if (!allFinite(v, 4)) {
      return false;
    }
  }
  return true;
}

inline Sign oracleInsphere(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) {
  if (!allFinite({a, b, c, d, e})) {
    return Sign::zero;
  }
  std::vector<std::vector<mpq_class>> m(5, std::vector<mpq_class>(5));
  const HomVec4 p[5] = {a, b, c, d, e};
  for (int col = 0; col < 5; ++col) {
    const std::array<mpq_class, 5> l = liftedOf(p[col]);
    for (int row = 0; row < 5; ++row) {
      m[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] =
          l[static_cast<std::size_t>(row)];
    }
  }
  return rationalDeterminantSign(m);
}

// The perturbed predicates from their definition: the lifted matrix M (its
// rows 0, 1, 2, 4 for orient, all five for insphere) with element (r, c)
// moved by t_(r, c) = epsilon^(2^i(r, c)), i from the row and the rank of
// point c by its key (lexicographic x, y, z, w):
//   i = rank                      for row 3 (insphere only),
//   i = 5 + 4 rank + r'           for insphere, r' = 0, 1, 2, 3 for rows 0, 1, 2, 4,
//   i = 4 rank + r'               for orient.
// det(M + T) is expanded over every permutation and every choice, column by
// column, of the element or its move, into a polynomial in the t whose
// monomials are sets of moves; the set's bit mask is its power of epsilon,
// and the sign as epsilon goes to 0 is that of the lowest non-zero one.
// Zero when two points are the same vector, or a coordinate is not finite.
inline Sign oraclePerturbed(const HomVec4* points, int n) {
  for (int i = 0; i < n; ++i) {
    if (!allFinite({points[i]})) {
      return Sign::zero;
    }
  }
  auto key = [&](int i) {
    const HomVec4& p = points[i];
    return std::array<double, 4>{p.x, p.y, p.z, p.w};
  };
  std::vector<int> order(static_cast<std::size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int i, int j) { return key(i) < key(j); });
  std::vector<int> rank(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) {
    rank[static_cast<std::size_t>(order[static_cast<std::size_t>(k)])] = k;
    if (k > 0 &&
        key(order[static_cast<std::size_t>(k)]) == key(order[static_cast<std::size_t>(k - 1)])) {
      return Sign::zero;
    }
  }
  const std::vector<int> rows =
      n == 5 ? std::vector<int>{0, 1, 2, 3, 4} : std::vector<int>{0, 1, 2, 4};
  auto bit = [&](int row, int col) {
    const int r = row == 4 ? 3 : row;
    const int k = rank[static_cast<std::size_t>(col)];
    if (n == 5) {
      return row == 3 ? k : 5 + 4 * k + r;
    }
    return 4 * k + r;
  };
  std::vector<std::array<mpq_class, 5>> lifted;
  for (int c = 0; c < n; ++c) {
    lifted.push_back(liftedOf(points[c]));
  }
  std::map<std::uint32_t, mpq_class> coefficient;
  std::vector<int> perm(static_cast<std::size_t>(n));
  std::iota(perm.begin(), perm.end(), 0);
  do {
    int inversions = 0;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        inversions += perm[static_cast<std::size_t>(i)] > perm[static_cast<std::size_t>(j)] ? 1 : 0;
      }
    }
    for (unsigned moved = 0; moved < (1U << static_cast<unsigned>(n)); ++moved) {
      std::uint32_t mask = 0;
      mpq_class value = inversions % 2 == 0 ? 1 : -1;
      for (int c = 0; c < n; ++c) {
        const int row = rows[static_cast<std::size_t>(perm[static_cast<std::size_t>(c)])];
        if ((moved >> static_cast<unsigned>(c) & 1U) != 0) {
          mask |= 1U << static_cast<unsigned>(bit(row, c));
        } else {
          value *= lifted[static_cast<std::size_t>(c)][static_cast<std::size_t>(row)];
        }
      }
      if (value != 0) {
        coefficient[mask] += value;
      }
    }
  } while (std::next_permutation(perm.begin(), perm.end()));
  for (const auto& [mask, value] : coefficient) {
    if (value != 0) {
      return sgn(value) > 0 ? Sign::positive : Sign::negative;
    }
  }
  return Sign::zero;
}

}  // namespace quarn_test
