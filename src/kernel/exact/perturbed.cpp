// orientPerturbed and inspherePerturbed: Simulation of Simplicity
// (Edelsbrunner and Mücke) on the lifted matrix (lifted_minor.hpp).
//
// The points of a call are ranked by their coordinates, lexicographically by
// x, then y, z, w, as numbers: a key of the points alone, so that every call
// on the same points ranks them alike whatever the argument order. The
// columns are put in rank order (each swap flips the sign), and element
// (row r, column of rank c) is moved by epsilon^(2^i) with
//     i = c                   for r = 3, the lifted x^2 + y^2 + z^2,
//     i = 5 + 4 c + r'        for r' = 0, 1, 2, 3 the rows x w, y w, z w, w^2,
// all before any other: the lifted coordinate moves most, by rank, then the
// others, point by point. orientPerturbed's 4x4 matrix is the lifted
// matrix's rows 0, 1, 2, 4 (the points x/w in the chart w^2 > 0), with the
// same order of its elements, so both predicates see one perturbed set.
//
// The perturbed determinant is a polynomial in epsilon. The coefficient of
// the product of the moves of a set S of elements with distinct rows and
// columns is sgn(S) times the minor without S's rows and columns, sgn(S)
// the sign of the permutation that S completes with the remaining rows and
// columns in order; the exponents 2^i make the products of different sets
// different powers of epsilon, the set's exponent its bit mask. So the sign
// as epsilon goes to 0 is that of the first non-zero coefficient in the
// order of the masks: the tables below list every such set in that order,
// and the last, a full permutation, has the empty minor 1: the answer is
// never zero.
//
// Where the four points of a sphere are not coplanar, the first steps (one
// lifted element moved, the minor an orient() of the other four points)
// decide: the cost beyond insphere() is a few orient() calls. The others use
// the exact minors of lifted_minor.cpp.
#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "kernel/exact/float_parts.hpp"
#include "kernel/exact/lifted_minor.hpp"
#include "quarn/kernel/exact.hpp"

