// The builders of quarn/kernel/transforms.hpp: their conventions against glm
// (when its headers are installed; it is a test dependency only) and scipy's
// Rotation (values printed by scipy 1.10), the round trips quaternion <->
// matrix, Euler angles <-> matrix and compose <-> decompose, and the
// documented answers for degenerate input. The accuracy against exact values
// is in transforms_accuracy_test.cpp, which needs MPFR.
#include "quarn/kernel/transforms.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "support/bitwise.hpp"

#if __has_include(<glm/glm.hpp>)
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
// Both branches define the macro, so the later #if can test its value. With 0 the glm helpers and
// the TransformsGlm test drop out and the rest of the tests still build.
#define QUARN_TEST_HAVE_GLM 1
#else
#define QUARN_TEST_HAVE_GLM 0
#endif

namespace {

using namespace quarn_kernel;
using quarn_test::bits;

// Serves as an argument for bad input. Results are not compared with it by ==, since NaN equals
// nothing, itself included; they are checked through their bits or a self-comparison.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = 3.141592653589793;
// The double nearest pi/2 lies about 6e-17 below it, so its cosine is about 6e-17 and not 0. That
// is why quarter turns are compared with tolerances below.
constexpr double half_pi = 1.5707963267948966;
constexpr double ulp_of_one = 0x1p-52;
// Sign bit clear, exponent all ones, just the top fraction bit set. Comparing bits also rejects a
// NaN with another sign or payload, which std::isnan would accept.
constexpr std::uint64_t canonical_nan = 0x7ff8000000000000;

// The largest |a - b| over the upper-left 3x3 blocks, in ulps of 1.
double blockDistance(const PGL4& a, const PGL4& b) {
  double worst = 0.0;
  for (std::size_t r = 0; r < 3; ++r) {
    for (std::size_t c = 0; c < 3; ++c) {
      // This is an absolute error in units of 2^-52, not one relative to the entry: a difference
      // of 4.44e-16 counts as 2 whether the entry is 1 or 1e-9.
      worst = std::max(worst, std::fabs(a.get(r, c) - b.get(r, c)) / ulp_of_one);
    }
  }
  return worst;
}

// Checks all 16 elements, the bottom row included, so a builder that fills just the entries
// touched by the bad argument does not pass.
void expectAllCanonicalNaN(const PGL4& m, const char* what) {
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(bits(m.data[i]), canonical_nan) << what << ", data[" << i << "]";
  }
}

// Quaternions equal up to sign, within tolerance ulps of 1 per component.
bool sameRotation(QuaternionWXYZ a, QuaternionWXYZ b, double tolerance) {
  // The sign s applies to all four components at once, so a result with a single component
  // flipped, which is another rotation, fails. A NaN component makes its comparison false, and
  // with it the whole result.
  const auto close = [tolerance](QuaternionWXYZ p, QuaternionWXYZ q, double s) {
    return std::fabs(p.w - s * q.w) <= tolerance * ulp_of_one &&
           std::fabs(p.x - s * q.x) <= tolerance * ulp_of_one &&
           std::fabs(p.y - s * q.y) <= tolerance * ulp_of_one &&
           std::fabs(p.z - s * q.z) <= tolerance * ulp_of_one;
  };
  // The entries of a rotation matrix are built from products of two quaternion components, so q
  // and -q give the same matrix. Either sign is therefore accepted.
  return close(a, b, 1.0) || close(a, b, -1.0);
}

// Expects a nonzero quaternion whose squares neither overflow nor vanish; the callers draw
// components of magnitude at most 1. For (0, 0, 0, 0) the divisions would be 0/0 and give NaN.
QuaternionWXYZ normalised(QuaternionWXYZ q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / n, q.x / n, q.y / n, q.z / n};
}

