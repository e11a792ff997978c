// Prints src/kernel/elementary/tables.cpp: the constants of the correctly
// rounded elementary functions, computed with MPFR. A test runs it and
// compares its output with the checked-in file, so every constant there is
// exactly what MPFR gives.
#include <mpfr.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/checked_output.hpp"
#include "kernel/elementary/tables.hpp"

namespace {

constexpr mpfr_prec_t work_precision = 4096;

// Fraction bits of a value in [0, 1) as 64-bit words, most significant first.
void printWords(const char* name, mpfr_t value, int words) {
  mpfr_t v, w;
  mpfr_init2(v, work_precision);
  mpfr_init2(w, work_precision);
  mpfr_set(v, value, MPFR_RNDN);
  std::printf("const std::uint64_t %s[%d] = {", name, words);
  for (int i = 0; i < words; ++i) {
    mpfr_mul_2ui(v, v, 64, MPFR_RNDN);
    mpfr_floor(w, v);
    mpfr_sub(v, v, w, MPFR_RNDN);
    // mpfr_get_ui is limited to unsigned long, which is 64 bits on our hosts.
    // unsigned long is 64 bits on the hosts that build the tests.
    const unsigned long word = mpfr_get_ui(w, MPFR_RNDZ);
    std::printf("%s0x%016lxULL,", i % 3 == 0 ? "\n    " : " ", word);
  }
  std::printf("};\n\n");
  mpfr_clear(v);
  mpfr_clear(w);
}

// hi = value rounded to double, lo = (value - hi) rounded to double.
void splitDouble(mpfr_t value, double& hi, double& lo) {
  mpfr_t r;
  mpfr_init2(r, work_precision);
  hi = mpfr_get_d(value, MPFR_RNDN);
  mpfr_sub_d(r, value, hi, MPFR_RNDN);
  lo = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(r);
}

void printDouble(double x) {
  std::printf("%a", x);
}

void printSinCosTable() {
  mpfr_t angle, sn, cs;
  mpfr_inits2(work_precision, angle, sn, cs, static_cast<mpfr_ptr>(nullptr));
  std::printf("// sin(j pi/512) and cos(j pi/512) for j = 0 .. 255 as double-doubles.\n");
  std::printf("const double sin_cos_table[256][4] = {\n");
  for (int j = 0; j < 256; ++j) {
    mpfr_const_pi(angle, MPFR_RNDN);
    mpfr_mul_ui(angle, angle, static_cast<unsigned long>(j), MPFR_RNDN);
    mpfr_div_ui(angle, angle, 512, MPFR_RNDN);
    mpfr_sin_cos(sn, cs, angle, MPFR_RNDN);
    double row[4];
    splitDouble(sn, row[0], row[1]);
    splitDouble(cs, row[2], row[3]);
    std::printf("    {");
    for (int i = 0; i < 4; ++i) {
      std::printf(i == 0 ? "" : ", ");
      printDouble(row[i]);
    }
    std::printf("},\n");
  }
  std::printf("};\n\n");
  mpfr_clears(angle, sn, cs, static_cast<mpfr_ptr>(nullptr));
}

// Taylor coefficients g[0 .. count) of G(z) = asin(sqrt z) / sqrt z at z0 in
// [0, 1/2]. G + 2 z G' = h with h(z) = (1 - z)^(-1/2), and h satisfies
// 2 (1 - z) h' = h; comparing coefficients of (z - z0)^n gives
//   h[n + 1] = (2n + 1) h[n] / (2 (1 - z0) (n + 1)),
//   g[n + 1] = (h[n] - (2n + 1) g[n]) / (2 z0 (n + 1)).
// The second recurrence divides by z0 and loses about -log2(z0) bits per
// step, far fewer than the working precision holds. At z0 = 0:
// g[n] = binomial(2n, n) / (4^n (2n + 1)).
void asinRatioCoefficients(double z0, mpfr_t* g, int count) {
  mpfr_t z, h, t, u;
  mpfr_inits2(work_precision, z, h, t, u, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(z, z0, MPFR_RNDN);
  if (z0 == 0.0) {
    mpfr_set_ui(t, 1, MPFR_RNDN);  // binomial(2n, n) / 4^n
    for (int n = 0; n < count; ++n) {
      mpfr_div_ui(g[n], t, 2 * static_cast<unsigned long>(n) + 1, MPFR_RNDN);
      mpfr_mul_ui(t, t, 2 * static_cast<unsigned long>(n) + 1, MPFR_RNDN);
      mpfr_div_ui(t, t, 2 * static_cast<unsigned long>(n) + 2, MPFR_RNDN);
    }
  } else {
    mpfr_ui_sub(u, 1, z, MPFR_RNDN);
    mpfr_rec_sqrt(h, u, MPFR_RNDN);
    mpfr_sqrt(t, z, MPFR_RNDN);
    mpfr_asin(g[0], t, MPFR_RNDN);
    mpfr_div(g[0], g[0], t, MPFR_RNDN);
    for (int n = 0; n + 1 < count; ++n) {
      mpfr_mul_ui(t, g[n], 2 * static_cast<unsigned long>(n) + 1, MPFR_RNDN);
      mpfr_sub(t, h, t, MPFR_RNDN);
      mpfr_div(t, t, z, MPFR_RNDN);
      mpfr_div_ui(g[n + 1], t, 2 * static_cast<unsigned long>(n) + 2, MPFR_RNDN);
      mpfr_mul_ui(h, h, 2 * static_cast<unsigned long>(n) + 1, MPFR_RNDN);
      mpfr_div(h, h, u, MPFR_RNDN);
      mpfr_div_ui(h, h, 2 * static_cast<unsigned long>(n) + 2, MPFR_RNDN);
    }
  }
  mpfr_clears(z, h, t, u, static_cast<mpfr_ptr>(nullptr));
}

void printAsinRatioTable() {
  constexpr int count = quarn_kernel::cr::detail::asin_ratio_degree + 1;
  mpfr_t g[count];
  for (mpfr_t& c : g) {
    mpfr_init2(c, work_precision);
  }
  std::printf(
      "// Taylor coefficients of G(z) = asin(sqrt z) / sqrt z at z = j/256,\n"
      "// j = 0 .. 64: G hi, G lo, G' hi, G' lo, then the coefficients of\n"
      "// (z - j/256)^2 .. (z - j/256)^%d.\n",
      count - 1);
  std::printf("const double asin_ratio_table[%d][%d] = {\n",
              quarn_kernel::cr::detail::asin_ratio_size, count + 2);
  for (int j = 0; j < quarn_kernel::cr::detail::asin_ratio_size; ++j) {
    asinRatioCoefficients(j / 256.0, g, count);
    double hi, lo;
    std::printf("    {");
    splitDouble(g[0], hi, lo);
    std::printf("%a, %a, ", hi, lo);
    splitDouble(g[1], hi, lo);
    std::printf("%a, %a", hi, lo);
    for (int n = 2; n < count; ++n) {
      std::printf(", %a", mpfr_get_d(g[n], MPFR_RNDN));
    }
    std::printf("},\n");
  }
  std::printf("};\n\n");
  for (mpfr_t& c : g) {
    mpfr_clear(c);
  }
}

void printAsinRatioVectorTable() {
  namespace d = quarn_kernel::cr::detail;
  constexpr int count = d::asin_ratio_vector_degree + 1;
  mpfr_t g[count];
  for (mpfr_t& c : g) {
    mpfr_init2(c, work_precision);
  }
  double rows[count + 3][d::asin_ratio_vector_centers] = {};
  for (int j = 0; j < d::asin_ratio_vector_centers; ++j) {
    // j h, exact.
    const double center = static_cast<double>(j) * d::asin_ratio_vector_step;
    asinRatioCoefficients(center, g, count);
    rows[0][j] = center;
    splitDouble(g[0], rows[1][j], rows[2][j]);
    splitDouble(g[1], rows[3][j], rows[4][j]);
    for (int n = 2; n < count; ++n) {
      rows[n + 3][j] = mpfr_get_d(g[n], MPFR_RNDN);
    }
  }
  std::printf(
      "// The same coefficients at the centres j h, j = 0 .. 15, by rows:\n"
      "// centre, G hi, G lo, G' hi, G' lo, coefficients 2 .. %d.\n",
      count - 1);
  std::printf("alignas(64) const double asin_ratio_vector_table[%d][%d] = {\n", count + 3,
              d::asin_ratio_vector_centers);
  for (const auto& row : rows) {
    std::printf("    {");
    for (int j = 0; j < d::asin_ratio_vector_centers; ++j) {
      std::printf("%s%a", j == 0 ? "" : j % 4 == 0 ? ",\n     " : ", ", row[j]);
    }
    std::printf("},\n");
  }
  std::printf("};\n\n");
  for (mpfr_t& c : g) {
    mpfr_clear(c);
  }
}

// Rows of acos(c), pi - acos(c), asin(c) and the Taylor coefficients of asin
// at c = (first - j) / denominator, j = 0 .. size - 1, up to degree `degree`.
// With g(x) = (1 - x^2)^(-1/2) = sum b[n] (x - c)^n, (1 - x^2) g' = x g gives
//   b[n + 1] = ((2n + 1) c b[n] + n b[n - 1]) / ((1 - c^2) (n + 1)),
// and asin's coefficient of degree n >= 1 is b[n - 1] / n.
void printAsinTaylorRows(int first, int size, int denominator, int degree) {
  constexpr int max_degree = 16;
  mpfr_t c, one_minus, pi, half_pi, a0, value, b[max_degree], next;
  mpfr_inits2(work_precision, c, one_minus, pi, half_pi, a0, value, next,
              static_cast<mpfr_ptr>(nullptr));
  for (mpfr_t& v : b) {
    mpfr_init2(v, work_precision);
  }
  mpfr_const_pi(pi, MPFR_RNDN);
  mpfr_div_2ui(half_pi, pi, 1, MPFR_RNDN);
  for (int j = 0; j < size; ++j) {
    mpfr_set_ui(c, static_cast<unsigned long>(first) - static_cast<unsigned long>(j), MPFR_RNDN);
    mpfr_div_ui(c, c, static_cast<unsigned long>(denominator), MPFR_RNDN);
    mpfr_sqr(one_minus, c, MPFR_RNDN);
    mpfr_ui_sub(one_minus, 1, one_minus, MPFR_RNDN);
    mpfr_rec_sqrt(b[0], one_minus, MPFR_RNDN);
    for (int n = 0; n + 1 < degree; ++n) {
      mpfr_mul(next, c, b[n], MPFR_RNDN);
      mpfr_mul_ui(next, next, 2 * static_cast<unsigned long>(n) + 1, MPFR_RNDN);
      if (n > 0) {
        mpfr_mul_ui(value, b[n - 1], static_cast<unsigned long>(n), MPFR_RNDN);
        mpfr_add(next, next, value, MPFR_RNDN);
      }
      mpfr_div(next, next, one_minus, MPFR_RNDN);
      mpfr_div_ui(b[n + 1], next, static_cast<unsigned long>(n) + 1, MPFR_RNDN);
    }
    mpfr_asin(a0, c, MPFR_RNDN);
    double hi, lo;
    std::printf("    {");
    mpfr_sub(value, half_pi, a0, MPFR_RNDN);
    splitDouble(value, hi, lo);
    std::printf("%a, %a, ", hi, lo);
    mpfr_add(value, half_pi, a0, MPFR_RNDN);
    splitDouble(value, hi, lo);
    std::printf("%a, %a, ", hi, lo);
    splitDouble(a0, hi, lo);
    std::printf("%a, %a, ", hi, lo);
    splitDouble(b[0], hi, lo);
    std::printf("%a, %a", hi, lo);
    for (int n = 2; n <= degree; ++n) {
      mpfr_div_ui(value, b[n - 1], static_cast<unsigned long>(n), MPFR_RNDN);
      std::printf(", %a", mpfr_get_d(value, MPFR_RNDN));
    }
    std::printf("},\n");
  }
  mpfr_clears(c, one_minus, pi, half_pi, a0, value, next, static_cast<mpfr_ptr>(nullptr));
  for (mpfr_t& v : b) {
    mpfr_clear(v);
  }
}

void printAtanTable() {
  mpfr_t a;
  mpfr_init2(a, work_precision);
  const int size = quarn_kernel::cr::detail::atan_table_size;
  std::printf("// atan(i/%d) for i = 0 .. %d as double-doubles.\n", size - 1, size - 1);
  std::printf("const double atan_table[%d][2] = {\n", size);
  for (int i = 0; i < size; ++i) {
    mpfr_set_ui(a, static_cast<unsigned long>(i), MPFR_RNDN);
    mpfr_div_ui(a, a, static_cast<unsigned long>(size - 1), MPFR_RNDN);
    mpfr_atan(a, a, MPFR_RNDN);
    double hi, lo;
    splitDouble(a, hi, lo);
    std::printf("    {%a, %a},\n", hi, lo);
  }
  std::printf("};\n\n");
  mpfr_clear(a);
}

}  // namespace

int main() {
  mpfr_t pi, v;
  mpfr_inits2(work_precision, pi, v, static_cast<mpfr_ptr>(nullptr));
  mpfr_const_pi(pi, MPFR_RNDN);

  std::printf(
      "// Generated by tests/elementary/generate_tables.cpp from MPFR; do not edit.\n"
      "// The test elementary.tables_are_generated checks that they agree.\n"
      "// clang-format off\n"
      "#include \"kernel/elementary/tables.hpp\"\n\n"
      "namespace quarn_kernel::cr::detail {\n\n");

  std::printf("// 2/pi = sum of two_over_pi_bits[i] * 2^(-64 (i + 1)).\n");
  mpfr_ui_div(v, 2, pi, MPFR_RNDN);
  printWords("two_over_pi_bits", v, quarn_kernel::cr::detail::two_over_pi_words);

  std::printf("// pi/4 = sum of pi_bits[i] * 2^(-64 (i + 1)); pi = that * 4.\n");
  mpfr_div_ui(v, pi, 4, MPFR_RNDN);
  printWords("pi_bits", v, quarn_kernel::cr::detail::pi_words);

  double hi, lo;
  mpfr_div_ui(v, pi, 2, MPFR_RNDN);
  splitDouble(v, hi, lo);
  std::printf("const DoubleDouble half_pi = {");
  printDouble(hi);
  std::printf(", ");
  printDouble(lo);
  std::printf("};\n\n");

  // pi/2 as three doubles, each the rounding of what the previous leave.
  std::printf("const double half_pi_parts[3] = {");
  for (int i = 0; i < 3; ++i) {
    const double part = mpfr_get_d(v, MPFR_RNDN);
    mpfr_sub_d(v, v, part, MPFR_RNDN);
    std::printf(i == 0 ? "" : ", ");
    printDouble(part);
  }
  std::printf("};\n\n");

  printSinCosTable();
  printAsinRatioTable();
  {
    namespace d = quarn_kernel::cr::detail;
    std::printf(
        "// acos(c), pi - acos(c) and asin(c), hi and lo, then the Taylor\n"
        "// coefficients of asin at c: degree 1 hi, lo, degrees 2 .. %d. By 1 - c:\n"
        "// 64 steps per binade, 1/8 + i/512, 1/4 + i/256, 1/2 + i/128 and 1.\n",
        d::asin_taylor_degree);
    std::printf("const double asin_taylor_table[%d][%d] = {\n", d::asin_taylor_size,
                d::asin_taylor_degree + 7);
    printAsinTaylorRows(448, 64, 512, d::asin_taylor_degree);
    printAsinTaylorRows(192, 64, 256, d::asin_taylor_degree);
    printAsinTaylorRows(64, 65, 128, d::asin_taylor_degree);
    std::printf("};\n\n");
  }
  printAsinRatioVectorTable();
  printAtanTable();

  std::printf("}  // namespace quarn_kernel::cr::detail\n");
  mpfr_clears(pi, v, static_cast<mpfr_ptr>(nullptr));
  return quarn_common::finishOutput("quarn-elementary-tables", 0);
}
