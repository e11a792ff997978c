// The digests of quarn-digest: every public operation of both modules on a
// fixed input table, one digest of all result bit patterns per operation.
#include "digest.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <quarn/kernel.hpp>
#include <quarn/kernel/bit_cast.hpp>
#include <quarn/kernel/elementary_batch.hpp>
#include <quarn/scale.hpp>
#include <string_view>
#include <vector>

#include "inputs.hpp"

namespace {

using namespace quarn_kernel;
using quarn_determinism::SplitMix64;
using quarn_kernel::detail::bitCast;
using quarn_scale::PlanetScale;

// FNV-1a over the bytes of each bit pattern, in a fixed byte order.
class Digest {
 public:
  // Shifting takes the low byte first whatever the machine's byte order: 0x0102 goes in as 0x02,
  // 0x01 and six zero bytes. A value of any type ends up as one or more of these eight-byte steps,
  // and the order of the calls is part of the result.
  void add(std::uint64_t v) noexcept {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= (v >> (8U * static_cast<unsigned>(i))) & 0xffU;
      hash_ *= 0x100000001b3ULL;
    }
  }
  // A digest of every bit, NaN signs and payloads included: quarn makes every
  // NaN it computes the canonical one, so NaN bits too must be the same on
  // every target.
  static Digest ofNaNBits() noexcept {
    Digest d;
    d.nan_bits_ = true;
    return d;
  }
  // Otherwise every NaN counts as one value, so that a line that differs
  // names a difference in the numbers, and the NaN bits lines name one in
  // the NaNs.
  void add(double v) noexcept {
    // v != v holds for NaN alone. Other values go in by their bits, so 0.0 and -0.0 count as
    // different although they compare equal.
    add(v != v && !nan_bits_ ? std::uint64_t{0x7ff8000000000000} : bitCast<std::uint64_t>(v));
  }
  // The 32-bit pattern is widened, not the number: 1.0f goes in as 0x3f800000 with four zero bytes
  // above it, not as the pattern of the double 1.0.
  void add(float v) noexcept {
    add(v != v && !nan_bits_ ? std::uint64_t{0x7fc00000}
                             : std::uint64_t{bitCast<std::uint32_t>(v)});
  }
  // The explicit std::uint64_t selects the integer overload. A plain unsigned argument would be
  // ambiguous between the integer, double, float and bool forms.
  void add(bool v) noexcept { add(std::uint64_t{v ? 1U : 0U}); }
  // negative, zero, positive as 0, 1, 2.
  void add(exact::Sign v) noexcept {
    // Spelling out the three cases keeps the digest independent of the numbers the enum gives its
    // members.
    add(std::uint64_t{v == exact::Sign::negative ? 0U : (v == exact::Sign::zero ? 1U : 2U)});
  }
  // Here the enum's own number goes in, so renumbering AffineCard changes the digests.
  void add(AffineCard v) noexcept { add(std::uint64_t{static_cast<std::uint8_t>(v)}); }
  void add(PlanetScale::TrajectoryClass v) noexcept {
    add(std::uint64_t{static_cast<std::uint8_t>(v)});
  }
  // No length or type tag is added: three numbers hash the same whether they come as an array or
  // one by one.
  void add(std::array<double, 3> v) noexcept {
    for (const double c : v) {
      add(c);
    }
  }
  // The members are added by name in a set order, so the layout of the struct in memory does not
  // matter.
  void add(HomVec4 v) noexcept {
    add(v.x);
    add(v.y);
    add(v.z);
    add(v.w);
  }
  void add(const PGL4& m) noexcept {
    for (const double e : m.data) {
      add(e);
    }
  }
  // The lanes are read out one at a time in index order and hashed as floats, so no vector
  // register layout reaches the hash.
  void add(SimdVec4 v) noexcept {
    for (int i = 0; i < 4; ++i) {
      add(static_cast<float>(v[i]));
    }
  }
  void add(QuaternionWXYZ q) noexcept {
    add(q.w);
    add(q.x);
    add(q.y);
    add(q.z);
  }
  void add(EulerAngles e) noexcept {
    add(e.first);
    add(e.second);
    add(e.third);
  }
  // The status is hashed beside the numbers, so a matrix that is classified differently shows up
  // even if its parts come out equal.
  void add(const TrsDecomposition& t) noexcept {
    add(std::array<double, 3>{t.tx, t.ty, t.tz});
    add(t.rotation);
    add(std::array<double, 3>{t.sx, t.sy, t.sz});
    add(std::uint64_t{static_cast<std::uint8_t>(t.status)});
  }
  // There is no finishing step: the value can be read at any point and further values may still be
  // added.
  [[nodiscard]] std::uint64_t value() const noexcept { return hash_; }

 private:
  // The starting value of 64-bit FNV-1a, which is also the digest of no input at all.
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
  // False makes all NaNs equal. It is set in ofNaNBits(), before the first value is added, so one
  // digest does not mix the two treatments.
  bool nan_bits_ = false;
};

// The input table that all operations read through a const reference, so none can change what a
// later one sees. Adding, removing or reordering entries changes the digests of the operations
// that read them.
struct Inputs {
  // The special values come first, followed by the drawn ones; points, matrices and lanes are
  // built from the same two sources.
  std::vector<double> scalars;
  std::vector<HomVec4> points;
  std::vector<PGL4> matrices;
  std::vector<SimdVec4> lanes;
  std::vector<PlanetScale> planets;
};