// The arguments also show that lengths do not matter: the axis (0, 0, 5) is not a unit vector, and
// the quaternion (1, 0, 0, 1) has length sqrt(2) yet means 2 atan(1/1), a quarter turn about z.
TEST(Transforms, RotationsTurnByTheRightHandRule) {
  // A quarter turn about each axis takes the next axis to the one after.
  struct Case {
    PGL4 m;
    HomVec4 from, to;
  };
  for (const Case& c :
       {Case{pglRotateX(half_pi), HomVec4::init(0, 1, 0, 1), HomVec4::init(0, 0, 1, 1)},
        Case{pglRotateY(half_pi), HomVec4::init(0, 0, 1, 1), HomVec4::init(1, 0, 0, 1)},
        Case{pglRotateAxis(0, 0, 5, half_pi), HomVec4::init(1, 0, 0, 1), HomVec4::init(0, 1, 0, 1)},
        Case{pglFromQuaternion(1, 0, 0, 1), HomVec4::init(1, 0, 0, 1),
             HomVec4::init(0, 1, 0, 1)}}) {
    const HomVec4 image = c.m.apply(c.from);
    EXPECT_NEAR(image.x, c.to.x, 1e-15);
    EXPECT_NEAR(image.y, c.to.y, 1e-15);
    EXPECT_NEAR(image.z, c.to.z, 1e-15);
    // Exact, unlike the other three: a rotation leaves w alone, so no rounded sine or cosine
    // enters it.
    EXPECT_EQ(image.w, 1.0);
  }
}

TEST(Transforms, EulerAnglesFollowScipy) {
  // scipy 1.10: Rotation.from_euler("ZYX" / "zyx", [0.3, -0.7, 1.9]).as_matrix().
  const std::array<double, 9> intrinsic{
      0.7306816499355122,  -0.486856739480988,  0.4786176361872372,
      0.22602632124962302, -0.4890063097631441, -0.8424873477472488,
      0.644217687237691,   0.7237702288943453,  -0.24726549944613654};
  const std::array<double, 9> extrinsic{
      0.7306816499355122,  -0.22602632124962296, -0.644217687237691,
      -0.677933938702903,  -0.12869432979348971, -0.7237702288943452,
      0.08068395876681983, 0.9655826591138464,   -0.24726549944613657};
  // Both calls take the angles in the order z, y, x. Intrinsic is Rz(0.3) Ry(-0.7) Rx(1.9) and
  // extrinsic is Rx(1.9) Ry(-0.7) Rz(0.3), so sin(0.7) = 0.644 stands at (2, 0) in the first and,
  // negated, at (0, 2) in the second.
  const PGL4 mi = pglEulerZYXIntrinsic(0.3, -0.7, 1.9);
  const PGL4 me = pglEulerZYXExtrinsic(0.3, -0.7, 1.9);
  // The tables are in row order, so k = 5 is row 1, column 2. The few ulps allowed cover the
  // rounding on both sides, as scipy's values are rounded too.
  for (std::size_t k = 0; k < 9; ++k) {
    EXPECT_NEAR(mi.get(k / 3, k % 3), intrinsic[k], 4 * ulp_of_one) << k;
    EXPECT_NEAR(me.get(k / 3, k % 3), extrinsic[k], 4 * ulp_of_one) << k;
  }
  // Gimbal lock: scipy's as_euler gives the third angle 0 and puts the rest
  // in the first: ("ZYX", [0.3, pi/2, 1.9]) -> (-1.6, pi/2, 0), ("zyx", the
  // same) -> (2.2, pi/2, 0), ("zyx", [0.3, -pi/2, 1.9]) -> (-1.6, -pi/2, 0).
  struct Gimbal {
    EulerAngles angles;
    double first, second;
  };
  // At a pitch of +-pi/2 the z and x axes line up and the matrix fixes just a sum or a difference
  // of their angles. Intrinsic gives 0.3 - 1.9 = -1.6 at +pi/2 and 0.3 + 1.9 = 2.2 at -pi/2;
  // extrinsic has the two swapped because its product runs the other way.
  for (const Gimbal& g :
       {Gimbal{eulerZYXIntrinsic(pglEulerZYXIntrinsic(0.3, half_pi, 1.9)), -1.6, half_pi},
        Gimbal{eulerZYXIntrinsic(pglEulerZYXIntrinsic(0.3, -half_pi, 1.9)), 2.2, -half_pi},
        Gimbal{eulerZYXExtrinsic(pglEulerZYXExtrinsic(0.3, half_pi, 1.9)), 2.2, half_pi},
        Gimbal{eulerZYXExtrinsic(pglEulerZYXExtrinsic(0.3, -half_pi, 1.9)), -1.6, -half_pi}}) {
    EXPECT_NEAR(g.angles.first, g.first, 1e-15);
    EXPECT_EQ(g.angles.second, g.second);
    // Compared as bits because -0.0 == 0.0 would let a negative zero through.
    EXPECT_EQ(bits(g.angles.third), bits(0.0));
  }
}

