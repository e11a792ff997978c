// What every operation of quarn_kernel and quarn_scale computes, written a
// second time as plainly as the mathematics allows: each function below is a
// literal transcription of the operation's defined steps (loops as they are
// defined, sums in the defined order, every operation rounded on its own, no
// shortcut and no vector code), sharing no code and no type with the library.
// The fuzz target compares the library with it bit for bit, NaNs included.
//
// It must be compiled like the library, with -ffp-contract=off (quarn::kernel
// passes the flag on to whatever links it), or the compiler could fuse a
// product into a sum here and there.
//
// Every elementary function goes through one of the ref* functions at the
// top. The library's are correctly rounded, so the reference takes MPFR's,
// which are too (at 53 bits, in binary64's exponent range, subnormals
// rounded once): the only correct answer, computed independently. The square
// root is IEEE 754's correctly rounded one everywhere and is called directly.
#pragma once

#include <mpfr.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace quarn_reference {

// ---- Elementary functions ---------------------------------------------------

// f(x[, y]) correctly rounded to a double by MPFR.
template <typename Evaluate>
double correctlyRounded(Evaluate evaluate) {
  const mpfr_exp_t old_emin = mpfr_get_emin();
  const mpfr_exp_t old_emax = mpfr_get_emax();
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_t r, a, b;
  mpfr_inits2(53, r, a, b, static_cast<mpfr_ptr>(nullptr));
  int t = evaluate(r, a, b);
  t = mpfr_subnormalize(r, t, MPFR_RNDN);
  const double value = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clears(r, a, b, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_emin(old_emin);
  mpfr_set_emax(old_emax);
  return value;
}

inline double refCos(double x) {
  return correctlyRounded([x](mpfr_ptr r, mpfr_ptr a, mpfr_ptr) {
    mpfr_set_d(a, x, MPFR_RNDN);
    return mpfr_cos(r, a, MPFR_RNDN);
  });
}

inline double refSin(double x) {
  return correctlyRounded([x](mpfr_ptr r, mpfr_ptr a, mpfr_ptr) {
    mpfr_set_d(a, x, MPFR_RNDN);
    return mpfr_sin(r, a, MPFR_RNDN);
  });
}

inline double refAcos(double x) {
  return correctlyRounded([x](mpfr_ptr r, mpfr_ptr a, mpfr_ptr) {
    mpfr_set_d(a, x, MPFR_RNDN);
    return mpfr_acos(r, a, MPFR_RNDN);
  });
}

inline double refAtan2(double y, double x) {
  return correctlyRounded([y, x](mpfr_ptr r, mpfr_ptr a, mpfr_ptr b) {
    mpfr_set_d(a, y, MPFR_RNDN);
    mpfr_set_d(b, x, MPFR_RNDN);
    return mpfr_atan2(r, a, b, MPFR_RNDN);
  });
}

// x to the power -1/4, as normalizeDet scales by it (x >= 0 there).
inline double refPowMinusQuarter(double x) {
  return correctlyRounded([x](mpfr_ptr r, mpfr_ptr a, mpfr_ptr) {
    mpfr_set_d(a, x, MPFR_RNDN);
    return mpfr_rootn_si(r, a, -4, MPFR_RNDN);
  });
}

// ---- Values -----------------------------------------------------------------

struct Point {
  double x;
  double y;
  double z;
  double w;
};

// Column-major: element (row, col) is data[col * 4 + row].
struct Matrix {
  std::array<double, 16> data{};

  [[nodiscard]] double get(std::size_t row, std::size_t col) const { return data[col * 4 + row]; }
  void set(std::size_t row, std::size_t col, double value) { data[col * 4 + row] = value; }
};

using RowMajor = std::array<std::array<double, 4>, 4>;
using Cartesian = std::array<double, 3>;
using Lanes = std::array<float, 4>;

enum class Card : std::uint8_t { UW = 0, UX = 1, UY = 2, UZ = 3 };
enum class Trajectory : std::uint8_t { normal = 0, equatorial = 1, antipodal = 2 };

inline constexpr double w_eps = 1e-6;
inline constexpr double norm_floor = 1e-15;
inline constexpr double pi = 3.141592653589793;

// ---- Minimum and maximum where a NaN operand gives way to the other ----------

inline double minIgnoringNaN(double a, double b) {
  if (std::isnan(a)) {
    return b;
  }
  if (std::isnan(b)) {
    return a;
  }
  return b < a ? b : a;
}

inline double maxIgnoringNaN(double a, double b) {
  if (std::isnan(a)) {
    return b;
  }
  if (std::isnan(b)) {
    return a;
  }
  return a < b ? b : a;
}

// ---- The one NaN of every result ----------------------------------------------

// Every result an operation computes is, when NaN, the quiet NaN with bits
// 0x7ff8000000000000 (positive, payload zero), whatever NaN the arithmetic
// formed; values an operation only moves (transpose, the builders' constant
// elements and arguments, an unchanged matrix) keep their bits.
inline double canonical(double v) {
  return std::isnan(v) ? std::bit_cast<double>(std::uint64_t{0x7ff8000000000000}) : v;
}

inline float canonical(float v) {
  return std::isnan(v) ? std::bit_cast<float>(std::uint32_t{0x7fc00000}) : v;
}

inline Point canonical(Point p) {
  return {canonical(p.x), canonical(p.y), canonical(p.z), canonical(p.w)};
}

inline Cartesian canonical(Cartesian c) {
  return {canonical(c[0]), canonical(c[1]), canonical(c[2])};
}

inline Matrix canonical(Matrix m) {
  for (double& v : m.data) {
    v = canonical(v);
  }
  return m;
}

inline Lanes canonical(Lanes l) {
  for (float& v : l) {
    v = canonical(v);
  }
  return l;
}

// ---- Homogeneous point -------------------------------------------------------

inline double dot(Point a, Point b) {
  double sum = a.x * b.x;
  sum = sum + a.y * b.y;
  sum = sum + a.z * b.z;
  sum = sum + a.w * b.w;
  return canonical(sum);
}

inline double norm(Point p) {
  double sum = p.x * p.x;
  sum = sum + p.y * p.y;
  sum = sum + p.z * p.z;
  sum = sum + p.w * p.w;
  return canonical(std::sqrt(sum));
}

inline Point fromCartesian(Cartesian c) {
  return {c[0], c[1], c[2], 1.0};
}

inline Point normalize(Point p) {
  const double n = norm(p);
  if (n < norm_floor) {
    return {0.0, 0.0, 0.0, 1.0};
  }
  return canonical(Point{p.x / n, p.y / n, p.z / n, p.w / n});
}

inline Cartesian cartesian3(Point p) {
  if (std::fabs(p.w) < w_eps) {
    const double n = norm(p);
    if (n < norm_floor) {
      return {0.0, 0.0, 0.0};
    }
    return canonical(Cartesian{p.x / n, p.y / n, p.z / n});
  }
  return canonical(Cartesian{p.x / p.w, p.y / p.w, p.z / p.w});
}

inline bool isSamePoint(Point a, Point b, double tol) {
  const double na = norm(a);
  const double nb = norm(b);
  if (na < tol || nb < tol) {
    return false;
  }
  const double d = std::fabs(dot(a, b)) / (na * nb);
  return d > 1.0 - tol;
}

inline bool isAntipodalTo(Point a, Point b, double tol) {
  return isSamePoint(a, {-b.x, -b.y, -b.z, -b.w}, tol);
}

inline Card pickBestCard(Point p) {
  const double aw = std::fabs(p.w);
  const double ax = std::fabs(p.x);
  const double ay = std::fabs(p.y);
  const double az = std::fabs(p.z);
  if (aw >= ax && aw >= ay && aw >= az) {
    return Card::UW;
  }
  if (ax >= ay && ax >= az) {
    return Card::UX;
  }
  if (ay >= az) {
    return Card::UY;
  }
  return Card::UZ;
}

// ---- Projective transform ------------------------------------------------------

inline Matrix identity() {
  Matrix m;
  for (std::size_t i = 0; i < 4; ++i) {
    m.set(i, i, 1.0);
  }
  return m;
}

inline Matrix fromRowMajor(const RowMajor& rows) {
  Matrix m;
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 4; ++row) {
      m.set(row, col, rows[row][col]);
    }
  }
  return m;
}