namespace quarn_kernel::exact {
namespace {

// One set S: its mask (the exponent of epsilon), the rows and columns it
// removes, and sgn(S).
struct Step {
  std::uint32_t mask;
  std::uint8_t rows;
  std::uint8_t columns;
  std::int8_t sign;
};

// 1546 sets for 5x5 and 209 for 4x4 (sum over k of C(n, k)^2 k!).
template <int N>
constexpr int step_count = N == 5 ? 1546 : 209;

template <int N>
struct Steps {
  std::array<Step, step_count<N>> step;
};

// The lifted rows of the N x N matrix, in order.
template <int N>
constexpr std::array<int, N> matrixRows() {
  if constexpr (N == 5) {
    return {0, 1, 2, 3, 4};
  } else {
    return {0, 1, 2, 4};
  }
}

// The epsilon exponent's bit for element (lifted row, rank).
template <int N>
constexpr int bitOf(int row, int rank) {
  const int r = row == 4 ? 3 : row;  // rows x w, y w, z w, w^2 as 0..3
  if constexpr (N == 5) {
    return row == detail::lifted_sum_row ? rank : 5 + 4 * rank + r;
  } else {
    return 4 * rank + r;
  }
}

template <int N>
Steps<N> makeSteps() noexcept {
  constexpr std::array<int, N> rows = matrixRows<N>();
  Steps<N> steps{};
  int count = 0;
  // row_of[c]: index into rows of the row S takes in column c, or -1.
  int row_of[N];
  // Every partial matching, column by column.
  auto visit = [&](auto&& self, int column, unsigned used) -> void {
    if (column == N) {
      Step s{0, 0, 0, 1};
      int sigma[N];
      int free_rows[N];
      int n_free = 0;
      for (int r = 0; r < N; ++r) {
        if ((used >> static_cast<unsigned>(r) & 1U) == 0) {
          free_rows[n_free++] = r;
        }
      }
      for (int c = 0, k = 0; c < N; ++c) {
        if (row_of[c] >= 0) {
          sigma[c] = row_of[c];
          s.mask |= 1U << static_cast<unsigned>(bitOf<N>(rows[row_of[c]], c));
          s.rows =
              static_cast<std::uint8_t>(s.rows | (1U << static_cast<unsigned>(rows[row_of[c]])));
          s.columns = static_cast<std::uint8_t>(s.columns | (1U << static_cast<unsigned>(c)));
        } else {
          sigma[c] = free_rows[k++];
        }
      }
      int inversions = 0;
      for (int i = 0; i < N; ++i) {
        for (int j = i + 1; j < N; ++j) {
          inversions += sigma[i] > sigma[j] ? 1 : 0;
        }
      }
      s.sign = static_cast<std::int8_t>(inversions % 2 == 0 ? 1 : -1);
      steps.step[static_cast<std::size_t>(count++)] = s;
      return;
    }
    row_of[column] = -1;
    self(self, column + 1, used);
    for (int r = 0; r < N; ++r) {
      if ((used >> static_cast<unsigned>(r) & 1U) == 0) {
        row_of[column] = r;
        self(self, column + 1, used | (1U << static_cast<unsigned>(r)));
      }
    }
    row_of[column] = -1;
  };
  visit(visit, 0, 0U);
  std::sort(steps.step.begin(), steps.step.end(),
            [](const Step& x, const Step& y) { return x.mask < y.mask; });
  return steps;
}

template <int N>
const Steps<N>& stepsFor() noexcept {
  static const Steps<N> steps = makeSteps<N>();
  return steps;
}

bool finite(const HomVec4& p) noexcept {
  return detail::isFinite(p.x) && detail::isFinite(p.y) && detail::isFinite(p.z) &&
         detail::isFinite(p.w);
}

// The key order: lexicographic by x, y, z, w as numbers.
int compareKeys(const HomVec4& p, const HomVec4& q) noexcept {
  const double a[4] = {p.x, p.y, p.z, p.w};
  const double b[4] = {q.x, q.y, q.z, q.w};
  for (int i = 0; i < 4; ++i) {
    if (a[i] < b[i]) {
      return -1;
    }
    if (a[i] > b[i]) {
      return 1;
    }
  }
  return 0;
}

// Sorts p[0..n) by key (insertion sort); returns the permutation's sign, or 0
// when two keys are equal.
int sortByKey(HomVec4* p, int n) noexcept {
  int sign = 1;
  for (int i = 1; i < n; ++i) {
    for (int j = i; j > 0; --j) {
      const int order = compareKeys(p[j - 1], p[j]);
      if (order == 0) {
        return 0;
      }
      if (order < 0) {
        break;
      }
      std::swap(p[j - 1], p[j]);
      sign = -sign;
    }
  }
  // An element equal to one before it meets it before any smaller one: the
  // prefix is strictly increasing.
  return sign;
}

int weightSign(const HomVec4& p) noexcept {
  return p.w > 0 ? 1 : (p.w < 0 ? -1 : 0);
}

// The sign of the lifted matrix's minor on `rows` and `columns`, through
// orient() where the minor is the 4x4 of rows 0, 1, 2, 4: columns w_c p_c,
// so the minor is (product of the w_c) det[p_c].
Sign minorSign(const HomVec4* p, unsigned rows, unsigned columns) noexcept {
  if (rows == 0x17U) {
    const HomVec4* q[4];
    int n = 0;
    int sign = 1;
    for (unsigned c = 0; c < 5; ++c) {
      if ((columns >> c & 1U) != 0) {
        q[n++] = &p[c];
        sign *= weightSign(p[c]);
      }
    }
    return static_cast<Sign>(sign * static_cast<int>(orient(*q[0], *q[1], *q[2], *q[3])));
  }
  return detail::liftedMinorSign(p, rows, columns);
}

template <int N>
Sign firstNonZero(const HomVec4* sorted, int order_sign) noexcept {
  constexpr unsigned all_rows = N == 5 ? 0x1fU : 0x17U;
  constexpr unsigned all_columns = (1U << static_cast<unsigned>(N)) - 1U;
  const Steps<N>& steps = stepsFor<N>();
  // Step 0, the empty set, is the determinant itself, already zero.
  for (std::size_t i = 1; i < steps.step.size(); ++i) {
    const Step& s = steps.step[i];
    const Sign m = minorSign(sorted, all_rows & ~static_cast<unsigned>(s.rows),
                             all_columns & ~static_cast<unsigned>(s.columns));
    if (m != Sign::zero) {
      return static_cast<Sign>(order_sign * s.sign * static_cast<int>(m));
    }
  }
  return Sign::positive;  // not reached: the last minor is empty
}

}  // namespace

Sign orientPerturbed(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d) noexcept {
  HomVec4 p[4] = {a, b, c, d};
  for (const HomVec4& q : p) {
    if (!finite(q)) {
      return Sign::zero;
    }
  }
  const int weights = weightSign(a) * weightSign(b) * weightSign(c) * weightSign(d);
  const Sign plain = static_cast<Sign>(weights * static_cast<int>(orient(a, b, c, d)));
  if (plain != Sign::zero) {
    return plain;
  }
  const int order_sign = sortByKey(p, 4);
  if (order_sign == 0) {
    return Sign::zero;
  }
  return firstNonZero<4>(p, order_sign);
}

Sign inspherePerturbed(HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 d, HomVec4 e) noexcept {
  HomVec4 p[5] = {a, b, c, d, e};
  for (const HomVec4& q : p) {
    if (!finite(q)) {
      return Sign::zero;
    }
  }
  const Sign plain = insphere(a, b, c, d, e);
  if (plain != Sign::zero) {
    return plain;
  }
  const int order_sign = sortByKey(p, 5);
  if (order_sign == 0) {
    return Sign::zero;
  }
  return firstNonZero<5>(p, order_sign);
}

}  // namespace quarn_kernel::exact
