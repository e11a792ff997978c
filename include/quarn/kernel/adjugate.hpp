/// @file
/// PGL4::adjugate() and PGL4::closedFormInverse() (declared in pgl4.hpp):
/// their plain definitions, which constant expressions use, and the vector
/// kernels that run at run time. The kernels form the same products,
/// differences and sums as the plain definitions, in the same order, element
/// by element, so both give the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "quarn/config.hpp"
#if QUARN_LANGUAGE_SUPPORTED
#include "quarn/kernel/canonical_nan.hpp"
#include "quarn/kernel/pgl4.hpp"

#if QUARN_KERNEL_VECTORS && (defined(__x86_64__) || defined(__i386__))
#define QUARN_KERNEL_X86 1
#else
#define QUARN_KERNEL_X86 0
#endif

namespace quarn_kernel::detail {

constexpr PGL4 adjugatePlain(const PGL4& m) noexcept {
  PGL4 result{};
  for (std::size_t row = 0; row < 4; ++row) {
    for (std::size_t col = 0; col < 4; ++col) {
      const double minor = minor3(m, col, row);
      result.set(row, col, canonicalNaN((row + col) % 2 == 0 ? minor : 0.0 - minor));
    }
  }
  return result;
}

constexpr PGL4 closedFormInversePlain(const PGL4& m) noexcept {
  const double d = m.det();
  if (magnitude(d) < divisor_floor) {
    return m;
  }
  PGL4 result = adjugatePlain(m);
  for (double& v : result.data) {
    v = canonicalNaN(v / d);
  }
  return result;
}

#if QUARN_KERNEL_VECTORS

// Element (row, col) of the adjugate is the cofactor of element (col, row):
// with (a, b, c) the rows other than col in order and c0 < c1 < c2 the
// columns other than row,
//     minor = (m(a, c0) Dbc(c1, c2) - m(a, c1) Dbc(c0, c2)) + m(a, c2) Dbc(c0, c1),
//     Dbc(p, q) = m(b, p) m(c, q) - m(b, q) m(c, p),
// as minor3 forms it. The kernels below pair the minors so that their
// operands are loads from the matrix, or few shuffles of it:
// (minor(2, j), minor(0, j)) take a = 0, 1 and (b, c) = (1, 3), (2, 3);
// (minor(3, j), minor(1, j)) take a = 0 twice and (b, c) = (1, 2), (2, 3).
// The cofactors of each pair then share one sign, (-1)^j and (-1)^(j + 1).
// det() is the expansion along row 0 over the minors minor(0, j), values
// that both compute in the same way, so it comes with the cofactors.

// Two lanes: SSE2, or AVX without AVX-512.

// Lanes 0 and 1 of the vectors below come from two adjacent elements of one
// column, which need not be 16-byte aligned.
typedef double F64x2u __attribute__((vector_size(16), may_alias, aligned(8)));

// The adjugate's columns, cols[2k] rows 0 and 1 of column k and cols[2k + 1]
// rows 2 and 3, and the determinant.
struct Cofactors {
  F64x2 cols[8];
  double det;
};

[[gnu::always_inline]] inline Cofactors cofactorVectors(const PGL4& m) noexcept {
  const double* e = m.data.data();  // element (row, col) is e[4 * col + row]
  const auto pair = [e](std::size_t i) { return F64x2{*reinterpret_cast<const F64x2u*>(e + i)}; };
  const auto splat = [e](std::size_t i) { return F64x2{e[i], e[i]}; };
  F64x2 rows01[4];  // (m(0, k), m(1, k))
  F64x2 rows12[4];  // (m(1, k), m(2, k))
  F64x2 rows23[4];  // (m(2, k), m(3, k))
  F64x2 row0[4];    // m(0, k) twice
  F64x2 row3[4];    // m(3, k) twice
  for (std::size_t k = 0; k < 4; ++k) {
    rows01[k] = pair(4 * k);
    rows12[k] = pair(4 * k + 1);
    rows23[k] = pair(4 * k + 2);
    row0[k] = splat(4 * k);
    row3[k] = splat(4 * k + 3);
  }
  // Over the column pairs p < q in the order 01 02 03 12 13 23:
  // d13_23[pq] = (D13(p, q), D23(p, q)) and d12_23[pq] = (D12(p, q), D23(p, q)).
  F64x2 d13_23[6];
  F64x2 d12_23[6];
  constexpr std::size_t first[6] = {0, 0, 0, 1, 1, 2};
  constexpr std::size_t second[6] = {1, 2, 3, 2, 3, 3};
  for (std::size_t n = 0; n < 6; ++n) {
    const std::size_t p = first[n];
    const std::size_t q = second[n];
    d13_23[n] = rows12[p] * row3[q] - rows12[q] * row3[p];
    d12_23[n] = rows12[p] * rows23[q] - rows12[q] * rows23[p];
  }
  // For output row j: the columns c0 < c1 < c2 other than j, and the pair
  // indices of (c1, c2), (c0, c2), (c0, c1).
  constexpr std::size_t c[4][3] = {{1, 2, 3}, {0, 2, 3}, {0, 1, 3}, {0, 1, 2}};
  constexpr std::size_t d[4][3] = {{5, 4, 3}, {5, 2, 1}, {4, 2, 0}, {3, 1, 0}};
  F64x2 even[4];  // (minor(2, j), minor(0, j))
  F64x2 odd[4];   // (minor(3, j), minor(1, j))
  for (std::size_t j = 0; j < 4; ++j) {
    even[j] = (rows01[c[j][0]] * d13_23[d[j][0]] - rows01[c[j][1]] * d13_23[d[j][1]]) +
              rows01[c[j][2]] * d13_23[d[j][2]];
    odd[j] = (row0[c[j][0]] * d12_23[d[j][0]] - row0[c[j][1]] * d12_23[d[j][1]]) +
             row0[c[j][2]] * d12_23[d[j][2]];
  }
  Cofactors out;
  out.det = ((e[0] * even[0][1] - e[4] * even[1][1]) + e[8] * even[2][1]) - e[12] * even[3][1];
  for (std::size_t j = 0; j < 4; ++j) {
    if (j % 2 == 0) {
      odd[j] = F64x2{} - odd[j];
    } else {
      even[j] = F64x2{} - even[j];
    }
  }
  // even[j] holds elements (j, 2) and (j, 0) of the adjugate, odd[j] (j, 3)
  // and (j, 1): two rows j, j + 1 make half of each of four columns.
  for (std::size_t h = 0; h < 2; ++h) {
    const std::size_t j = 2 * h;
    out.cols[0 + h] = __builtin_shufflevector(even[j], even[j + 1], 1, 3);
    out.cols[2 + h] = __builtin_shufflevector(odd[j], odd[j + 1], 1, 3);
    out.cols[4 + h] = __builtin_shufflevector(even[j], even[j + 1], 0, 2);
    out.cols[6 + h] = __builtin_shufflevector(odd[j], odd[j + 1], 0, 2);
  }
  return out;
}

[[gnu::always_inline]] inline PGL4 adjugateVectors(const PGL4& m) noexcept {
  const Cofactors cof = cofactorVectors(m);
  PGL4 result;
  F64x2* r = reinterpret_cast<F64x2*>(result.data.data());
  for (std::size_t i = 0; i < 8; ++i) {
    r[i] = cof.cols[i];
  }
  if (rarely(anyNaN(cof.cols))) {
    replaceNaNs(result.data.data(), 16);
  }
  return result;
}

// One result object, written on either branch, so that it is built in place.
[[gnu::always_inline]] inline PGL4 closedFormInverseVectors(const PGL4& m) noexcept {
  const Cofactors cof = cofactorVectors(m);
  PGL4 result;
  F64x2* r = reinterpret_cast<F64x2*>(result.data.data());
  if (__builtin_fabs(cof.det) < divisor_floor) [[unlikely]] {
    const F64x2* src = reinterpret_cast<const F64x2*>(m.data.data());
    for (std::size_t i = 0; i < 8; ++i) {
      r[i] = src[i];
    }
  } else {
    const F64x2 d{cof.det, cof.det};
    F64x2 quotients[8];
    for (std::size_t i = 0; i < 8; ++i) {
      quotients[i] = cof.cols[i] / d;
    }
    for (std::size_t i = 0; i < 8; ++i) {
      r[i] = quotients[i];
    }
    if (rarely(anyNaN(quotients))) {
      replaceNaNs(result.data.data(), 16);
    }
  }
  return result;
}

#if QUARN_KERNEL_X86
// Eight lanes: AVX-512F. Compiled for it by their own attribute, so that a
// build without AVX-512 can still run them on a processor that has it (see
// closedFormInverseDispatched); they are only ever called from such code.
// No lambdas here: a lambda would not carry the attribute.
#define QUARN_AVX512_KERNEL [[gnu::always_inline, gnu::target("avx512f")]] inline

// Element (row, col) is lane 4 * col + row of the matrix's two halves.
#define QUARN_E(row, col) (4 * (col) + (row))
// For a column pair (p, q), four lanes (D13, D23, D12, D23)(p, q) are
// L(p) * R(q) - L(q) * R(p), with L(k) = (m(1, k), m(2, k), m(1, k), m(2, k))
// and R(k) = (m(3, k), m(3, k), m(2, k), m(3, k)).
#define QUARN_L(k) QUARN_E(1, k), QUARN_E(2, k), QUARN_E(1, k), QUARN_E(2, k)
#define QUARN_R(k) QUARN_E(3, k), QUARN_E(3, k), QUARN_E(2, k), QUARN_E(3, k)
// The row-a elements that multiply them: U(c) = (m(0, c), m(1, c), m(0, c), m(0, c)).
#define QUARN_U(c) QUARN_E(0, c), QUARN_E(1, c), QUARN_E(0, c), QUARN_E(0, c)

// Output row j in four lanes: (minor(2, j), minor(0, j), minor(3, j),
// minor(1, j)) = (U(c0) K(c1 c2) - U(c1) K(c0 c2)) + U(c2) K(c0 c1), with
// K(p q) the four lanes above. Rows 0, 1 share one register, rows 2, 3
// another. Returns det(); `lo` and `hi` receive columns 0, 1 and 2, 3.
QUARN_AVX512_KERNEL double cofactorsAvx512(const PGL4& m, F64x8& lo, F64x8& hi) noexcept {
  const F64x8m* half = reinterpret_cast<const F64x8m*>(m.data.data());
  const F64x8 a = half[0];  // columns 0 and 1
  const F64x8 b = half[1];  // columns 2 and 3
  const F64x8 r32 = __builtin_shufflevector(a, b, QUARN_R(3), QUARN_R(2));
  const F64x8 l32 = __builtin_shufflevector(a, b, QUARN_L(3), QUARN_L(2));
  const F64x8 k13_12 = __builtin_shufflevector(a, b, QUARN_L(1), QUARN_L(1)) * r32 -
                       l32 * __builtin_shufflevector(a, b, QUARN_R(1), QUARN_R(1));
  const F64x8 k03_02 = __builtin_shufflevector(a, b, QUARN_L(0), QUARN_L(0)) * r32 -
                       l32 * __builtin_shufflevector(a, b, QUARN_R(0), QUARN_R(0));
  const F64x8 k23_01 = __builtin_shufflevector(a, b, QUARN_L(2), QUARN_L(0)) *
                           __builtin_shufflevector(a, b, QUARN_R(3), QUARN_R(1)) -
                       __builtin_shufflevector(a, b, QUARN_L(3), QUARN_L(1)) *
                           __builtin_shufflevector(a, b, QUARN_R(2), QUARN_R(0));
  const F64x8 k23_23 = __builtin_shufflevector(k23_01, k23_01, 0, 1, 2, 3, 0, 1, 2, 3);
  const F64x8 k13_03 = __builtin_shufflevector(k13_12, k03_02, 0, 1, 2, 3, 8, 9, 10, 11);
  const F64x8 k12_02 = __builtin_shufflevector(k13_12, k03_02, 4, 5, 6, 7, 12, 13, 14, 15);
  const F64x8 k01_01 = __builtin_shufflevector(k23_01, k23_01, 4, 5, 6, 7, 4, 5, 6, 7);
  // Rows 0 (c = 1, 2, 3) and 1 (c = 0, 2, 3); rows 2 (c = 0, 1, 3) and 3 (c = 0, 1, 2).
  F64x8 rows01 = (__builtin_shufflevector(a, b, QUARN_U(1), QUARN_U(0)) * k23_23 -
                  __builtin_shufflevector(a, b, QUARN_U(2), QUARN_U(2)) * k13_03) +
                 __builtin_shufflevector(a, b, QUARN_U(3), QUARN_U(3)) * k12_02;
  F64x8 rows23 = (__builtin_shufflevector(a, b, QUARN_U(0), QUARN_U(0)) * k13_12 -
                  __builtin_shufflevector(a, b, QUARN_U(1), QUARN_U(1)) * k03_02) +
                 __builtin_shufflevector(a, b, QUARN_U(3), QUARN_U(2)) * k01_01;
  const F64x4 g =
      __builtin_shufflevector(a, b, QUARN_E(0, 0), QUARN_E(0, 1), QUARN_E(0, 2), QUARN_E(0, 3)) *
      __builtin_shufflevector(rows01, rows23, 1, 5, 9, 13);
  // Negated: lanes 2, 3 of an even row and 0, 1 of an odd one.
  const F64x8 zero{};
  rows01 = __builtin_shufflevector(rows01, zero - rows01, 0, 1, 10, 11, 12, 13, 6, 7);
  rows23 = __builtin_shufflevector(rows23, zero - rows23, 0, 1, 10, 11, 12, 13, 6, 7);
  // Lanes of rows01: (0, 2) (0, 0) (0, 3) (0, 1) | (1, 2) (1, 0) (1, 3) (1, 1),
  // and likewise for rows23.
  lo = __builtin_shufflevector(rows01, rows23, 1, 5, 9, 13, 3, 7, 11, 15);
  hi = __builtin_shufflevector(rows01, rows23, 0, 4, 8, 12, 2, 6, 10, 14);
  return ((g[0] - g[1]) + g[2]) - g[3];
}
#undef QUARN_U
#undef QUARN_R
#undef QUARN_L
#undef QUARN_E

QUARN_AVX512_KERNEL PGL4 adjugateAvx512(const PGL4& m) noexcept {
  F64x8 lo;
  F64x8 hi;
  (void)cofactorsAvx512(m, lo, hi);
  PGL4 result;
  F64x8m* r = reinterpret_cast<F64x8m*>(result.data.data());
  canonicalizeLanes(lo);
  canonicalizeLanes(hi);
  r[0] = lo;
  r[1] = hi;
  return result;
}

QUARN_AVX512_KERNEL PGL4 closedFormInverseAvx512(const PGL4& m) noexcept {
  F64x8 lo;
  F64x8 hi;
  const double det = cofactorsAvx512(m, lo, hi);
  PGL4 result;
  F64x8m* r = reinterpret_cast<F64x8m*>(result.data.data());
  if (__builtin_fabs(det) < divisor_floor) [[unlikely]] {
    const F64x8m* src = reinterpret_cast<const F64x8m*>(m.data.data());
    r[0] = src[0];
    r[1] = src[1];
  } else {
    const F64x8 d{det, det, det, det, det, det, det, det};
    F64x8 q0 = lo / d;
    F64x8 q1 = hi / d;
    canonicalizeLanes(q0);
    canonicalizeLanes(q1);
    r[0] = q0;
    r[1] = q1;
  }
  return result;
}
#undef QUARN_AVX512_KERNEL

#if !defined(__AVX512F__)
// closedFormInverse in a build without AVX-512: the library picks, once, the
// widest of the kernels above that the processor runs (the 16 divisions
// dominate, and eight lanes hide the rest behind them).
[[nodiscard]] PGL4 closedFormInverseDispatched(const PGL4& m) noexcept;
#endif
#endif  // QUARN_KERNEL_X86

#endif  // QUARN_KERNEL_VECTORS

// The code paths of quarn/kernel/batch.hpp.
enum class BatchPath : std::uint8_t;

// closedFormInverse through one kernel, for tests and benchmarks: the plain
// definition (portable), the two-lane kernel with SSE2 or with AVX2, or the
// eight-lane one (avx512). Panics when the processor lacks the path.
[[nodiscard]] PGL4 closedFormInverseVia(BatchPath path, const PGL4& m) noexcept;

}  // namespace quarn_kernel::detail

namespace quarn_kernel {

constexpr PGL4 PGL4::adjugate() const noexcept {
#if QUARN_KERNEL_VECTORS
  if (!std::is_constant_evaluated()) {
#if QUARN_KERNEL_X86 && defined(__AVX512F__)
    return detail::adjugateAvx512(*this);
#else
    return detail::adjugateVectors(*this);
#endif
  }
#endif
  return detail::adjugatePlain(*this);
}

constexpr PGL4 PGL4::closedFormInverse() const noexcept {
#if QUARN_KERNEL_VECTORS
  if (!std::is_constant_evaluated()) {
#if QUARN_KERNEL_X86 && defined(__AVX512F__)
    return detail::closedFormInverseAvx512(*this);
#elif QUARN_KERNEL_X86
    return detail::closedFormInverseDispatched(*this);
#else
    return detail::closedFormInverseVectors(*this);
#endif
  }
#endif
  return detail::closedFormInversePlain(*this);
}

}  // namespace quarn_kernel

#endif  // QUARN_LANGUAGE_SUPPORTED