inline Point apply(const Matrix& m, Point v) {
  const std::array<double, 4> comp{v.x, v.y, v.z, v.w};
  std::array<double, 4> result{0.0, 0.0, 0.0, 0.0};
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      result[row] = result[row] + m.get(row, col) * comp[col];
    }
  }
  return canonical(Point{result[0], result[1], result[2], result[3]});
}

inline Matrix mul(const Matrix& a, const Matrix& b) {
  Matrix result;
  for (std::size_t col = 0; col < 4; ++col) {
    for (std::size_t row = 0; row < 4; ++row) {
      double sum = 0.0;
      for (std::size_t k = 0; k < 4; ++k) {
        sum = sum + a.get(row, k) * b.get(k, col);
      }
      result.set(row, col, sum);
    }
  }
  return canonical(result);
}

inline Matrix transpose(const Matrix& m) {
  Matrix result;
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      result.set(row, col, m.get(col, row));
    }
  }
  return result;
}

// The determinant of the 3x3 matrix left when row r and column c are struck
// out of m.
inline double minor3(const Matrix& m, std::size_t r, std::size_t c) {
  double s[3][3] = {};
  std::size_t si = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    if (i == r) {
      continue;
    }
    std::size_t sj = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      if (j == c) {
        continue;
      }
      s[si][sj] = m.get(i, j);
      ++sj;
    }
    ++si;
  }
  const double t0 = s[0][0] * (s[1][1] * s[2][2] - s[1][2] * s[2][1]);
  const double t1 = s[0][1] * (s[1][0] * s[2][2] - s[1][2] * s[2][0]);
  const double t2 = s[0][2] * (s[1][0] * s[2][1] - s[1][1] * s[2][0]);
  return (t0 - t1) + t2;
}