TEST(Transforms, EulerAnglesRoundTrip) {
  // A fixed seed makes a failing case come back on the next run with the same standard library.
  std::mt19937_64 rng(29);
  std::uniform_real_distribution<double> wide(-pi, pi);
  // The middle angle stays within a quarter turn, the range in which the extraction can return it.
  // A pitch of 2 would come back as pi - 2 = 1.14 with the other two angles moved by pi.
  std::uniform_real_distribution<double> narrow(-half_pi, half_pi);
  // The corner cases put an outer angle at +-pi, where it can come back with the other sign, and
  // the pitch 1e-9 or 1e-12 short of gimbal lock, where the outer angles are poorly determined.
  std::vector<std::array<double, 3>> cases{
      {0, 0, 0}, {pi, 0, 0}, {0, 0, -pi}, {1, half_pi - 1e-9, 2}, {1, -half_pi + 1e-12, 2}};
  for (int i = 0; i < 500; ++i) {
    cases.push_back({wide(rng), narrow(rng), wide(rng)});
  }
  for (const auto& c : cases) {
    const PGL4 mi = pglEulerZYXIntrinsic(c[0], c[1], c[2]);
    const EulerAngles ai = eulerZYXIntrinsic(mi);
    // Rebuilt matrices are compared, not angles, because different triples can describe one
    // rotation. This check therefore holds for every case, the ones near gimbal lock included.
    EXPECT_LE(blockDistance(pglEulerZYXIntrinsic(ai.first, ai.second, ai.third), mi), 8.0)
        << c[0] << " " << c[1] << " " << c[2];
    const PGL4 me = pglEulerZYXExtrinsic(c[0], c[1], c[2]);
    const EulerAngles ae = eulerZYXExtrinsic(me);
    EXPECT_LE(blockDistance(pglEulerZYXExtrinsic(ae.first, ae.second, ae.third), me), 8.0)
        << c[0] << " " << c[1] << " " << c[2];
    // The angles themselves are compared only where they are well determined. Below 1.5 the cosine
    // of the pitch stays above 0.07, so rounding is not magnified much, and below 3.1 an outer
    // angle cannot wrap from pi to -pi. The tolerance 1e-14 is about 45 ulps of 1.
    if (std::fabs(c[1]) < 1.5 && std::fabs(c[0]) < 3.1 && std::fabs(c[2]) < 3.1) {
      EXPECT_NEAR(ai.first, c[0], 1e-14);
      EXPECT_NEAR(ai.second, c[1], 1e-14);
      EXPECT_NEAR(ai.third, c[2], 1e-14);
      EXPECT_NEAR(ae.first, c[0], 1e-14);
      EXPECT_NEAR(ae.second, c[1], 1e-14);
      EXPECT_NEAR(ae.third, c[2], 1e-14);
    }
  }
}