Inputs makeInputs() {
  Inputs in;
  const auto& special = quarn_determinism::specialValues();
  const auto drawn = quarn_determinism::drawnValues(1500);
  in.scalars = special;
  in.scalars.insert(in.scalars.end(), drawn.begin(), drawn.end());

  // Mostly ordinary values, with a special one mixed in now and then.
  SplitMix64 rng{42};
  // Ordinary picks come from the first half of the drawn values; the second half reaches the
  // operations through the scalars and lanes.
  const std::size_t ordinary = drawn.size() / 2;
  // One random number serves twice: its remainder decides between special and ordinary, and the
  // bits from the eighth up choose the entry. The callers pass 8 and 64, so the decision rests on
  // the low bits that the shift drops, and the choice of entry does not depend on it.
  auto pick = [&](unsigned special_one_in) {
    const std::uint64_t r = rng.next();
    if (r % special_one_in == 0) {
      return special[(r >> 8U) % special.size()];
    }
    return drawn[(r >> 8U) % ordinary];
  };

  // A value of 2 gives (2, 0, 0, 1), (0, 0, 2, 2) and (2, 2, 2, 2), so each special value appears
  // as a coordinate, as a weight and as both at once. A zero turns the last two into the zero
  // vector.
  for (const double a : special) {
    in.points.push_back(HomVec4::init(a, 0.0, 0.0, 1.0));
    in.points.push_back(HomVec4::init(0.0, 0.0, a, a));
    in.points.push_back(HomVec4::init(a, a, a, a));
  }
  for (int i = 0; i < 3000; ++i) {
    // One draw per statement: the order of function arguments is unspecified.
    const double x = pick(8);
    const double y = pick(8);
    const double z = pick(8);
    // The fourth draw can stay inside the call because it is the only one there and the other
    // three are complete by then.
    in.points.push_back(HomVec4::init(x, y, z, pick(8)));
  }

  // The two plainest cases come first: a regular matrix, then one built from sixteen zeros.
  in.matrices.push_back(PGL4::identity());
  in.matrices.push_back(PGL4::init({}));
  // In the scale matrix the special value sits on the diagonal, so the determinant is 12 times it;
  // in the translation it leaves the determinant at 1.
  for (const double a : special) {
    in.matrices.push_back(pglScale(a, 3.0, 4.0));
    in.matrices.push_back(pglTranslate(a, -a, 2.0));
  }
  for (int i = 0; i < 600; ++i) {
    std::array<double, 16> d{};
    for (double& e : d) {
      // One entry in 64 is special on average, so about 22 in 100 of these matrices hold at least
      // one. The rate of 8 used for the points would put one in almost 9 of 10, and few ordinary
      // matrices would be left.
      e = pick(64);
    }
    in.matrices.push_back(PGL4::init(d));
  }

  // Windows of four move on by two, so neighbours share half their values: scalars 0 to 3, then 2
  // to 5. The bound i + 3 < size stops before a window would run past the end.
  for (std::size_t i = 0; i + 3 < in.scalars.size(); i += 2) {
    in.lanes.push_back(
        f32x4(static_cast<float>(in.scalars[i]), static_cast<float>(in.scalars[i + 1]),
              static_cast<float>(in.scalars[i + 2]), static_cast<float>(in.scalars[i + 3])));
  }

  in.planets.push_back(PlanetScale::etheria());
  // Copies of the stock planet with two_r alone replaced, zero and a negative value included. The
  // other fields, such as radius and circumference, keep their stock values.
  for (const double two_r : {1.0, 2.0e7, 0.0, -5.0}) {
    PlanetScale p = PlanetScale::etheria();
    p.two_r = two_r;
    in.planets.push_back(p);
  }
  return in;
}

// Whether closedFormInverse gives `expected` through every kernel this
// processor runs (NaN matching any NaN, as in the digest).
bool sameOnEveryPath(const PGL4& m, const PGL4& expected) {
  using detail::BatchPath;
  // A path the processor lacks is skipped rather than counted as a mismatch, so a machine with
  // fewer kernels can still return true and add the same value to the digest.
  for (const BatchPath path :
       {BatchPath::portable, BatchPath::sse2, BatchPath::avx2, BatchPath::avx512}) {
    if (!detail::batchPathSupported(path)) {
      continue;
    }
    const PGL4 r = detail::closedFormInverseVia(path, m);
    for (std::size_t i = 0; i < 16; ++i) {
      const double a = r.data[i];
      const double b = expected.data[i];
      // Two NaNs match whatever their bits. Otherwise the patterns must be equal, which is
      // stricter than ==: 0.0 against -0.0 fails, and so does a NaN against a number.
      if (!(a != a && b != b) && quarn_kernel::detail::bitCast<std::uint64_t>(a) !=
                                     quarn_kernel::detail::bitCast<std::uint64_t>(b)) {
        return false;
      }
    }
  }
  return true;
}

