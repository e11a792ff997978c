#include <cmath>
#include <cstddef>
#include <cstdint>

#include "quarn/kernel/pgl4.hpp"

#if QUARN_KERNEL_VECTORS && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif

namespace quarn_kernel {
#if QUARN_KERNEL_VECTORS
namespace {
using detail::residual_bound;

// Whether max|mx - I| < residual_bound, with the maximum taken from 0.0 and
// NaN differences ignored. That maximum is below the bound exactly when no
// difference reaches it: a NaN never compares >= and a difference below the
// bound never raises the maximum to it. So the kernels below make one
// comparison per element, in any order, and never form the maximum.

// The iteration is a chain: each product needs the one before it, so its
// speed is the latency of two products. It runs on the matrices held by rows
// (the column-major data of the transpose), because in that form a product
// C = A*B is
//     row i of C = sum over k of a(i, k) * (row k of B),
// so the newest matrix, always the right-hand factor B below, enters as whole
// vectors, while the left-hand factor, a matrix known for a while (M, or the
// X of the step before), is the one broadcast. Element (i, j) still sums
// a(i, k) * b(k, j) over k = 0..3 in order, as PGL4::mul does.
//
// One change of form makes each sum shorter by an addition: PGL4::mul forms
// (((0 + p0) + p1) + p2) + p3, which equals ((p0 + p1) + p2) + (0 + p3) bit
// for bit, and there 0 + p3 is formed beside the chain, in every rounding
// direction. Why: rounding downward, +0.0 + t is t exactly (+0.0 + -0.0 is
// -0.0 there), so both forms are the sum without the +0.0. In the other
// directions adding +0.0 changes nothing but a -0.0 into +0.0. Without it,
// the running sum (p0 + p1) + ... is -0.0 only while every term so far was
// -0.0 (there a sum is -0.0 only when both operands are), and a running sum
// of -0.0 or +0.0 plus a term t gives t, save that +0.0 + -0.0 is +0.0. So
// both sums equal the sum without the +0.0 unless all four terms are -0.0,
// and then both are +0.0.

// A matrix by rows, row i in v[i * per_row] .. v[i * per_row + per_row - 1].
#if defined(__AVX__)
using Vec = detail::F64x4;
constexpr std::size_t lanes = 4;
#else
using Vec = detail::F64x2;
constexpr std::size_t lanes = 2;
#endif
constexpr std::size_t per_row = 4 / lanes;
constexpr std::size_t vectors = 4 * per_row;

struct Mat {
  Vec v[vectors];
};

[[gnu::always_inline]] inline Mat load(const double* rows) noexcept {
  Mat m;
  __builtin_memcpy(&m, rows, sizeof m);
  return m;
}

[[gnu::always_inline]] inline void store(double* rows, const Mat& m) noexcept {
  __builtin_memcpy(rows, &m, sizeof m);
}

// splat[4 * i + k] is a(i, k) in every lane.
struct Splats {
  Vec s[16];
};

[[gnu::always_inline]] inline Splats splats(const Mat& a) noexcept {
  Splats out;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t k = 0; k < 4; ++k) {
      const double e = a.v[i * per_row + k / lanes][k % lanes];
      Vec s;
      for (std::size_t l = 0; l < lanes; ++l) {
        s[l] = e;
      }
      out.s[4 * i + k] = s;
    }
  }
  return out;
}

[[gnu::always_inline]] inline Mat product(const Splats& a, const Mat& b) noexcept {
  Mat c;
  for (std::size_t i = 0; i < 4; ++i) {
    for (std::size_t h = 0; h < per_row; ++h) {
      const Vec p0 = a.s[4 * i + 0] * b.v[0 * per_row + h];
      const Vec p1 = a.s[4 * i + 1] * b.v[1 * per_row + h];
      const Vec p2 = a.s[4 * i + 2] * b.v[2 * per_row + h];
      const Vec p3 = a.s[4 * i + 3] * b.v[3 * per_row + h];
      c.v[i * per_row + h] = ((p0 + p1) + p2) + (Vec{} + p3);
    }
  }
  return c;
}