inline double det(const Matrix& m) {
  const double p0 = m.get(0, 0) * minor3(m, 0, 0);
  const double p1 = m.get(0, 1) * minor3(m, 0, 1);
  const double p2 = m.get(0, 2) * minor3(m, 0, 2);
  const double p3 = m.get(0, 3) * minor3(m, 0, 3);
  return canonical(((p0 - p1) + p2) - p3);
}

inline Matrix normalizeDet(const Matrix& m) {
  const double d = det(m);
  if (std::fabs(d) < 1e-15) {
    return m;
  }
  const double det_scale = refPowMinusQuarter(std::fabs(d));
  Matrix result = m;
  for (double& v : result.data) {
    v = v * det_scale;
  }
  return canonical(result);
}

// Element (row, col) is the cofactor of element (col, row): the minor with
// row col and column row struck out, negated as 0.0 - minor for odd row + col.
inline Matrix adjugate(const Matrix& m) {
  Matrix result{};
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      const double minor = minor3(m, col, row);
      result.set(row, col, (row + col) % 2 == 0 ? minor : 0.0 - minor);
    }
  }
  return canonical(result);
}

inline Matrix closedFormInverse(const Matrix& m) {
  const double d = det(m);
  if (std::fabs(d) < 1e-15) {
    return m;
  }
  Matrix result = adjugate(m);
  for (double& v : result.data) {
    v = v / d;
  }
  return canonical(result);
}

inline Matrix translate(double tx, double ty, double tz) {
  return {{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, tx, ty, tz, 1.0}};
}

inline Matrix scale(double sx, double sy, double sz) {
  return {{sx, 0.0, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, 0.0, sz, 0.0, 0.0, 0.0, 0.0, 1.0}};
}

inline Matrix rotateZ(double angle) {
  const double c = refCos(angle);
  const double s = refSin(angle);
  return canonical(
      Matrix{{c, s, 0.0, 0.0, -s, c, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}});
}

// ---- Newton-Schulz inverse ------------------------------------------------------

