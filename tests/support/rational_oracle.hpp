// The exact answers of the predicates by GMP, computed in ways that share
// nothing with the library's: each double becomes the integer M times 2^E
// through frexp and ldexp, each column of a matrix is brought to its
// smallest exponent, and the determinant is expanded by cofactors down the
// first column in mpz integers; dot products are aligned to their smallest
// exponent; samePoint compares all six 2x2 minors of the two vectors in
// mpq rationals. Infinite or NaN inputs have no exact value: the oracle
// answers them as the predicates document (zero, or false).
#pragma once

#include <gmpxx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <quarn/kernel/exact.hpp>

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

}  // namespace quarn_test
