// quarn-python-reference: the C++ library's own results, for the Python
// tests to compare the bindings with bit for bit.
//
// Reads requests from standard input, one per line: an operation name, then
// its arguments, each a double written as the 16 hexadecimal digits of its
// bit pattern, or an integer written as 'i' and decimal digits. Answers each
// request with one line on standard output: the results, doubles as 16
// hexadecimal digits and integers (booleans, enumerators) in decimal. An
// unknown operation or a wrong number of arguments ends the program with
// status 2 and a message on standard error.
#include <array>
#include <bit>
#include <cfenv>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "quarn/kernel/batch.hpp"
#include "quarn/kernel/distance.hpp"
#include "quarn/kernel/elementary.hpp"
#include "quarn/kernel/hom_vec4.hpp"
#include "quarn/kernel/inv_sqrt.hpp"
#include "quarn/kernel/pgl4.hpp"
#include "quarn/kernel/transforms.hpp"
#include "quarn/scale/field_functions.hpp"
#include "quarn/scale/planet_scale.hpp"

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_scale::PlanetScale;

// std::exit runs the normal shutdown, so replies already written for earlier requests still reach
// standard output before the program ends with status 2. Being noreturn, it lets the checks below
// go on without an else branch or a dummy return value.
[[noreturn]] void fail(const std::string& message) {
  std::cerr << "quarn-python-reference: " << message << '\n';
  std::exit(2);
}

// One parsed line. Doubles and integers land in separate lists, each in order of appearance, so
// their order relative to one another is lost: an integer may stand before, between or after the
// doubles of a request and the handlers see the same thing.
struct Request {
  std::string op;
  std::vector<double> reals;
  std::vector<long long> integers;
};

// Collects the words of one reply. Nothing is printed until main writes text() after the handler
// has returned, so a handler that ends in fail() leaves no half-written line behind.
class Reply {
 public:
  void quaternion(quarn_kernel::QuaternionWXYZ q) {
    real(q.w);
    real(q.x);
    real(q.y);
    real(q.z);
  }
  // Sends the bit pattern, not a decimal rendering, so -0.0, infinities and NaN payloads survive
  // and nothing is rounded: 1.0 becomes 3ff0000000000000. The zero padding keeps the width at 16
  // digits, which is also the only width parse accepts; the 17th char is the terminator.
  void real(double v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(v)));
    word(text);
  }
  void integer(long long v) { word(std::to_string(v)); }
  void point(HomVec4 p) {
    real(p.x);
    real(p.y);
    real(p.z);
    real(p.w);
  }
  // Values go out in the order of the data array, with no transposition. matrixAt fills the array
  // it hands to PGL4::init in request order, so matrices are read and written by the same
  // convention.
  void matrix(const PGL4& m) {
    for (const double v : m.data) {
      real(v);
    }
  }
  [[nodiscard]] const std::string& text() const { return text_; }

 private:
  // Puts the separator before each word but the first, so a reply has no leading or trailing
  // space. A batch request with no points adds no word at all and is answered with an empty line.
  void word(std::string_view w) {
    if (!text_.empty()) {
      text_ += ' ';
    }
    text_ += w;
  }
  std::string text_;
};

// Splits on whitespace and knows nothing of the operations: names and argument counts are checked
// in main. A line holding only blanks yields an empty op, which main then refuses as unknown.
Request parse(const std::string& line) {
  std::istringstream words(line);
  Request request;
  words >> request.op;
  std::string word;
  while (words >> word) {
    // The letter i is no hexadecimal digit, so the prefix cannot be confused with a double.
    // word[0] exists because a successful extraction yields at least one character.
    const bool is_integer = word[0] == 'i';
    const char* first = word.data() + (is_integer ? 1 : 0);
    const char* last = word.data() + word.size();
    if (is_integer) {
      long long v = 0;
      const auto [end, error] = std::from_chars(first, last, v);
      // end != last refuses trailing characters such as i12x, and error covers a bare i as well as
      // values beyond long long. A minus sign is accepted, so i-3 is -3, but from_chars takes no
      // plus sign.
      if (error != std::errc{} || end != last) {
        fail("bad integer '" + word + "'");
      }
      request.integers.push_back(v);
    } else {
      std::uint64_t bits = 0;
      const auto [end, error] = std::from_chars(first, last, bits, 16);
      // The length test demands all 16 digits, so a shortened pattern or a plain decimal such as
      // 10 is refused instead of being read as a tiny subnormal. from_chars also rejects a 0x
      // prefix, and no 16-digit value can overflow 64 bits.
      if (error != std::errc{} || end != last || word.size() != 16) {
        fail("bad double '" + word + "'");
      }
      request.reals.push_back(std::bit_cast<double>(bits));
    }
  }
  return request;
}