inline Matrix inverse(const Matrix& self, double delta, std::uint32_t max_iter) {
  const Matrix i4 = identity();
  Matrix m_reg = self;
  for (std::size_t i = 0; i < 4; ++i) {
    m_reg.set(i, i, m_reg.get(i, i) + delta);
  }
  const Matrix mt = transpose(m_reg);
  double norm_sq = 0.0;
  for (std::size_t i = 0; i < 16; ++i) {
    norm_sq = norm_sq + m_reg.data[i] * m_reg.data[i];
  }
  Matrix x = mt;
  for (std::size_t i = 0; i < 16; ++i) {
    x.data[i] = x.data[i] / norm_sq;
  }
  for (std::uint32_t iter = 0; iter < max_iter; ++iter) {
    const Matrix mx = mul(m_reg, x);
    Matrix two_i_minus_mx = mx;
    for (std::size_t i = 0; i < 16; ++i) {
      two_i_minus_mx.data[i] = 2.0 * i4.data[i] - mx.data[i];
    }
    x = mul(x, two_i_minus_mx);
    const Matrix residual_check = mul(m_reg, x);
    double residual = 0.0;
    for (std::size_t i = 0; i < 16; ++i) {
      residual = maxIgnoringNaN(residual, std::fabs(residual_check.data[i] - i4.data[i]));
    }
    if (residual < 1e-12) {
      break;
    }
  }
  return canonical(x);
}

struct InverseReport {
  Matrix inverse;
  std::uint32_t iterations;
  double residual;
  bool converged;
};

// inverse's matrix, the iterations run, the NaN-ignoring maximum of
// |M_reg X - I| for the returned X, and convergence: that maximum below
// 1e-12 with no NaN among the 16 differences.
inline InverseReport inverseReport(const Matrix& self, double delta, std::uint32_t max_iter) {
  const Matrix i4 = identity();
  Matrix m_reg = self;
  for (std::size_t i = 0; i < 4; ++i) {
    m_reg.set(i, i, m_reg.get(i, i) + delta);
  }
  std::uint32_t iterations = 0;
  for (std::uint32_t n = 0; n <= max_iter; ++n) {
    // The iterate after n iterations is inverse(self, delta, n); the loop of
    // inverse stops early only when its residual falls below 1e-12.
    const Matrix x = inverse(self, delta, n);
    const Matrix check = mul(m_reg, x);
    double residual = 0.0;
    bool any_nan = false;
    for (std::size_t i = 0; i < 16; ++i) {
      const double difference = std::fabs(check.data[i] - i4.data[i]);
      any_nan = any_nan || difference != difference;
      residual = maxIgnoringNaN(residual, difference);
    }
    iterations = n;
    if (n == max_iter || (n > 0 && residual < 1e-12)) {
      return {x, iterations, residual, residual < 1e-12 && !any_nan};
    }
  }
  return {inverse(self, delta, max_iter), iterations, 0.0, false};  // not reached
}

// ---- Operator constructions -------------------------------------------------------

inline Matrix resonance(const Matrix& a) {
  const Matrix at = transpose(a);
  Matrix result;
  for (std::size_t i = 0; i < 16; ++i) {
    result.data[i] = a.data[i] - at.data[i];
  }
  return canonical(result);
}

inline Matrix projector(const Matrix& jc, double delta) {
  const Matrix i4 = identity();
  const Matrix jct = transpose(jc);
  Matrix jjt = mul(jc, jct);
  for (std::size_t i = 0; i < 4; ++i) {
    jjt.set(i, i, jjt.get(i, i) + delta);
  }
  const Matrix jjt_inv = inverse(jjt, delta, 8);
  const Matrix middle = mul(jct, jjt_inv);
  const Matrix projector_part = mul(middle, jc);
  Matrix pi_lambda = i4;
  for (std::size_t i = 0; i < 16; ++i) {
    pi_lambda.data[i] = pi_lambda.data[i] - projector_part.data[i];
  }
  return canonical(pi_lambda);
}

inline Matrix deformedTensorProduct(const Matrix& x, const Matrix& y, double epsilon) {
  const Matrix linear = mul(x, y);
  Matrix result = linear;
  for (std::size_t i = 0; i < 16; ++i) {
    result.data[i] = result.data[i] + (epsilon * x.data[i]) * y.data[i];
  }
  return canonical(result);
}

// ---- Distances and fast numerics ----------------------------------------------------