TEST(Transforms, QuaternionRoundTripAndSign) {
  std::mt19937_64 rng(2929);
  std::uniform_real_distribution<double> coord(-1.0, 1.0);
  for (int i = 0; i < 1000; ++i) {
    // Braces evaluate their elements left to right, so w, x, y and z take the draws in that order;
    // the arguments of a function call carry no such promise.
    const QuaternionWXYZ q{coord(rng), coord(rng), coord(rng), coord(rng)};
    // The random q is not of unit length, so the way through the matrix drops its length as well
    // as its sign. The result is therefore compared with the normalised q, up to sign.
    const QuaternionWXYZ back = quaternionFromRotation(pglFromQuaternion(q.w, q.x, q.y, q.z));
    EXPECT_GE(back.w, 0.0);
    EXPECT_TRUE(sameRotation(back, normalised(q), 4.0));
  }
  // Half turns, where w is 0 and the sign rule falls to x, y, z; exact
  // blocks give exact quaternions.
  struct Case {
    RowMajor4x4 m;
    QuaternionWXYZ q;
  };
  // The diagonal cases are half turns about x, y and z. Swapping x and y while negating z is a
  // half turn about (1, 1, 0); with both off-diagonal entries negative the axis is (1, -1, 0), and
  // the sign rule makes x, the first nonzero component, positive.
  for (const Case& c :
       {Case{{{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}}, {0, 1, 0, 0}},
        Case{{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}}, {0, 0, 1, 0}},
        Case{{{{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, {0, 0, 0, 1}},
        Case{{{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}},
             {0, std::sqrt(0.5), std::sqrt(0.5), 0}},
        Case{{{{0, -1, 0, 0}, {-1, 0, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}},
             {0, std::sqrt(0.5), -std::sqrt(0.5), 0}},
        Case{{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, {1, 0, 0, 0}}}) {
    const QuaternionWXYZ q = quaternionFromRotation(PGL4::fromRowMajor(c.m));
    // Within half an ulp (sqrt(0.5) is rounded), zeros positive.
    const double got[4] = {q.w, q.x, q.y, q.z};
    const double want[4] = {c.q.w, c.q.x, c.q.y, c.q.z};
    for (std::size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(got[k], want[k], 0x1p-53) << k;
      // EXPECT_NEAR takes -0.0 and 0.0 as equal, so the sign bit needs a check of its own.
      EXPECT_EQ(std::signbit(got[k]), std::signbit(want[k])) << k;
    }
  }
  // Half turns about random axes, through each branch of Shepperd's method.
  for (int i = 0; i < 200; ++i) {
    const QuaternionWXYZ q = normalised({0.0, coord(rng), coord(rng), coord(rng)});
    // The double pi is slightly less than a half turn, so w comes back near 6e-17 and not 0, well
    // inside the 4 ulps of 1. That tiny w can decide the overall sign, hence the comparison up to
    // sign.
    const QuaternionWXYZ back = quaternionFromRotation(pglRotateAxis(q.x, q.y, q.z, pi));
    EXPECT_TRUE(sameRotation(back, q, 4.0));
  }
}

TEST(Transforms, Slerp) {
  const QuaternionWXYZ a{1, 0, 0, 0};
  // A quaternion holds half the angle, so 0.6 here is a turn of 1.2. Halfway is a turn of 0.6,
  // whose quaternion is (cos 0.3, 0, 0, sin 0.3), the values expected of mid.
  const QuaternionWXYZ b{std::cos(0.6), 0, 0, std::sin(0.6)};  // 1.2 rad about z
  const QuaternionWXYZ mid = quaternionSlerp(a, b, 0.5);
  EXPECT_NEAR(mid.w, std::cos(0.3), 2 * ulp_of_one);
  EXPECT_NEAR(mid.z, std::sin(0.3), 2 * ulp_of_one);
  EXPECT_TRUE(sameRotation(quaternionSlerp(a, b, 0.0), a, 2.0));
  EXPECT_TRUE(sameRotation(quaternionSlerp(a, b, 1.0), b, 2.0));
  // The shorter arc: -b is the same rotation, and the path does not change.
  EXPECT_TRUE(sameRotation(quaternionSlerp(a, {-b.w, -b.x, -b.y, -b.z}, 0.5), mid, 2.0));
  // The same rotation twice gives a's normalised form; degenerate input NaN.
  const QuaternionWXYZ same = quaternionSlerp({0, 2, 0, 0}, {0, -3, 0, 0}, 0.7);
  // The inputs normalise to (0, 1, 0, 0) and (0, -1, 0, 0), opposite signs of one rotation. The
  // angle between them is then 0, where the usual weights sin((1 - t) a) / sin(a) would be 0/0, so
  // an exact 1 shows that this case is handled.
  EXPECT_EQ(same.x, 1.0);
  for (const QuaternionWXYZ q :
       {quaternionSlerp(a, b, nan), quaternionSlerp(a, b, inf),
        quaternionSlerp({0, 0, 0, 0}, b, 0.5), quaternionSlerp(a, {nan, 0, 0, 1}, 0.5)}) {
    EXPECT_EQ(bits(q.w), canonical_nan);
    EXPECT_EQ(bits(q.z), canonical_nan);
  }
}

TEST(Transforms, ComposeDecomposeRoundTrip) {
  std::mt19937_64 rng(292929);
  std::uniform_real_distribution<double> coord(-1.0, 1.0);
  std::uniform_real_distribution<double> scale(0.01, 100.0);
  for (int i = 0; i < 500; ++i) {
    const QuaternionWXYZ q = normalised({coord(rng), coord(rng), coord(rng), coord(rng)});
    // Only x gets a negative scale, on odd i, which makes the matrix a reflection. Two negative
    // scales would equal a half turn with positive ones, so their signs could not be read back
    // from the matrix.
    const double sx = (i % 2 == 0 ? 1.0 : -1.0) * scale(rng), sy = scale(rng), sz = scale(rng);
    const PGL4 m = pglCompose(10 * coord(rng), 10 * coord(rng), 10 * coord(rng), q, sx, sy, sz);
    const TrsDecomposition d = decomposeAffine(m);
    ASSERT_EQ(d.status, TrsStatus::trs);
    // Exact, because pglCompose leaves w at 1 and the translation can be read straight from the
    // last column.
    EXPECT_EQ(d.tx, m.get(0, 3));
    EXPECT_NEAR(d.sx, sx, 8 * ulp_of_one * std::fabs(sx));
    EXPECT_NEAR(d.sy, sy, 8 * ulp_of_one * sy);
    // For mirrored matrices the rotation is not compared directly; the recomposed matrix below
    // covers them.
    if (sx > 0) {
      EXPECT_TRUE(sameRotation(d.rotation, q, 8.0));
    }
    const PGL4 again = pglCompose(d.tx, d.ty, d.tz, d.rotation, d.sx, d.sy, d.sz);
    for (std::size_t k = 0; k < 16; ++k) {
      // An entry is a scale of up to 100 times a rotation entry that may itself be tiny, so its
      // error follows the scale and not its own size. Adding 100 allows about 3.6e-13 even for an
      // entry near 0.
      EXPECT_NEAR(again.data[k], m.data[k], 16 * ulp_of_one * (std::fabs(m.data[k]) + 100.0));
    }
  }
}

TEST(Transforms, DecomposeStatus) {
  struct Case {
    RowMajor4x4 m;
    TrsStatus status;
  };
  // A TRS divided through by w = 2 is still one.
  const Case cases[] = {
      {{{{2, 0, 0, 6}, {0, 0, -4, 8}, {0, 2, 0, 2}, {0, 0, 0, 2}}}, TrsStatus::trs},
      {{{{1, 0.5, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, TrsStatus::sheared},
      {{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -1, 0}}}, TrsStatus::projective},
      {{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}}, TrsStatus::projective},
      {{{{1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, TrsStatus::singular},
      {{{{1, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, TrsStatus::singular},
      {{{{1, 0, 0, nan}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, TrsStatus::nonfinite},
      {{{{1, 0, 0, 0}, {0, inf, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}, TrsStatus::nonfinite},
  };
  // The sheared case has x and y columns with dot product 0.5. The singular ones have a zero
  // column or two equal columns, and the projective ones a bottom row that is not a nonzero
  // multiple of (0, 0, 0, 1). A single NaN in the translation is enough for nonfinite.
  for (const Case& c : cases) {
    const TrsDecomposition d = decomposeAffine(PGL4::fromRowMajor(c.m));
    EXPECT_EQ(d.status, c.status);
    // With the other statuses no field may carry a usable number, so all ten must be canonical
    // NaN. A sheared matrix is exempt from this check, as a TRS is.
    if (c.status != TrsStatus::trs && c.status != TrsStatus::sheared) {
      for (const double v : {d.tx, d.ty, d.tz, d.rotation.w, d.rotation.x, d.rotation.y,
                             d.rotation.z, d.sx, d.sy, d.sz}) {
        EXPECT_EQ(bits(v), canonical_nan);
      }
    }
  }
  // The first case: translation (3, 4, 1), a quarter turn about x, scale 1.
  const TrsDecomposition d = decomposeAffine(PGL4::fromRowMajor(cases[0].m));
  EXPECT_EQ(d.tx, 3.0);
  EXPECT_EQ(d.ty, 4.0);
  EXPECT_EQ(d.tz, 1.0);
  EXPECT_EQ(d.sx, 1.0);
  // Column z is (0, -4, 0), which the division by w = 2 turns into (0, -2, 0), of length 2.
  // Columns x and y have length 1 after the same division.
  EXPECT_EQ(d.sz, 2.0);
  EXPECT_TRUE(sameRotation(d.rotation, {std::sqrt(0.5), std::sqrt(0.5), 0, 0}, 1.0));
}

TEST(Transforms, DegenerateInput) {
  // Matrices of canonical NaNs.
  const struct {
    PGL4 m;
    const char* what;
  } nan_cases[] = {
      {pglPerspective(0.0, 1.0, 0.1, 10.0), "fovy 0"},
      {pglPerspective(std::nextafter(pi, 4.0), 1.0, 0.1, 10.0), "fovy above pi"},
      {pglPerspective(nan, 1.0, 0.1, 10.0), "fovy NaN"},
      {pglPerspectiveZO(1.0, 0.0, 0.1, 10.0), "aspect 0"},
      {pglPerspectiveZO(1.0, inf, 0.1, 10.0), "aspect inf"},
      {pglPerspective(1.0, 1.0, 0.0, 10.0), "near 0"},
      {pglPerspective(1.0, 1.0, -1.0, 10.0), "near < 0"},
      {pglPerspective(1.0, 1.0, 2.0, 2.0), "near = far"},
      {pglPerspective(1.0, 1.0, 2.0, -inf), "far -inf"},
      {pglPerspectiveZO(1.0, 1.0, 2.0, nan), "far NaN"},
      {pglFrustum(1, 1, -1, 1, 1, 2), "zero width"},
      {pglFrustumZO(-1, 1, 1, 1, 1, 2), "zero height"},
      {pglFrustum(-1, 1, -1, 1, 0, 2), "frustum near 0"},
      {pglOrthographic(-1, 1, -1, 1, 1, 1), "zero depth"},
      {pglOrthographicZO(-1, 1, -1, 1, 1, inf), "orthographic far inf"},
      {pglLookAt(1, 2, 3, 1, 2, 3, 0, 1, 0), "eye = center"},
      {pglLookAt(0, 0, 0, 0, 5, 0, 0, 1, 0), "up along the view"},
      {pglLookAt(0, 0, 0, 0, 0, -1, 0, 0, 0), "up zero"},
      {pglLookAt(0, 0, nan, 0, 0, -1, 0, 1, 0), "NaN eye"},
  };
  // The text names the failing row, since the message otherwise shows just an index and bit
  // patterns.
  for (const auto& c : nan_cases) {
    expectAllCanonicalNaN(c.m, c.what);
  }
  // The infinite far plane is a limit, not a degenerate case.
  const PGL4 infinite = pglPerspective(1.0, 1.5, 0.25, inf);
  // As far grows, far / (near - far) tends to -1 and 2 far near / (near - far) to -2 near = -0.5.
  // With depth from zero to one the second limit is -near = -0.25. Putting infinity into the
  // formulas would give inf/inf, a NaN.
  EXPECT_EQ(infinite.get(2, 2), -1.0);
  EXPECT_EQ(infinite.get(2, 3), -0.5);
  EXPECT_EQ(pglPerspectiveZO(1.0, 1.5, 0.25, inf).get(2, 3), -0.25);
  EXPECT_EQ(pglFrustumZO(-1, 1, -1, 1, 0.25, inf).get(2, 2), -1.0);
  // No axis, no rotation; NaN in, canonical NaN in the block out.
  quarn_test::expectBitwise(PGL4::identity(), pglRotateAxis(1e-16, 0, 0, 1.0));
  // Normalising this quaternion would give a half turn about y; its length of 1e-16 counts as zero
  // instead, and the result is the identity.
  quarn_test::expectBitwise(PGL4::identity(), pglFromQuaternion(0, 0, 1e-16, 0));
  for (const PGL4& m :
       {pglRotateAxis(1, 0, 0, nan), pglRotateAxis(inf, 0, 0, 1.0), pglFromQuaternion(1, nan, 0, 0),
        pglRotateX(inf), pglRotateY(nan), pglEulerZYXIntrinsic(nan, nan, nan)}) {
    int nans = 0;
    // These are the nine elements of the upper-left block; the set is the same for row and column
    // order. Indices 3, 7 and 11 to 15 are outside it and not checked.
    for (const std::size_t i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
      if (m.data[i] != m.data[i]) {
        EXPECT_EQ(bits(m.data[i]), canonical_nan) << i;
        ++nans;
      }
    }
    // Four is what a rotation about a coordinate axis must give: pglRotateX(inf) has NaN in its
    // two cosines and two sines, while its other entries stay 0 and 1.
    EXPECT_GE(nans, 4);
  }
  // Huge axes and quaternions are scaled before their squares are summed.
  EXPECT_LE(blockDistance(pglRotateAxis(0, 0, 1e300, 0.5), pglRotateAxis(0, 0, 1, 0.5)), 0.0);
  // The square of 1e300 overflows to infinity, so without scaling the length would be lost. Equal
  // w and z mean a quarter turn about z, which the axis builder reaches through half_pi; the two
  // routes round differently, hence 2 ulps.
  EXPECT_LE(blockDistance(pglFromQuaternion(1e300, 0, 0, 1e300), pglRotateAxis(0, 0, 1, half_pi)),
            2.0);
  const QuaternionWXYZ q = quaternionFromRotation(
      PGL4::fromRowMajor({{{nan, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}));
  EXPECT_EQ(bits(q.w), canonical_nan);
  const EulerAngles e = eulerZYXExtrinsic(pglTranslate(0, 0, 0) /* finite */);
  // The translation by zero is the identity, whose angles are 0; the bits also demand that this
  // zero is positive.
  EXPECT_EQ(bits(e.first), bits(0.0));
}

#if QUARN_TEST_HAVE_GLM
// Element (row, col) of a glm matrix is m[col][row].
double glmAt(const glm::dmat4& m, std::size_t row, std::size_t col) {
  // glm indexes with its own signed length type, so the casts make the conversion from std::size_t
  // explicit.
  return m[static_cast<glm::length_t>(col)][static_cast<glm::length_t>(row)];
}

// The largest difference of the 16 elements relative to max(|glm's|, floor).
double glmDistance(const PGL4& a, const glm::dmat4& g, double floor) {
  double worst = 0.0;
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      const double ref = glmAt(g, r, c);
      // With floor 1 this is an absolute error for entries up to 1; with floor 0 it is relative to
      // each entry. Where both matrices hold 0, floor 0 gives 0/0 = NaN, and std::max keeps worst
      // because comparing with NaN is false. That needs worst as the first argument. A nonzero
      // value against glm's 0 gives infinity and fails.
      worst = std::max(worst, std::fabs(a.get(r, c) - ref) / std::max(std::fabs(ref), floor));
    }
  }
  return worst / ulp_of_one;
}

TEST(TransformsGlm, SameMatricesAsGlm) {
  std::mt19937_64 rng(29292929);
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // glm::rotate multiplies its rotation onto the matrix it is given, so starting from the identity
  // yields the rotation alone.
  const glm::dmat4 identity(1.0);
  for (int i = 0; i < 300; ++i) {
    const double angle = coord(rng);
    const glm::dvec3 axis(coord(rng), coord(rng), coord(rng));
    // Rotations: within a few ulps of 1 (glm's cos and sin are the C
    // library's, and it forms 1 - cos).
    EXPECT_LE(glmDistance(pglRotateAxis(axis.x, axis.y, axis.z, angle),
                          glm::rotate(identity, angle, axis), 1.0),
              16.0);
    EXPECT_LE(
        glmDistance(pglRotateX(angle), glm::rotate(identity, angle, glm::dvec3(1, 0, 0)), 1.0),
        16.0);
    EXPECT_LE(
        glmDistance(pglRotateY(angle), glm::rotate(identity, angle, glm::dvec3(0, 1, 0)), 1.0),
        16.0);
    // glm::mat4_cast expects a unit quaternion, whereas pglFromQuaternion accepts any length, so
    // the normalising is for glm's side.
    const glm::dquat q = glm::normalize(glm::dquat(coord(rng), coord(rng), coord(rng), coord(rng)));
    EXPECT_LE(glmDistance(pglFromQuaternion(q.w, q.x, q.y, q.z), glm::mat4_cast(q), 1.0), 8.0);
    // Going through a matrix makes glm solve the same problem as quaternionFromRotation. The two
    // may pick opposite signs, which sameRotation allows.
    const glm::dquat back = glm::quat_cast(glm::mat3_cast(q));
    const QuaternionWXYZ ours = quaternionFromRotation(pglFromQuaternion(q.w, q.x, q.y, q.z));
    EXPECT_TRUE(sameRotation(ours, {back.w, back.x, back.y, back.z}, 8.0));
    // Projections: perspective within a few ulps of each entry (glm takes
    // tan); frustum and orthographic the same bits.
    const double fovy = 0.05 + 3.0 * unit(rng);
    const double aspect = 0.5 + 2.0 * unit(rng);
    const double near = 0.01 + unit(rng);
    const double far = near + 1000.0 * unit(rng);
    EXPECT_LE(glmDistance(pglPerspective(fovy, aspect, near, far),
                          glm::perspectiveRH_NO(fovy, aspect, near, far), 0.0),
              8.0);
    EXPECT_LE(glmDistance(pglPerspectiveZO(fovy, aspect, near, far),
                          glm::perspectiveRH_ZO(fovy, aspect, near, far), 0.0),
              8.0);
    // The offsets of 0.1 keep the width at 0.2 or more and the height at 0.1 or more, away from
    // the zero extents that give NaN matrices.
    const double l = -unit(rng) - 0.1, r = unit(rng) + 0.1, b = -unit(rng) - 0.1, t = unit(rng);
    EXPECT_EQ(glmDistance(pglFrustum(l, r, b, t, near, far),
                          glm::frustumRH_NO(l, r, b, t, near, far), 0.0),
              0.0);
    EXPECT_EQ(glmDistance(pglFrustumZO(l, r, b, t, near, far),
                          glm::frustumRH_ZO(l, r, b, t, near, far), 0.0),
              0.0);
    // The near plane is passed negated, so it lies behind the eye. An orthographic projection
    // allows that, while the perspective builders answer a near of 0 or less with NaN.
    EXPECT_EQ(glmDistance(pglOrthographic(l, r, b, t, -near, far),
                          glm::orthoRH_NO(l, r, b, t, -near, far), 0.0),
              0.0);
    EXPECT_EQ(glmDistance(pglOrthographicZO(l, r, b, t, -near, far),
                          glm::orthoRH_ZO(l, r, b, t, -near, far), 0.0),
              0.0);
    // The look-at view: rotation rows within ulps of 1, the translation
    // within ulps of the eye's scale.
    const glm::dvec3 eye(coord(rng), coord(rng), coord(rng));
    const glm::dvec3 center(coord(rng), coord(rng), coord(rng));
    const glm::dvec3 up(coord(rng), coord(rng), coord(rng));
    // Each translation entry is a unit row times the eye, whose coordinates stay within 10, so its
    // terms can add up to about 30. The floor of 30 keeps an entry made small by cancellation from
    // being judged by its own size.
    EXPECT_LE(
        glmDistance(pglLookAt(eye.x, eye.y, eye.z, center.x, center.y, center.z, up.x, up.y, up.z),
                    glm::lookAtRH(eye, center, up), 30.0),
        8.0);
  }
}
#endif

}  // namespace