[[gnu::always_inline]] inline Mat minus(const Mat& a, const Mat& b) noexcept {
  Mat c;
  for (std::size_t i = 0; i < vectors; ++i) {
    c.v[i] = a.v[i] - b.v[i];
  }
  return c;
}

[[gnu::always_inline]] inline bool converged(const Mat& mx, const Mat& id) noexcept {
#if defined(__AVX__)
  const __m256d sign = _mm256_set1_pd(-0.0);
  const __m256d bound = _mm256_set1_pd(residual_bound);
  __m256d reached = _mm256_setzero_pd();
  for (std::size_t i = 0; i < vectors; ++i) {
    const __m256d magnitude = _mm256_andnot_pd(sign, __m256d(mx.v[i] - id.v[i]));
    reached = _mm256_or_pd(reached, _mm256_cmp_pd(magnitude, bound, _CMP_GE_OQ));
  }
  return _mm256_movemask_pd(reached) == 0;
#elif defined(__SSE2__)
  const __m128d sign = _mm_set1_pd(-0.0);
  const __m128d bound = _mm_set1_pd(residual_bound);
  __m128d reached = _mm_setzero_pd();
  for (std::size_t i = 0; i < vectors; ++i) {
    const __m128d magnitude = _mm_andnot_pd(sign, __m128d(mx.v[i] - id.v[i]));
    reached = _mm_or_pd(reached, _mm_cmpge_pd(magnitude, bound));
  }
  return _mm_movemask_pd(reached) == 0;
#else
  bool reached = false;
  for (std::size_t i = 0; i < vectors; ++i) {
    const Vec diff = mx.v[i] - id.v[i];
    for (std::size_t l = 0; l < lanes; ++l) {
      reached = reached || std::fabs(diff[l]) >= residual_bound;
    }
  }
  return !reached;
#endif
}

// The NaN-ignoring maximum of |mx - I| over the 16 elements, taken from 0.0,
// and whether any difference is NaN. The maximum of magnitudes does not
// depend on the order in which they are taken.
struct Residual {
  double value;
  bool nan;
};

[[gnu::always_inline]] inline Residual residual(const Mat& mx, const Mat& id) noexcept {
#if defined(__AVX__)
  const __m256d sign = _mm256_set1_pd(-0.0);
  __m256d largest = _mm256_setzero_pd();
  __m256d nan = _mm256_setzero_pd();
  for (std::size_t i = 0; i < vectors; ++i) {
    const __m256d diff = __m256d(mx.v[i] - id.v[i]);
    // max(a, b) answers b when a is NaN, so NaN differences leave `largest`.
    largest = _mm256_max_pd(_mm256_andnot_pd(sign, diff), largest);
    nan = _mm256_or_pd(nan, _mm256_cmp_pd(diff, diff, _CMP_UNORD_Q));
  }
  const __m128d pair =
      _mm_max_pd(_mm256_castpd256_pd128(largest), _mm256_extractf128_pd(largest, 1));
  const double value = _mm_cvtsd_f64(_mm_max_sd(pair, _mm_unpackhi_pd(pair, pair)));
  return {value, _mm256_movemask_pd(nan) != 0};
#elif defined(__SSE2__)
  const __m128d sign = _mm_set1_pd(-0.0);
  __m128d largest = _mm_setzero_pd();
  __m128d nan = _mm_setzero_pd();
  for (std::size_t i = 0; i < vectors; ++i) {
    const __m128d diff = __m128d(mx.v[i] - id.v[i]);
    largest = _mm_max_pd(_mm_andnot_pd(sign, diff), largest);
    nan = _mm_or_pd(nan, _mm_cmpunord_pd(diff, diff));
  }
  const double value = _mm_cvtsd_f64(_mm_max_sd(largest, _mm_unpackhi_pd(largest, largest)));
  return {value, _mm_movemask_pd(nan) != 0};
#else
  Residual r{0.0, false};
  for (std::size_t i = 0; i < vectors; ++i) {
    const Vec diff = mx.v[i] - id.v[i];
    for (std::size_t l = 0; l < lanes; ++l) {
      const double e = std::fabs(diff[l]);
      if (e != e) {
        r.nan = true;
      } else if (r.value < e) {
        r.value = e;
      }
    }
  }
  return r;
#endif
}