inline double fsDistance(Point a, Point b) {
  const double na = norm(a);
  const double nb = norm(b);
  if (na < norm_floor || nb < norm_floor) {
    return 0.0;
  }
  const double d = dot(a, b);
  const double cos_theta = minIgnoringNaN(std::fabs(d) / (na * nb), 1.0);
  return refAcos(cos_theta);
}

inline double wFromDistance(double s_meters, double r_meters) {
  const double q = s_meters / (2.0 * r_meters);
  return canonical(refCos(q));
}

inline double sFromW(double w, double r_meters) {
  const double w_clamped = maxIgnoringNaN(minIgnoringNaN(w, 1.0), -1.0);
  return canonical((2.0 * r_meters) * refAcos(w_clamped));
}

// The bit-pattern estimate and exactly three Newton-Raphson steps. Beyond the
// steps as first defined, the library answers +inf with +0.0 (the limit of
// 1/sqrt(x), where the raw steps give -inf) and lifts a subnormal x into the
// normal range by 2^54, scaling the result back by 2^27; both are part of its
// documented definition.
inline double cordicInvSqrt(double x) {
  if (x <= 0.0) {
    return 0.0;
  }
  if (x == std::numeric_limits<double>::infinity()) {
    return 0.0;
  }
  double scale_back = 1.0;
  if (x < std::numeric_limits<double>::min()) {
    x = x * 0x1p54;
    scale_back = 0x1p27;
  }
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const std::uint64_t magic = 0x5fe6eb50c7b537a9;
  double y = std::bit_cast<double>(magic - (bits >> 1));
  const double half_x = 0.5 * x;
  for (int step = 0; step < 3; ++step) {
    y = y * (1.5 - (half_x * y) * y);
  }
  return canonical(y * scale_back);
}

inline float simdDot4(Lanes a, Lanes b) {
  Lanes p{};
  for (std::size_t lane = 0; lane < 4; ++lane) {
    p[lane] = a[lane] * b[lane];
  }
  return canonical(((p[0] + p[1]) + p[2]) + p[3]);
}

inline Lanes simdNormalize3(Lanes v) {
  const float d = simdDot4(v, v);
  if (d < 1e-15F) {
    return {0.0F, 0.0F, 0.0F, 1.0F};
  }
  const float len = std::sqrt(d);
  Lanes result{};
  for (std::size_t lane = 0; lane < 4; ++lane) {
    result[lane] = v[lane] / len;
  }
  return canonical(result);
}

// ---- Planet scale ------------------------------------------------------------------

inline double planetWFromDistance(double two_r, double s) {
  return canonical(refCos(s / two_r));
}

inline double planetDistanceFromW(double two_r, double w) {
  const double w_clamped = maxIgnoringNaN(minIgnoringNaN(w, 1.0), -1.0);
  return canonical(two_r * refAcos(w_clamped));
}

inline Trajectory trajectoryClass(double two_r, double s) {
  const double w = planetWFromDistance(two_r, s);
  if (std::fabs(w) < 0.01) {
    return Trajectory::equatorial;
  }
  if (w > 0.0) {
    return Trajectory::normal;
  }
  return Trajectory::antipodal;
}

// ---- Field functions ------------------------------------------------------------------

inline double nullFluidDensity(double theta_deg) {
  const double threshold = 85.0;
  if (theta_deg <= threshold) {
    return 0.0;
  }
  const double diff = theta_deg - threshold;
  const double diff_rad = (diff * pi) / 180.0;
  return canonical(diff_rad * diff_rad);
}

inline double orderChaosAngle(Point point) {
  const Point p = normalize(point);
  const double w_abs = std::fabs(p.w);
  const double z_abs = std::fabs(p.z);
  if (w_abs < 1e-15 && z_abs < 1e-15) {
    return 45.0;
  }
  const double angle_rad = refAtan2(z_abs, w_abs);
  return canonical((angle_rad * 180.0) / pi);
}

inline double operationalTime(double c, double d_i, double d_sigma) {
  if (std::fabs(d_sigma) < 1e-15) {
    return 0.0;
  }
  return canonical((c * d_i) / d_sigma);
}

}  // namespace quarn_reference