// Reads v[i] to v[i + 3] without a bounds check. For operations with a fixed count, main has
// compared the number of doubles with the table first; for the batch operations, pointsFrom has
// checked the multiple of 4.
HomVec4 pointAt(std::span<const double> v, std::size_t i) {
  return HomVec4::init(v[i], v[i + 1], v[i + 2], v[i + 3]);
}

// Reads 16 values from i on, again unchecked. An operation on two matrices therefore declares 32
// doubles and uses offsets 0 and 16, and one on a matrix and a point declares 20 and finds the
// point at 16.
PGL4 matrixAt(std::span<const double> v, std::size_t i) {
  std::array<double, 16> data{};
  for (std::size_t k = 0; k < 16; ++k) {
    data[k] = v[i + k];
  }
  return PGL4::init(data);
}

// The number of points follows from the number of values: 8 doubles make two points, read at
// offsets 0 and 4. An empty list is accepted and gives no points.
std::vector<HomVec4> pointsFrom(std::span<const double> v) {
  if (v.size() % 4 != 0) {
    fail("a point list needs a multiple of 4 values");
  }
  std::vector<HomVec4> points(v.size() / 4);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = pointAt(v, 4 * i);
  }
  return points;
}

// f() with the rounding direction set to `direction` (0 to nearest, 1
// upward, 2 downward, 3 toward zero), the mode restored after. f only calls
// the library: the compiler keeps an opaque call on its side of fesetround.
template <typename F>
auto inDirection(long long direction, F f) {
  // The FE_ constants have platform-dependent values, so requests carry an index into this table
  // instead. Its order is part of the protocol.
  constexpr int modes[] = {FE_TONEAREST, FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
  // Checked before the table is indexed and before the rounding mode is touched.
  if (direction < 0 || direction > 3) {
    fail("a rounding direction is 0, 1, 2 or 3");
  }
  const int saved = std::fegetround();
  std::fesetround(modes[direction]);
  // The result is held in a variable so that the computation is finished before the old mode comes
  // back. Without the restore, the direction of one request would carry over into the arithmetic
  // of all later ones.
  auto result = f();
  std::fesetround(saved);
  return result;
}

// An operation: how many doubles and integers it takes (-1: any number of
// doubles) and what it answers.
struct Operation {
  // A negative count switches off the check in main, and the handler must then validate the number
  // of doubles itself.
  int reals;
  // Always an exact count: -1 has no special meaning here and would match no request.
  int integers;
  // Called only after main has checked the counts, which is why the handlers index reals and
  // integers directly.
  std::function<void(const Request&, Reply&)> run;
};

// The table is built on the first call and shared from then on. main relies on this: it compares
// an iterator from one call with end() from another, which is valid only because both refer to the
// same map. To add an operation, enter its name, its exact counts and a handler that uses no index
// beyond them.
const std::map<std::string, Operation>& operations() {
  using R = const Request&;
  static const std::map<std::string, Operation> table{
      // Homogeneous points.
      {"cartesian3",
       {4, 0,
        [](R q, Reply& r) {
          for (const double c : pointAt(q.reals, 0).cartesian3()) {
            r.real(c);
          }
        }}},
      {"norm", {4, 0, [](R q, Reply& r) { r.real(pointAt(q.reals, 0).norm()); }}},
      {"normalize", {4, 0, [](R q, Reply& r) { r.point(pointAt(q.reals, 0).normalize()); }}},
      {"dot", {8, 0, [](R q, Reply& r) { r.real(pointAt(q.reals, 0).dot(pointAt(q.reals, 4))); }}},
      {"is_same_point",
       {9, 0,
        [](R q, Reply& r) {
          // The two points take values 0 to 7, and the ninth double goes to the library as the
          // third operand. The boolean is answered as 1 or 0.
          r.integer(pointAt(q.reals, 0).isSamePoint(pointAt(q.reals, 4), q.reals[8]) ? 1 : 0);
        }}},
      {"is_antipodal_to",
       {9, 0,
        [](R q, Reply& r) {
          r.integer(pointAt(q.reals, 0).isAntipodalTo(pointAt(q.reals, 4), q.reals[8]) ? 1 : 0);
        }}},
      {"pick_best_card",
       {4, 0,
        [](R q, Reply& r) { r.integer(static_cast<int>(pointAt(q.reals, 0).pickBestCard())); }}},
      // Transforms.
      {"apply",
       {20, 0, [](R q, Reply& r) { r.point(matrixAt(q.reals, 0).apply(pointAt(q.reals, 16))); }}},
      {"mul",
       {32, 0,
        [](R q, Reply& r) { r.matrix(PGL4::mul(matrixAt(q.reals, 0), matrixAt(q.reals, 16))); }}},
      {"transpose", {16, 0, [](R q, Reply& r) { r.matrix(matrixAt(q.reals, 0).transpose()); }}},
      {"det", {16, 0, [](R q, Reply& r) { r.real(matrixAt(q.reals, 0).det()); }}},
      {"normalize_det",
       {16, 0, [](R q, Reply& r) { r.matrix(matrixAt(q.reals, 0).normalizeDet()); }}},
      {"inverse",
       {17, 1,
        [](R q, Reply& r) {
          // The integer is narrowed to 32 unsigned bits, so the range that arrives unchanged is 0
          // to 4294967295.
          r.matrix(
              matrixAt(q.reals, 0).inverse(q.reals[16], static_cast<std::uint32_t>(q.integers[0])));
        }}},
      {"inverse_report",
       {17, 1,
        [](R q, Reply& r) {
          const quarn_kernel::InverseReport report =
              matrixAt(q.reals, 0)
                  .inverseReport(q.reals[16], static_cast<std::uint32_t>(q.integers[0]));
          // The reply has 19 words: 16 for the matrix, then iterations in decimal, residual as a
          // bit pattern and converged as 1 or 0. The reader tells them apart by position alone.
          r.matrix(report.inverse);
          r.integer(report.iterations);
          r.real(report.residual);
          r.integer(report.converged ? 1 : 0);
        }}},
      {"adjugate", {16, 0, [](R q, Reply& r) { r.matrix(matrixAt(q.reals, 0).adjugate()); }}},
      {"closed_form_inverse",
       {16, 0, [](R q, Reply& r) { r.matrix(matrixAt(q.reals, 0).closedFormInverse()); }}},
      {"from_rows",
       {16, 0,
        [](R q, Reply& r) {
          quarn_kernel::RowMajor4x4 rows{};
          for (std::size_t i = 0; i < 16; ++i) {
            // Fills the rows in reading order: value 6 goes to rows[1][2]. fromRowMajor then does
            // its own arrangement, unlike matrixAt, which passes the 16 values on as they come.
            rows[i / 4][i % 4] = q.reals[i];
          }
          r.matrix(PGL4::fromRowMajor(rows));
        }}},
      {"translate",
       {3, 0,
        [](R q, Reply& r) {
          r.matrix(quarn_kernel::pglTranslate(q.reals[0], q.reals[1], q.reals[2]));
        }}},
      {"scale",
       {3, 0,
        [](R q, Reply& r) {
          r.matrix(quarn_kernel::pglScale(q.reals[0], q.reals[1], q.reals[2]));
        }}},
      {"rotate_z", {1, 0, [](R q, Reply& r) { r.matrix(quarn_kernel::pglRotateZ(q.reals[0])); }}},
      // The builders of transforms; quaternions are w, x, y, z here.
      {"rotate_x", {1, 0, [](R q, Reply& r) { r.matrix(quarn_kernel::pglRotateX(q.reals[0])); }}},
      {"rotate_y", {1, 0, [](R q, Reply& r) { r.matrix(quarn_kernel::pglRotateY(q.reals[0])); }}},
      {"rotate_axis",
       {4, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglRotateAxis(v[0], v[1], v[2], v[3]));
        }}},
      {"from_quaternion",
       {4, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglFromQuaternion(v[0], v[1], v[2], v[3]));
        }}},
      {"quaternion_from_rotation",
       {16, 0,
        [](R q, Reply& r) {
          r.quaternion(quarn_kernel::quaternionFromRotation(matrixAt(q.reals, 0)));
        }}},
      {"slerp",
       {9, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.quaternion(quarn_kernel::quaternionSlerp({v[0], v[1], v[2], v[3]},
                                                     {v[4], v[5], v[6], v[7]}, v[8]));
        }}},
      {"euler_zyx_intrinsic",
       {3, 0,
        [](R q, Reply& r) {
          r.matrix(quarn_kernel::pglEulerZYXIntrinsic(q.reals[0], q.reals[1], q.reals[2]));
        }}},
      {"euler_zyx_extrinsic",
       {3, 0,
        [](R q, Reply& r) {
          r.matrix(quarn_kernel::pglEulerZYXExtrinsic(q.reals[0], q.reals[1], q.reals[2]));
        }}},
      {"angles_zyx_intrinsic",
       {16, 0,
        [](R q, Reply& r) {
          const quarn_kernel::EulerAngles a = quarn_kernel::eulerZYXIntrinsic(matrixAt(q.reals, 0));
          // The angles are named by position, not by axis, and the reply keeps that order.
          r.real(a.first);
          r.real(a.second);
          r.real(a.third);
        }}},
      {"angles_zyx_extrinsic",
       {16, 0,
        [](R q, Reply& r) {
          const quarn_kernel::EulerAngles a = quarn_kernel::eulerZYXExtrinsic(matrixAt(q.reals, 0));
          r.real(a.first);
          r.real(a.second);
          r.real(a.third);
        }}},
      {"perspective",
       {4, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglPerspective(v[0], v[1], v[2], v[3]));
        }}},
      {"perspective_zo",
       {4, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglPerspectiveZO(v[0], v[1], v[2], v[3]));
        }}},
      {"frustum",
       {6, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglFrustum(v[0], v[1], v[2], v[3], v[4], v[5]));
        }}},
      {"frustum_zo",
       {6, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglFrustumZO(v[0], v[1], v[2], v[3], v[4], v[5]));
        }}},
      {"orthographic",
       {6, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglOrthographic(v[0], v[1], v[2], v[3], v[4], v[5]));
        }}},
      {"orthographic_zo",
       {6, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglOrthographicZO(v[0], v[1], v[2], v[3], v[4], v[5]));
        }}},
      {"look_at",
       {9, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          r.matrix(quarn_kernel::pglLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]));
        }}},
      {"compose",
       {10, 0,
        [](R q, Reply& r) {
          const auto& v = q.reals;
          // Ten values in groups of 3, 4 and 3, the middle group being the quaternion. The reply
          // of decompose starts with ten doubles in the same grouping.
          r.matrix(quarn_kernel::pglCompose(v[0], v[1], v[2], {v[3], v[4], v[5], v[6]}, v[7], v[8],
                                            v[9]));
        }}},
      {"decompose",
       {16, 0,
        [](R q, Reply& r) {
          const quarn_kernel::TrsDecomposition d =
              quarn_kernel::decomposeAffine(matrixAt(q.reals, 0));
          r.real(d.tx);
          r.real(d.ty);
          r.real(d.tz);
          r.quaternion(d.rotation);
          r.real(d.sx);
          r.real(d.sy);
          r.real(d.sz);
          // Sent last, and the ten doubles before it are sent whatever its value, so the reply
          // always has eleven words.
          r.integer(static_cast<int>(d.status));
        }}},
      // Measures.
      {"fs_distance",
       {8, 0,
        [](R q, Reply& r) {
          r.real(quarn_kernel::fsDistance(pointAt(q.reals, 0), pointAt(q.reals, 4)));
        }}},
      {"w_from_distance",
       {2, 0, [](R q, Reply& r) { r.real(quarn_kernel::wFromDistance(q.reals[0], q.reals[1])); }}},
      {"s_from_w",
       {2, 0, [](R q, Reply& r) { r.real(quarn_kernel::sFromW(q.reals[0], q.reals[1])); }}},
      {"cordic_inv_sqrt",
       {1, 0, [](R q, Reply& r) { r.real(quarn_kernel::cordicInvSqrt(q.reals[0])); }}},
      // The correctly rounded functions: the argument(s), then the rounding
      // direction as an integer (see inDirection).
      {"cr_cos",
       {1, 1,
        [](R q, Reply& r) {
          // Only the library call sits inside the lambda. The reply is formatted after inDirection
          // has returned, when the previous rounding mode is back in force. Capturing by reference
          // is fine since the lambda is run before the call ends.
          r.real(inDirection(q.integers[0], [&] { return quarn_kernel::cr::cos(q.reals[0]); }));
        }}},
      {"cr_sin",
       {1, 1,
        [](R q, Reply& r) {
          r.real(inDirection(q.integers[0], [&] { return quarn_kernel::cr::sin(q.reals[0]); }));
        }}},
      {"cr_acos",
       {1, 1,
        [](R q, Reply& r) {
          r.real(inDirection(q.integers[0], [&] { return quarn_kernel::cr::acos(q.reals[0]); }));
        }}},
      {"cr_atan2",
       {2, 1,
        [](R q, Reply& r) {
          r.real(inDirection(q.integers[0],
                             [&] { return quarn_kernel::cr::atan2(q.reals[0], q.reals[1]); }));
        }}},
      {"cr_inv_fourth_root",
       {1, 1,
        [](R q, Reply& r) {
          r.real(inDirection(q.integers[0],
                             [&] { return quarn_kernel::cr::invFourthRoot(q.reals[0]); }));
        }}},
      // The planet model, on the preset.
      {"etheria",
       {0, 0,
        [](R, Reply& r) {
          const PlanetScale p = PlanetScale::etheria();
          // The ten doubles are matched by position, so a change of this order must be made on the
          // reading side too. The last one belongs to the type, not to the record p.
          for (const double v :
               {p.radius, p.gravity, p.k_aniso, p.f_phi, p.f_chi, p.golden_ratio, p.two_r,
                p.circumference, p.half_circumference, PlanetScale::transitAngle()}) {
            r.real(v);
          }
        }}},
      {"planet_w_from_distance",
       {1, 0, [](R q, Reply& r) { r.real(PlanetScale::etheria().wFromDistance(q.reals[0])); }}},
      {"planet_distance_from_w",
       {1, 0, [](R q, Reply& r) { r.real(PlanetScale::etheria().distanceFromW(q.reals[0])); }}},
      {"planet_trajectory_class",
       {1, 0,
        [](R q, Reply& r) {
          // The numbers are 0 for normal, 1 for equatorial and 2 for antipodal; static assertions
          // in planet_scale_test.cpp pin them.
          r.integer(static_cast<int>(PlanetScale::etheria().trajectoryClass(q.reals[0])));
        }}},
      {"null_fluid_density",
       {1, 0, [](R q, Reply& r) { r.real(quarn_scale::nullFluidDensity(q.reals[0])); }}},
      {"order_chaos_angle",
       {4, 0, [](R q, Reply& r) { r.real(quarn_scale::orderChaosAngle(pointAt(q.reals, 0))); }}},
      {"operational_time",
       {3, 0,
        [](R q, Reply& r) {
          r.real(quarn_scale::operationalTime(q.reals[0], q.reals[1], q.reals[2]));
        }}},
      // The batch operations, over the points that follow (a matrix first
      // for apply; for fs_distance the first half of the points is a, the
      // second half b).
      {"batch_apply",
       {-1, 0,
        [](R q, Reply& r) {
          // Must come before subspan(16), whose behaviour is undefined on a shorter span. With
          // exactly 16 doubles the point list is empty; with 24 it holds two points.
          if (q.reals.size() < 16) {
            fail("batch_apply needs a matrix");
          }
          const std::vector<HomVec4> in = pointsFrom(std::span(q.reals).subspan(16));
          std::vector<HomVec4> out(in.size());
          // This is the free function over a whole list, not the member PGL4::apply behind the
          // operation apply, so the batch path gets reference results of its own. out already has
          // one element for each input point.
          quarn_kernel::apply(matrixAt(q.reals, 0), in, out);
          for (const HomVec4 p : out) {
            r.point(p);
          }
        }}},
      {"batch_normalize",
       {-1, 0,
        [](R q, Reply& r) {
          const std::vector<HomVec4> in = pointsFrom(q.reals);
          std::vector<HomVec4> out(in.size());
          quarn_kernel::normalize(in, out);
          for (const HomVec4 p : out) {
            r.point(p);
          }
        }}},
      {"batch_cartesian3",
       {-1, 0,
        [](R q, Reply& r) {
          const std::vector<HomVec4> in = pointsFrom(q.reals);
          std::vector<std::array<double, 3>> out(in.size());
          quarn_kernel::cartesian3(in, out);
          for (const auto& c : out) {
            // Three doubles for each point, one point after another: two points give six words.
            for (const double v : c) {
              r.real(v);
            }
          }
        }}},
      {"batch_fs_distance",
       {-1, 0,
        [](R q, Reply& r) {
          const std::vector<HomVec4> both = pointsFrom(q.reals);
          // pointsFrom has already refused counts that are no multiple of 4; this catches an odd
          // number of points, such as 12 doubles.
          if (both.size() % 2 != 0) {
            fail("batch_fs_distance needs as many points in a as in b");
          }
          const std::size_t n = both.size() / 2;
          std::vector<double> out(n);
          // With 16 doubles there are four points and n is 2: a is points 0 and 1, b is points 2
          // and 3, and two distances come back. Both spans only view the vector, which outlives
          // the call.
          quarn_kernel::fsDistance(std::span(both).first(n), std::span(both).subspan(n), out);
          for (const double v : out) {
            r.real(v);
          }
        }}},
  };
  return table;
}

}  // namespace