// Angles for the rotation and projection builders: the scalars, and the
// multiples of pi/2 from -4 pi to 4 pi with their neighbours.
std::vector<double> transformAngles(const Inputs& in) {
  // The scalars are copied and 51 angles are added to the copy, three for each of the 17 values of
  // k. For k = 0 they are zero and the smallest positive and negative subnormal numbers.
  std::vector<double> angles = in.scalars;
  for (int k = -8; k <= 8; ++k) {
    const double a = k * 1.5707963267948966;
    angles.insert(angles.end(), {a, std::nextafter(a, 10.0), std::nextafter(a, -10.0)});
  }
  return angles;
}

// Runs `f` on consecutive triples (and, for sextuples, sixes) of the list,
// wrapping around.
template <typename F>
void triples(const std::vector<double>& list, F f) {
  // There are n calls, and each entry takes each of the three positions once. With five entries
  // the last call gets entries 4, 0 and 1. An empty list makes no call, so the remainder by n is
  // not reached.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    f(list[i], list[(i + 1) % n], list[(i + 2) % n]);
  }
}

template <typename F>
void sextuples(const std::vector<double>& list, F f) {
  // As in triples(), with n calls in index order: the call for i = n - 2 gets entries n - 2, n -
  // 1, 0, 1, 2 and 3 when the list has at least four.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    f(list[i], list[(i + 1) % n], list[(i + 2) % n], list[(i + 3) % n], list[(i + 4) % n],
      list[(i + 5) % n]);
  }
}

using Operation = std::function<void(Digest&, const Inputs&)>;

// Runs `f` on every pair (a, b) where b walks the same list shifted by one.
template <typename T, typename F>
void pairs(const std::vector<T>& list, F f) {
  // The partner of entry i is entry 7i + 1, wrapped: 0 goes with 1, 1 with 8, 2 with 15. That
  // makes one call per entry, not one per combination, and the calls come in the order of i, which
  // callers that collect into vectors or count along rely on.
  for (std::size_t i = 0; i < list.size(); ++i) {
    f(list[i], list[(i * 7 + 1) % list.size()]);
  }
}

// Runs `f` on quadruples of points: four of the list; the same with the last
// a copy of the first (linearly dependent); ordinary points with one weight
// from their coordinates, with the fourth in the plane of the others
// (rounded) or anywhere.
template <typename F>
void forQuadruples(const std::vector<HomVec4>& list, F f) {
  // Four calls are made per entry, so callers that collect the points end up with 4n of them. The
  // different strides spread the four points over the list: i = 0 takes entries 0, 1, 2 and 3, and
  // i = 2 takes 2, 15, 28 and 65 if the list is that long.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    const HomVec4 a = list[i];
    const HomVec4 b = list[(i * 7 + 1) % n];
    const HomVec4 c = list[(i * 13 + 2) % n];
    const HomVec4 e = list[(i * 31 + 3) % n];
    f(a, b, c, e);
    f(a, b, c, a);
    // With the weights set to 1 the coordinates are the points themselves, so the fourth point can
    // be built below by plain vector arithmetic.
    const HomVec4 oa{a.x, a.y, a.z, 1.0};
    const HomVec4 ob{b.x, b.y, b.z, 1.0};
    const HomVec4 oc{c.x, c.y, c.z, 1.0};
    // The fourth list point supplies the two plane coordinates s and t. The new point is oa + s(ob
    // - oa) + t(oc - oa), coplanar before rounding, so the sign of the determinant can hang on the
    // rounding errors alone.
    const double s = e.x;
    const double t = e.y;
    f(oa, ob, oc,
      {oa.x + s * (ob.x - oa.x) + t * (oc.x - oa.x), oa.y + s * (ob.y - oa.y) + t * (oc.y - oa.y),
       oa.z + s * (ob.z - oa.z) + t * (oc.z - oa.z), 1.0});
    f(oa, ob, oc, {e.x, e.y, e.z, 1.0});
  }
}

// Runs `f` on quintuples of points: five of the list; the same with the last
// a copy of the first; ordinary points on a sphere with integer coordinates
// (the unit cube's corners, scaled by a coordinate of the list and moved by
// another), exactly cospherical; and the first four of those with a fifth
// from the list.
template <typename F>
void forQuintuples(const std::vector<HomVec4>& list, F f) {
  // The first four points use the same strides as forQuadruples(), and the fifth adds one of its
  // own. There are again four calls per entry.
  const std::size_t n = list.size();
  for (std::size_t i = 0; i < n; ++i) {
    const HomVec4 a = list[i];
    const HomVec4 b = list[(i * 7 + 1) % n];
    const HomVec4 c = list[(i * 13 + 2) % n];
    const HomVec4 e = list[(i * 31 + 3) % n];
    const HomVec4 g = list[(i * 37 + 5) % n];
    f(a, b, c, e, g);
    f(a, b, c, e, a);
    // The scale s runs from 1 to 7 and the shift t from -2 to 2, both taken from i, so the pairs
    // repeat after 35 entries. These small integers keep the corner coordinates exact, with no
    // rounding to push a point off the sphere.
    const double s = static_cast<double>(i % 7 + 1);
    const double t = static_cast<double>(i % 5) - 2.0;
    // For i = 9, s is 3 and t is 2, and corner(1, 1, 1) becomes (5, 1, 7).
    const auto corner = [&](double x, double y, double z) {
      return HomVec4{s * x + t, s * y - t, s * z + 2 * t, 1.0};
    };
    // Corners of one cube lie on the sphere around its centre, so these five are degenerate for
    // insphere, while the first four are not coplanar.
    f(corner(0, 0, 0), corner(1, 0, 0), corner(0, 1, 0), corner(0, 0, 1), corner(1, 1, 1));
    f(corner(0, 0, 0), corner(1, 0, 0), corner(0, 1, 0), corner(0, 0, 1), {g.x, g.y, g.z, 1.0});
  }
}