// 2.0 * I: 2.0 * 1.0 and 2.0 * 0.0 are exact, so 2I - MX below subtracts
// from these constants exactly as the formula reads.
constexpr PGL4 two_i =
    PGL4::init({2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 2.0, 0.0, 0.0, 0.0, 0.0, 2.0});
constexpr PGL4 i4 = PGL4::identity();

// The last iterate and M_reg times it, both by rows, and the iterations run.
struct Iterated {
  Mat x;
  Mat mx;
  std::uint32_t iterations;
};

// Each step is X <- X(2I - MX), then the residual of M times the new X. That
// product is the MX of the next step, so it is formed once and serves both:
// two products per iteration instead of three, the same values. One copy of
// the loop serves inverse and inverseReport alike.
[[gnu::noinline]] Iterated iterate(const PGL4& self, double delta,
                                   std::uint32_t max_iter) noexcept {
  // M + delta*I: delta added to the four diagonal elements (storage index
  // 5i, by rows as by columns) and nothing else touched. (Adding -0.0 to the
  // others would change nothing when rounding to nearest, upward or toward
  // zero, but turns +0.0 into -0.0 when rounding downward.)
  Mat m_reg = load(self.data.data());
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t k = 5 * i;
    m_reg.v[k / lanes][k % lanes] = m_reg.v[k / lanes][k % lanes] + delta;
  }

  double norm_sq = 0.0;
  for (std::size_t i = 0; i < vectors; ++i) {
    const Vec squares = m_reg.v[i] * m_reg.v[i];
    for (std::size_t l = 0; l < lanes; ++l) {
      norm_sq = norm_sq + squares[l];
    }
  }

  // X0 = M^T / |M|_F^2: every eigenvalue of M*X0 lies in (0, 1], so the
  // error I - M*X, squared at each step, goes to zero. A zero matrix gives
  // 0/0 here, and NaN all the way through. By rows, X0 is M's own data
  // divided element by element.
  Mat x;
  for (std::size_t i = 0; i < vectors; ++i) {
    Vec n;
    for (std::size_t l = 0; l < lanes; ++l) {
      n[l] = norm_sq;
    }
    x.v[i] = m_reg.v[i] / n;
  }

  Mat mx{};
  std::uint32_t iterations = 0;
  {
    // M by rows, and I and 2I, which read the same by rows as by columns.
    PGL4 m_cols;
    store(m_cols.data.data(), m_reg);
    const PGL4 m_rows = m_cols.transpose();
    const Mat id = load(i4.data.data());
    const Mat twice_id = load(two_i.data.data());
    const Splats m_splats = splats(load(m_rows.data.data()));
    mx = product(m_splats, x);
    while (iterations < max_iter) {
      x = product(splats(x), minus(twice_id, mx));
      mx = product(m_splats, x);
      ++iterations;
      if (converged(mx, id)) {
        break;
      }
    }
  }
  // The result's NaNs, and only those, are made canonical: mx keeps its own
  // for the residual, which ignores them.
  detail::canonicalizeLanes(x.v);
  return {x, mx, iterations};
}

}  // namespace
#endif  // QUARN_KERNEL_VECTORS

PGL4 PGL4::inverse(double delta, std::uint32_t max_iter) const noexcept {
#if QUARN_KERNEL_VECTORS
  PGL4 result;
  store(result.data.data(), iterate(*this, delta, max_iter).x);
  return result.transpose();
#else
  return detail::newtonSchulz(*this, delta, max_iter).x;
#endif
}

#if QUARN_KERNEL_VECTORS
InverseReport detail::inverseReportVectors(const PGL4& m, double delta,
                                           std::uint32_t max_iter) noexcept {
  const Iterated it = iterate(m, delta, max_iter);
  const Residual r = residual(it.mx, load(i4.data.data()));
  PGL4 result;
  store(result.data.data(), it.x);
  return {result.transpose(), it.iterations, r.value, r.value < residual_bound && !r.nan};
}
#endif

}  // namespace quarn_kernel