// Handles the requests strictly in order: parse, look up, check the counts, run, print. The first
// bad request ends the program through fail(), so later lines go unanswered.
int main() {
  // Has to precede any input or output. std::cin stays tied to std::cout, so pending replies are
  // flushed before the program waits for more input, and a caller may send one request at a time
  // and wait for its answer.
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    // An empty line gets no reply, so a caller pairing replies with requests must not count it.
    if (line.empty()) {
      continue;
    }
    const Request request = parse(line);
    const auto found = operations().find(request.op);
    if (found == operations().end()) {
      fail("unknown operation '" + request.op + "'");
    }
    const Operation& op = found->second;
    // The test for reals >= 0 comes first because -1 converted to std::size_t would be a huge
    // count that no request meets.
    if ((op.reals >= 0 && request.reals.size() != static_cast<std::size_t>(op.reals)) ||
        request.integers.size() != static_cast<std::size_t>(op.integers)) {
      fail("wrong number of arguments for '" + request.op + "'");
    }
    Reply reply;
    op.run(request, reply);
    std::cout << reply.text() << '\n';
  }
  // A reply that could not be written is a failure, not a success.
  if (!std::cout.flush()) {
    // Stream errors stick, so the one test after the loop also notices a write that failed
    // earlier. Status 1 keeps this case apart from the 2 of a bad request.
    std::cerr << "quarn-python-reference: cannot write the output\n";
    return 1;
  }
  return 0;
}