// The order of this table is the order of the output lines and enters the "all" digest, so
// inserting or moving an entry changes that line too. digestLines() runs each operation twice, so
// an operation must keep no state between calls: any counter has to be local to it.
const std::vector<std::pair<std::string_view, Operation>>& operations() {
  static const std::vector<std::pair<std::string_view, Operation>> ops{
      {"HomVec4.fromCartesian",
       [](Digest& d, const Inputs& in) {
         for (const HomVec4 p : in.points) {
           d.add(HomVec4::fromCartesian({p.x, p.y, p.z}));
         }
       }},
      {"HomVec4.cartesian3",
       [](Digest& d, const Inputs& in) {
         for (const HomVec4 p : in.points) {
           d.add(p.cartesian3());
         }
       }},
      {"HomVec4.norm",
       [](Digest& d, const Inputs& in) {
         for (const HomVec4 p : in.points) {
           d.add(p.norm());
         }
       }},
      {"HomVec4.normalize",
       [](Digest& d, const Inputs& in) {
         for (const HomVec4 p : in.points) {
           d.add(p.normalize());
         }
       }},
      {"HomVec4.dot",
       [](Digest& d, const Inputs& in) {
         pairs(in.points, [&](HomVec4 a, HomVec4 b) { d.add(a.dot(b)); });
       }},
      {"HomVec4.isSamePoint",
       [](Digest& d, const Inputs& in) {
         pairs(in.points, [&](HomVec4 a, HomVec4 b) {
           // Each tolerance is tried against another point and against the point itself, eight
           // answers per pair; zero leaves no room for rounding in the self comparison.
           for (const double tol : {1e-8, 0.0, 0.5, 1e-15}) {
             d.add(a.isSamePoint(b, tol));
             d.add(a.isSamePoint(a, tol));
           }
         });
       }},
      {"HomVec4.isAntipodalTo",
       [](Digest& d, const Inputs& in) {
         pairs(in.points, [&](HomVec4 a, HomVec4 b) {
           d.add(a.isAntipodalTo(b, 1e-8));
           d.add(a.isAntipodalTo(a, 1e-8));
         });
       }},
      {"HomVec4.pickBestCard",
       [](Digest& d, const Inputs& in) {
         for (const HomVec4 p : in.points) {
           d.add(p.pickBestCard());
         }
       }},
      {"PGL4.fromRowMajor",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           std::array<std::array<double, 4>, 4> rows{};
           for (std::size_t i = 0; i < 16; ++i) {
             // The stored entries are read off four at a time as rows: data[6] becomes row 1,
             // column 2.
             rows[i / 4][i % 4] = m.data[i];
           }
           d.add(PGL4::fromRowMajor(rows));
         }
       }},
      {"PGL4.apply",
       [](Digest& d, const Inputs& in) {
         for (std::size_t i = 0; i < in.matrices.size(); ++i) {
           for (std::size_t k = 0; k < 8; ++k) {
             // Each matrix takes the next eight points, wrapping at the end of the list: matrix 2
             // gets points 16 to 23.
             d.add(in.matrices[i].apply(in.points[(i * 8 + k) % in.points.size()]));
           }
         }
       }},
      {"PGL4.mul",
       [](Digest& d, const Inputs& in) {
         pairs(in.matrices, [&](const PGL4& a, const PGL4& b) { d.add(PGL4::mul(a, b)); });
       }},
      {"PGL4.transpose",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           d.add(m.transpose());
         }
       }},
      {"PGL4.det",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           d.add(m.det());
         }
       }},
      {"PGL4.normalizeDet",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           d.add(m.normalizeDet());
         }
       }},
      {"PGL4.inverse",
       [](Digest& d, const Inputs& in) {
         for (std::size_t i = 0; i < in.matrices.size(); ++i) {
           // The first argument cycles through three values and the second through sixteen. As 3
           // and 16 share no factor, all 48 combinations occur once there are 48 matrices; matrix
           // 5 gets 1e-8 and 5.
           const double delta = (i % 3 == 0) ? 0.0 : (i % 3 == 1 ? 1e-10 : 1e-8);
           d.add(in.matrices[i].inverse(delta, static_cast<std::uint32_t>(i % 16)));
         }
       }},
      {"PGL4.inverseReport",
       [](Digest& d, const Inputs& in) {
         for (std::size_t i = 0; i < in.matrices.size(); ++i) {
           const double delta = (i % 3 == 0) ? 0.0 : (i % 3 == 1 ? 1e-10 : 1e-8);
           // The second argument goes up to 39 here, beyond the 15 reached for inverse(). The
           // iteration count, residual and converged flag are hashed as well, so a different
           // course to the same inverse is noticed.
           const InverseReport r =
               in.matrices[i].inverseReport(delta, static_cast<std::uint32_t>(i % 40));
           d.add(r.inverse);
           d.add(std::uint64_t{r.iterations});
           d.add(r.residual);
           d.add(r.converged);
         }
       }},
      {"PGL4.adjugate",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           d.add(m.adjugate());
         }
       }},
      {"PGL4.closedFormInverse",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           const PGL4 inverse = m.closedFormInverse();
           d.add(inverse);
           // Every kernel this processor runs gives the same bits, so the
           // digest does not depend on which ones it has.
           d.add(sameOnEveryPath(m, inverse));
         }
       }},
      {"pglTranslate/pglScale/pglRotateZ",
       [](Digest& d, const Inputs& in) {
         for (const double a : in.scalars) {
           d.add(pglTranslate(a, 1.0, -a));
           d.add(pglScale(a, -a, 2.0));
           d.add(pglRotateZ(a));
         }
       }},
      {"fsDistance",
       [](Digest& d, const Inputs& in) {
         pairs(in.points, [&](HomVec4 a, HomVec4 b) {
           d.add(fsDistance(a, b));
           d.add(fsDistance(a, a));
         });
       }},
      {"wFromDistance/sFromW",
       [](Digest& d, const Inputs& in) {
         pairs(in.scalars, [&](double a, double b) {
           d.add(wFromDistance(a, b));
           d.add(sFromW(a, b));
           d.add(wFromDistance(a, 5838400.0));
           d.add(sFromW(a, 5838400.0));
         });
       }},
      {"cordicInvSqrt",
       [](Digest& d, const Inputs& in) {
         for (const double a : in.scalars) {
           d.add(cordicInvSqrt(a));
         }
       }},
      {"simdDot4",
       [](Digest& d, const Inputs& in) {
         pairs(in.lanes, [&](SimdVec4 a, SimdVec4 b) { d.add(simdDot4(a, b)); });
       }},
      {"simdNormalize3",
       [](Digest& d, const Inputs& in) {
         for (const SimdVec4 v : in.lanes) {
           d.add(simdNormalize3(v));
         }
       }},
      {"computeResonance",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           d.add(computeResonance(m));
         }
       }},
      {"computeProjector",
       [](Digest& d, const Inputs& in) {
         for (std::size_t i = 0; i < in.matrices.size(); ++i) {
           d.add(computeProjector(in.matrices[i], i % 2 == 0 ? 1e-8 : 0.0));
         }
       }},
      {"deformedTensorProduct",
       [](Digest& d, const Inputs& in) {
         pairs(in.matrices, [&](const PGL4& a, const PGL4& b) {
           for (const double eps : {0.0, 1.0, -1e-3}) {
             d.add(deformedTensorProduct(a, b, eps));
           }
         });
       }},
      {"PlanetScale.etheria",
       [](Digest& d, const Inputs&) {
         // This line does not read the input table: it pins the nine constants of the stock planet
         // and changes when one of them does.
         const PlanetScale p = PlanetScale::etheria();
         for (const double f : {p.radius, p.gravity, p.k_aniso, p.f_phi, p.f_chi, p.golden_ratio,
                                p.two_r, p.circumference, p.half_circumference}) {
           d.add(f);
         }
       }},
      {"PlanetScale.wFromDistance/distanceFromW",
       [](Digest& d, const Inputs& in) {
         for (const PlanetScale& p : in.planets) {
           for (const double a : in.scalars) {
             d.add(p.wFromDistance(a));
             d.add(p.distanceFromW(a));
           }
         }
       }},
      {"PlanetScale.trajectoryClass/transitAngle",
       [](Digest& d, const Inputs& in) {
         for (const PlanetScale& p : in.planets) {
           d.add(p.transitAngle());
           for (const double a : in.scalars) {
             d.add(p.trajectoryClass(a));
           }
         }
       }},
      {"nullFluidDensity",
       [](Digest& d, const Inputs& in) {
         for (const double a : in.scalars) {
           d.add(quarn_scale::nullFluidDensity(a));
         }
       }},
      {"orderChaosAngle",
       [](Digest& d, const Inputs& in) {
         for (const HomVec4 p : in.points) {
           d.add(quarn_scale::orderChaosAngle(p));
         }
       }},
      {"operationalTime",
       [](Digest& d, const Inputs& in) {
         pairs(in.scalars, [&](double a, double b) {
           d.add(quarn_scale::operationalTime(a, b, a));
           d.add(quarn_scale::operationalTime(1.0, a, b));
         });
       }},
      {"exact.orient",
       [](Digest& d, const Inputs& in) {
         forQuadruples(in.points, [&](HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 e) {
           d.add(exact::orient(a, b, c, e));
         });
       }},
      {"exact.side",
       [](Digest& d, const Inputs& in) {
         pairs(in.points, [&](HomVec4 a, HomVec4 b) {
           d.add(exact::side(a, b));
           d.add(exact::side(a, a));
         });
       }},
      {"exact.samePoint",
       [](Digest& d, const Inputs& in) {
         pairs(in.points, [&](HomVec4 a, HomVec4 b) {
           d.add(exact::samePoint(a, b));
           // A factor of -2 is exact short of overflow, so this copy is truly proportional. A
           // factor of 3 may round, so the next copy can be slightly off, and an exact test may
           // tell it apart.
           d.add(exact::samePoint(a, {-2 * a.x, -2 * a.y, -2 * a.z, -2 * a.w}));
           d.add(exact::samePoint(a, {3 * a.x, 3 * a.y, 3 * a.z, 3 * a.w}));
         });
       }},
      {"exact.detSign",
       [](Digest& d, const Inputs& in) {
         for (const PGL4& m : in.matrices) {
           d.add(exact::detSign(m));
         }
       }},
      {"exact.orient/side batch",
       [](Digest& d, const Inputs& in) {
         // The points are gathered in the order in which the exact.orient line visits them, so the
         // batch signs are hashed in the same sequence as the single ones there.
         std::vector<HomVec4> a, b, c, e;
         forQuadruples(in.points, [&](HomVec4 p, HomVec4 q, HomVec4 r, HomVec4 s) {
           a.push_back(p);
           b.push_back(q);
           c.push_back(r);
           e.push_back(s);
         });
         std::vector<exact::Sign> out(a.size());
         exact::orient(a, b, c, e, out);
         for (const exact::Sign s : out) {
           d.add(s);
         }
         // The vector held one sign per quadruple, four for each point; the side batch yields one
         // per point, so it is cut to that length before being passed on.
         out.resize(in.points.size());
         // One fixed point is tested against the whole list, itself included. Index 7 exists
         // because makeInputs() adds 3000 random points.
         exact::side(in.points[7], in.points, out);
         for (const exact::Sign s : out) {
           d.add(s);
         }
       }},
      {"exact.insphere",
       [](Digest& d, const Inputs& in) {
         forQuintuples(in.points, [&](HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 e, HomVec4 f) {
           d.add(exact::insphere(a, b, c, e, f));
         });
         // The same quintuples go through the batch form, and its signs follow the single ones in
         // the same digest, so one line covers both forms.
         std::vector<HomVec4> a, b, c, e, f;
         forQuintuples(in.points, [&](HomVec4 p, HomVec4 q, HomVec4 r, HomVec4 s, HomVec4 t) {
           a.push_back(p);
           b.push_back(q);
           c.push_back(r);
           e.push_back(s);
           f.push_back(t);
         });
         std::vector<exact::Sign> out(a.size());
         exact::insphere(a, b, c, e, f, out);
         for (const exact::Sign s : out) {
           d.add(s);
         }
       }},
      {"exact.orientPerturbed/inspherePerturbed",
       [](Digest& d, const Inputs& in) {
         // Every fourth point of the table: the perturbed forms reach the
         // exact evaluation on every degenerate input.
         std::vector<HomVec4> some;
         for (std::size_t i = 0; i < in.points.size(); i += 4) {
           some.push_back(in.points[i]);
         }
         // The strides now run over the shortened list, so these are not simply a quarter of the
         // quintuples of the exact.insphere line.
         forQuintuples(some, [&](HomVec4 a, HomVec4 b, HomVec4 c, HomVec4 e, HomVec4 f) {
           d.add(exact::orientPerturbed(a, b, c, e));
           d.add(exact::inspherePerturbed(a, b, c, e, f));
         });
       }},
      {"pglRotateX/pglRotateY/pglRotateAxis",
       [](Digest& d, const Inputs& in) {
         for (const double a : transformAngles(in)) {
           d.add(pglRotateX(a));
           d.add(pglRotateY(a));
         }
         triples(in.scalars, [&](double x, double y, double z) {
           d.add(pglRotateAxis(x, y, z, x - z));
           d.add(pglRotateAxis(1.0, y, 0.0, x));
         });
         for (const double a : transformAngles(in)) {
           // This axis points along z with a length of only 1e-16, whereas the next one has unit
           // length up to rounding.
           d.add(pglRotateAxis(0.0, 0.0, 1e-16, a));
           d.add(pglRotateAxis(0.6, -0.8, 0.0, a));
         }
       }},
      {"pglFromQuaternion/quaternion*",
       [](Digest& d, const Inputs& in) {
         for (const HomVec4 p : in.points) {
           // The point's weight is passed as the scalar part of the quaternion. The matrix is
           // hashed and then fed to the reverse conversion, so that one also meets whatever comes
           // from zero or non-finite quaternions.
           const PGL4 m = pglFromQuaternion(p.w, p.x, p.y, p.z);
           d.add(m);
           d.add(quaternionFromRotation(m));
         }
         for (const PGL4& m : in.matrices) {
           // These matrices are mostly not rotations, so the digest also pins what the conversion
           // returns outside its proper domain.
           d.add(quaternionFromRotation(m));
         }
         for (const double a : transformAngles(in)) {
           // Half turns and near half turns about the axes and a diagonal.
           d.add(quaternionFromRotation(pglRotateAxis(1.0, 1.0, 0.0, a)));
           d.add(quaternionFromRotation(pglRotateX(a)));
           d.add(quaternionFromRotation(pglRotateY(a)));
           d.add(quaternionFromRotation(pglRotateZ(a)));
         }
         // The counter takes a new parameter t from the scalars for each pair and wraps at their
         // end. Being local, it starts from zero in the second pass, which then sees the same
         // values.
         std::size_t k = 0;
         pairs(in.points, [&](HomVec4 a, HomVec4 b) {
           const double t = in.scalars[k++ % in.scalars.size()];
           d.add(quaternionSlerp({a.w, a.x, a.y, a.z}, {b.w, b.x, b.y, b.z}, t));
           // A quaternion and its negative stand for the same rotation, so this is the midpoint
           // between two opposite forms of one rotation.
           d.add(quaternionSlerp({a.w, a.x, a.y, a.z}, {-a.w, -a.x, -a.y, -a.z}, 0.5));
           d.add(quaternionSlerp({1.0, 0.0, 0.0, 0.0}, {b.w, b.x, b.y, b.z}, 0.25));
         });
       }},
      {"pglEulerZYX/eulerZYX",
       [](Digest& d, const Inputs& in) {
         const double half_pi = 1.5707963267948966;
         // Both extractions run on each matrix, so each also meets matrices built by the other
         // convention.
         const auto both = [&d](const PGL4& m) {
           d.add(eulerZYXIntrinsic(m));
           d.add(eulerZYXExtrinsic(m));
         };
         triples(in.scalars, [&](double a, double b, double c) {
           const PGL4 mi = pglEulerZYXIntrinsic(a, b, c);
           const PGL4 me = pglEulerZYXExtrinsic(a, b, c);
           d.add(mi);
           d.add(me);
           both(mi);
           both(me);
         });
         for (const double a : transformAngles(in)) {
           // Gimbal lock and its neighbourhood.
           for (const double b : {half_pi, -half_pi, std::nextafter(half_pi, 0.0), a}) {
             // The middle angle b takes the two quarter turns, the double just below the positive
             // one, and a itself, which brings in the special values and the multiples of pi/2.
             both(pglEulerZYXIntrinsic(a, b, 0.5 - a));
             both(pglEulerZYXExtrinsic(0.5 - a, b, a));
           }
         }
         for (const PGL4& m : in.matrices) {
           both(m);
         }
       }},
      {"pglPerspective/pglFrustum/pglOrthographic",
       [](Digest& d, const Inputs& in) {
         // The six numbers are read in two ways: the frustum and orthographic builders take them
         // as left, right, bottom, top, near and far, while the perspective builders take l as the
         // angle, r as the aspect ratio and leave b and t unused.
         const auto all = [&d](double l, double r, double b, double t, double n, double f) {
           d.add(pglPerspective(l, r, n, f));
           d.add(pglPerspectiveZO(l, r, n, f));
           d.add(pglFrustum(l, r, b, t, n, f));
           d.add(pglFrustumZO(l, r, b, t, n, f));
           d.add(pglOrthographic(l, r, b, t, n, f));
           d.add(pglOrthographicZO(l, r, b, t, n, f));
         };
         const double inf = std::numeric_limits<double>::infinity();
         for (const double a : transformAngles(in)) {
           all(a, 1.5, -a, 0.5, 0.1, 100.0);
           // Here the far plane is infinite, so a formula that divides infinity by infinity would
           // give NaN where the limit is finite.
           all(1.0, a, -1.0, 1.0, 0.1, inf);
           all(-1.0, 1.0, -a, a, a, inf);
           all(-1.0, 1.0, -1.0, 1.0, 1.0, a);
           // For a finite angle the far plane is the next double above the near one, the thinnest
           // depth range that is not empty; the call after it makes the two equal, a depth of
           // zero.
           all(-1.0, 1.0, -1.0, 1.0, a, std::nextafter(a, inf));
           all(-1.0, 1.0, -1.0, 1.0, a, a);
         }
         sextuples(in.scalars, all);
       }},
      {"pglLookAt",
       [](Digest& d, const Inputs& in) {
         // The fourth point is ignored, so the first two calls that forQuadruples() makes per
         // entry give the same matrices twice. The weights are not used either.
         forQuadruples(in.points, [&](HomVec4 e, HomVec4 c, HomVec4 u, HomVec4) {
           d.add(pglLookAt(e.x, e.y, e.z, c.x, c.y, c.z, u.x, u.y, u.z));
           d.add(pglLookAt(e.x, e.y, e.z, c.x, c.y, c.z, 0.0, 1.0, 0.0));
           // The view runs along z and the up vector is parallel to it, so no sideways direction
           // can be derived from the two. From 2^53 upwards e.z + 1.0 can round back to e.z, and
           // then eye and center coincide as well.
           d.add(pglLookAt(e.x, e.y, e.z, e.x, e.y, e.z + 1.0, 0.0, 0.0, c.z));
         });
       }},
      {"pglCompose/decomposeAffine",
       [](Digest& d, const Inputs& in) {
         pairs(in.points, [&](HomVec4 a, HomVec4 b) {
           // The scales come from b.w, b.x and -b.y, so zero, negative and non-finite scales
           // occur, and with them reflections and collapsed axes.
           const PGL4 m = pglCompose(b.x, b.y, b.z, {a.w, a.x, a.y, a.z}, b.w, b.x, -b.y);
           d.add(m);
           d.add(decomposeAffine(m));
           PGL4 sheared = m;
           // Changing one entry off the diagonal generally leaves the columns no longer
           // perpendicular, which translation, rotation and scale alone cannot produce.
           sheared.set(0, 1, m.get(0, 1) + 0.25);
           d.add(decomposeAffine(sheared));
           PGL4 scaled = m;
           // The corner entry becomes the weight of b, so the bottom row is in general no longer
           // (0, 0, 0, 1).
           scaled.set(3, 3, b.w);
           d.add(decomposeAffine(scaled));
         });
         for (const PGL4& m : in.matrices) {
           d.add(decomposeAffine(m));
           PGL4 affine = m;
           // Clearing the first three entries of the bottom row removes the projective part; the
           // corner entry keeps its value, which need not be 1.
           affine.set(3, 0, 0.0);
           affine.set(3, 1, 0.0);
           affine.set(3, 2, 0.0);
           d.add(decomposeAffine(affine));
         }
       }},
  };
  return ops;
}

using ScalarOperation = void (*)(Digest&, const std::vector<double>&);

// The correctly rounded functions on every scalar of the table, and atan2 on
// pairs of them.
const std::vector<std::pair<std::string_view, ScalarOperation>>& correctlyRounded() {
  // These lambdas capture nothing, so they convert to plain function pointers, and they read the
  // scalars alone. The table's order again fixes the order of the lines.
  static const std::vector<std::pair<std::string_view, ScalarOperation>> ops{
      {"NaN-bits.cr.cos/sin/sincos",
       [](Digest& d, const std::vector<double>& xs) {
         for (const double x : xs) {
           // The combined form is hashed beside the two single ones, so a difference in any of the
           // three changes the line.
           const cr::SinCos sc = cr::sincos(x);
           d.add(cr::cos(x));
           d.add(cr::sin(x));
           d.add(sc.sin);
           d.add(sc.cos);
         }
       }},
      {"NaN-bits.cr.acos",
       [](Digest& d, const std::vector<double>& xs) {
         for (const double x : xs) {
           d.add(cr::acos(x));
         }
       }},
      {"NaN-bits.cr.atan2",
       [](Digest& d, const std::vector<double>& xs) {
         pairs(xs, [&](double y, double x) {
           // Both argument orders are taken, so each value of the pair serves once as y and once
           // as x.
           d.add(cr::atan2(y, x));
           d.add(cr::atan2(x, y));
         });
       }},
      {"NaN-bits.cr.invFourthRoot",
       [](Digest& d, const std::vector<double>& xs) {
         for (const double x : xs) {
           d.add(cr::invFourthRoot(x));
         }
       }},
      // The batch forms on the same arguments, on the path this processor
      // takes (vector lanes where it has them): the values of the lines
      // above, in one line.
      {"NaN-bits.cr.batch",
       [](Digest& d, const std::vector<double>& xs) {
         const std::size_t n = xs.size();
         // The buffers get their full length up front, since the batch calls write one result per
         // argument into existing elements.
         std::vector<double> a(n);
         std::vector<double> b(n);
         std::vector<double> c(n);
         std::vector<double> e(n);
         cr::cos(xs, a);
         cr::sin(xs, b);
         cr::sincos(xs, c, e);
         // These results must be hashed before the calls below, which reuse the same four buffers.
         for (std::size_t i = 0; i < n; ++i) {
           d.add(a[i]);
           d.add(b[i]);
           d.add(c[i]);
           d.add(e[i]);
         }
         cr::acos(xs, a);
         cr::invFourthRoot(xs, b);
         std::vector<double> ys;
         std::vector<double> x2;
         // pairs() makes one call per scalar, so both lists end up with n entries and match the
         // length of c and e.
         pairs(xs, [&](double y, double x) {
           ys.push_back(y);
           x2.push_back(x);
         });
         cr::atan2(ys, x2, c);
         cr::atan2(x2, ys, e);
         for (std::size_t i = 0; i < n; ++i) {
           d.add(a[i]);
           d.add(b[i]);
           d.add(c[i]);
           d.add(e[i]);
         }
       }},
  };
  return ops;
}

}  // namespace

namespace quarn_determinism {

// The lines come out in a set order: one per operation, the NaN-bits line over all operations, one
// per correctly rounded function, and "all" last. The input table is built once and shared by all
// of them.
std::vector<DigestLine> digestLines() {
  const Inputs in = makeInputs();
  std::vector<DigestLine> lines;
  Digest all;
  for (const auto& [name, op] : operations()) {
    // A fresh digest for each operation keeps a difference in one from spreading to the lines
    // after it.
    Digest one;
    op(one, in);
    // The total is made from the finished line values, not from the raw results, so it depends on
    // the lines and their order.
    all.add(one.value());
    lines.push_back({name, one.value()});
  }
  // Every operation again, its NaN bits counted too: one line for the
  // kernel and the model, and one for each correctly rounded function on the
  // scalar table (NaNs with payloads, signalling NaNs, infinities and
  // arguments outside the domain among them).
  Digest nan_bits = Digest::ofNaNBits();
  // One digest runs through all the operations here, so its single line tells that some NaN
  // differs but not in which operation. The operations have to run again because the treatment of
  // NaN is fixed when a digest is created.
  for (const auto& [name, op] : operations()) {
    op(nan_bits, in);
  }
  all.add(nan_bits.value());
  lines.push_back({"NaN-bits.all-operations", nan_bits.value()});
  for (const auto& [name, f] : correctlyRounded()) {
    Digest one = Digest::ofNaNBits();
    f(one, in.scalars);
    all.add(one.value());
    lines.push_back({name, one.value()});
  }
  // The total is read after the last value has gone in; a line added after this point would not be
  // covered by it.
  lines.push_back({"all", all.value()});
  return lines;
}

}  // namespace quarn_determinism
