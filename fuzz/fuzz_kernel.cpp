// Fuzzes every operation of the kernel and the planet-scale model against
// computations that share no code with it:
//
// 1. the plain transcription of each operation's defined steps in
//    support/reference_kernel.hpp, bit for bit, NaNs included (every NaN
//    result is the canonical quiet NaN);
// 2. identities that hold exactly: transposing twice, products with the
//    identity, the image of a basis vector, the antisymmetry of the
//    resonance, the deformed product at epsilon 0, the symmetries of the
//    Fubini-Study distance, the determinants of the builders, the planet's
//    W mapping against the kernel's;
// 3. every batch path the processor supports, with every way of storing,
//    against the scalar operation element by element.
//
// Any difference aborts with the name of the comparison.
//
// Input: a stream of numbers, each a tag byte and its payload (Input::next);
// once the input ends, ordinary values follow, so that even a short input
// reaches every operation with ordinary numbers.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <quarn/kernel.hpp>
#include <quarn/scale.hpp>
#include <span>
#include <vector>

#include "support/reference_kernel.hpp"

namespace {

namespace ref = quarn_reference;
using namespace quarn_kernel;
using quarn_kernel::detail::BatchPath;
using quarn_kernel::detail::BatchStores;
using quarn_scale::PlanetScale;
using Limits = std::numeric_limits<double>;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "kernel differs from its independent computation: %s\n", what);
  std::abort();
}

void require(bool ok, const char* what) {
  if (!ok) {
    fail(what);
  }
}

// Equal bits, NaNs included.
bool same(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool same(float a, float b) {
  return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same(HomVec4 a, ref::Point b) {
  return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z) && same(a.w, b.w);
}

bool same(HomVec4 a, HomVec4 b) {
  return same(a, ref::Point{b.x, b.y, b.z, b.w});
}

bool same(const std::array<double, 3>& a, const std::array<double, 3>& b) {
  return same(a[0], b[0]) && same(a[1], b[1]) && same(a[2], b[2]);
}

bool same(const PGL4& a, const ref::Matrix& b) {
  for (std::size_t i = 0; i < 16; ++i) {
    if (!same(a.data[i], b.data[i])) {
      return false;
    }
  }
  return true;
}

ref::Point toRef(HomVec4 p) {
  return {p.x, p.y, p.z, p.w};
}

ref::Matrix toRef(const PGL4& m) {
  return {m.data};
}

bool finite(const PGL4& m) {
  for (const double v : m.data) {
    if (!std::isfinite(v)) {
      return false;
    }
  }
  return true;
}

// The numbers of one fuzz input. A tag byte chooses how the next number is
// made: a small integer, a multiple of 1/64, a value from a table of special
// values, a threshold of the operations moved by a few units in the last
// place, or a raw 8-byte pattern. After the input ends, `ordinary` values
// follow in turn.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_{data}, size_{size} {}

  [[nodiscard]] bool exhausted() const { return pos_ >= size_; }

  // A choice from 0 to limit - 1, or `otherwise` once the input has ended.
  std::size_t choice(std::size_t limit, std::size_t otherwise) {
    return exhausted() ? otherwise : byte() % limit;
  }

  double next() {
    if (exhausted()) {
      constexpr double ordinary[] = {1.5, -0.75, 2.0,  0.25, -3.0,  0.5,  1.25, -2.5,
                                     4.0, 0.125, -1.0, 3.5,  -0.25, 6.0,  0.75, -5.0,
                                     2.5, -1.5,  0.3,  7.0,  -0.6,  1.75, 9.0,  -4.5};
      return ordinary[filler_++ % std::size(ordinary)];
    }
    switch (byte() % 8) {
      case 0:
      case 1:
        return static_cast<std::int8_t>(byte());
      case 2:
        return static_cast<std::int16_t>(byte() | (byte() << 8)) / 64.0;
      case 3:
        return special();
      case 4:
        return nearThreshold();
      default:
        return raw();
    }
  }

  HomVec4 point() {
    const double x = next();
    const double y = next();
    const double z = next();
    return HomVec4::init(x, y, z, next());
  }

  PGL4 matrix() {
    PGL4 m{};
    for (double& v : m.data) {
      v = next();
    }
    return m;
  }

 private:
  double special() {
    constexpr double values[] = {0.0,
                                 -0.0,
                                 1.0,
                                 -1.0,
                                 Limits::infinity(),
                                 -Limits::infinity(),
                                 Limits::quiet_NaN(),
                                 -Limits::quiet_NaN(),
                                 Limits::signaling_NaN(),
                                 Limits::denorm_min(),
                                 -Limits::denorm_min(),
                                 Limits::min(),
                                 Limits::max(),
                                 -Limits::max(),
                                 Limits::epsilon(),
                                 3.141592653589793,
                                 1.5707963267948966,
                                 5838400.0,
                                 11676800.0,
                                 36683749.0974373,
                                 18341874.54871865,
                                 1e-300,
                                 1e300,
                                 1e-8,
                                 1e-10};
    return values[byte() % std::size(values)];
  }

  // A threshold of the operations, of either sign, moved by -128..127 units
  // in the last place.
  double nearThreshold() {
    constexpr double thresholds[] = {1e-15, 1e-6, 1e-12, 1.0, 0.01, 85.0, 1e-7, 2.0};
    const std::uint8_t which = byte();
    const double base = thresholds[which % std::size(thresholds)];
    const auto steps = static_cast<std::int8_t>(byte());
    const double moved = std::bit_cast<double>(std::bit_cast<std::uint64_t>(base) +
                                               static_cast<std::uint64_t>(std::int64_t{steps}));
    return (which & 0x80) != 0 ? -moved : moved;
  }

  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

  double raw() {
    std::array<std::uint8_t, 8> bytes{};
    for (auto& b : bytes) {
      b = byte();
    }
    return std::bit_cast<double>(bytes);
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::size_t filler_ = 0;
};

// ---- 1. The transcription ------------------------------------------------------

void comparePoints(HomVec4 a, HomVec4 b, double tol) {
  const ref::Point ra = toRef(a);
  const ref::Point rb = toRef(b);
  require(same(a.dot(b), ref::dot(ra, rb)), "dot");
  require(same(a.norm(), ref::norm(ra)), "norm");
  require(same(a.normalize(), ref::normalize(ra)), "normalize");
  require(same(a.cartesian3(), ref::cartesian3(ra)), "cartesian3");
  const std::array<double, 3> c{a.x, a.y, a.z};
  require(same(HomVec4::fromCartesian(c), ref::fromCartesian(c)), "fromCartesian");
  require(a.isSamePoint(b, tol) == ref::isSamePoint(ra, rb, tol), "isSamePoint");
  require(a.isAntipodalTo(b, tol) == ref::isAntipodalTo(ra, rb, tol), "isAntipodalTo");
  require(static_cast<unsigned>(a.pickBestCard()) == static_cast<unsigned>(ref::pickBestCard(ra)),
          "pickBestCard");
  require(same(fsDistance(a, b), ref::fsDistance(ra, rb)), "fsDistance");
  require(same(quarn_scale::orderChaosAngle(a), ref::orderChaosAngle(ra)), "orderChaosAngle");
}

void compareMatrices(const PGL4& m, const PGL4& n, HomVec4 v, double delta, double epsilon,
                     std::uint32_t max_iter) {
  const ref::Matrix rm = toRef(m);
  const ref::Matrix rn = toRef(n);
  require(same(m.apply(v), ref::apply(rm, toRef(v))), "apply");
  require(same(PGL4::mul(m, n), ref::mul(rm, rn)), "mul");
  require(same(m.transpose(), ref::transpose(rm)), "transpose");
  require(same(m.det(), ref::det(rm)), "det");
  require(same(m.normalizeDet(), ref::normalizeDet(rm)), "normalizeDet");
  require(same(m.inverse(delta, max_iter), ref::inverse(rm, delta, max_iter)), "inverse");
  require(same(m.adjugate(), ref::adjugate(rm)), "adjugate");
  require(same(m.closedFormInverse(), ref::closedFormInverse(rm)), "closedFormInverse");
  const InverseReport report = m.inverseReport(delta, max_iter);
  const ref::InverseReport ref_report = ref::inverseReport(rm, delta, max_iter);
  require(same(report.inverse, ref_report.inverse), "inverseReport.inverse");
  require(report.iterations == ref_report.iterations, "inverseReport.iterations");
  require(same(report.residual, ref_report.residual), "inverseReport.residual");
  require(report.converged == ref_report.converged, "inverseReport.converged");
  require(same(computeResonance(m), ref::resonance(rm)), "computeResonance");
  require(same(computeProjector(m, delta), ref::projector(rm, delta)), "computeProjector");
  require(same(deformedTensorProduct(m, n, epsilon), ref::deformedTensorProduct(rm, rn, epsilon)),
          "deformedTensorProduct");

  RowMajor4x4 rows{};
  ref::RowMajor ref_rows{};
  for (std::size_t i = 0; i < 16; ++i) {
    rows[i / 4][i % 4] = n.data[i];
    ref_rows[i / 4][i % 4] = n.data[i];
  }
  require(same(PGL4::fromRowMajor(rows), ref::fromRowMajor(ref_rows)), "fromRowMajor");
}

void compareBuilders(double a, double b, double c) {
  require(same(pglTranslate(a, b, c), ref::translate(a, b, c)), "pglTranslate");
  require(same(pglScale(a, b, c), ref::scale(a, b, c)), "pglScale");
  require(same(pglRotateZ(a), ref::rotateZ(a)), "pglRotateZ");
}

void compareScalars(double x, double r) {
  require(same(wFromDistance(x, r), ref::wFromDistance(x, r)), "wFromDistance");
  require(same(sFromW(x, r), ref::sFromW(x, r)), "sFromW");
  require(same(cordicInvSqrt(x), ref::cordicInvSqrt(x)), "cordicInvSqrt");
  require(same(quarn_scale::nullFluidDensity(x), ref::nullFluidDensity(x)), "nullFluidDensity");
  require(same(quarn_scale::operationalTime(x, r, x - r), ref::operationalTime(x, r, x - r)),
          "operationalTime");
  require(same(quarn_scale::operationalTime(x, r, r), ref::operationalTime(x, r, r)),
          "operationalTime");

  const PlanetScale planet = PlanetScale::etheria();
  require(same(planet.wFromDistance(x), ref::planetWFromDistance(planet.two_r, x)),
          "PlanetScale.wFromDistance");
  require(same(planet.distanceFromW(x), ref::planetDistanceFromW(planet.two_r, x)),
          "PlanetScale.distanceFromW");
  require(static_cast<unsigned>(planet.trajectoryClass(x)) ==
              static_cast<unsigned>(ref::trajectoryClass(planet.two_r, x)),
          "PlanetScale.trajectoryClass");

  // A record of the caller's own, whose two_r is not twice its radius.
  PlanetScale other = planet;
  other.two_r = r;
  require(same(other.wFromDistance(x), ref::planetWFromDistance(r, x)),
          "PlanetScale.wFromDistance of another record");
  require(same(other.distanceFromW(x), ref::planetDistanceFromW(r, x)),
          "PlanetScale.distanceFromW of another record");
}

void compareLanes(HomVec4 p, HomVec4 q) {
  const ref::Lanes a{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                     static_cast<float>(p.w)};
  const ref::Lanes b{static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
                     static_cast<float>(q.w)};
  const SimdVec4 va = f32x4(a[0], a[1], a[2], a[3]);
  const SimdVec4 vb = f32x4(b[0], b[1], b[2], b[3]);
  require(same(simdDot4(va, vb), ref::simdDot4(a, b)), "simdDot4");
  const SimdVec4 n = simdNormalize3(va);
  const ref::Lanes expected = ref::simdNormalize3(a);
  for (std::size_t lane = 0; lane < 4; ++lane) {
    require(same(n[lane], expected[lane]), "simdNormalize3");
  }
}

// ---- 2. Identities that hold exactly ------------------------------------------------

void pointIdentities(HomVec4 a, HomVec4 b, double tol) {
  const HomVec4 minus_b{-b.x, -b.y, -b.z, -b.w};
  require(a.isAntipodalTo(b, tol) == a.isSamePoint(b, tol), "isAntipodalTo(a, b) = isSamePoint");
  require(same(fsDistance(a, b), fsDistance(b, a)), "fsDistance(a, b) = fsDistance(b, a)");
  require(same(fsDistance(a, minus_b), fsDistance(a, b)), "fsDistance(a, -b) = fsDistance(a, b)");
  // Dividing by w = 1 gives every coordinate back, a NaN as the canonical one.
  const std::array<double, 3> c{a.x, a.y, a.z};
  require(same(HomVec4::fromCartesian(c).cartesian3(), ref::canonical(c)),
          "cartesian3(fromCartesian(c)) = c");
}

void matrixIdentities(const PGL4& m, const PGL4& n) {
  require(same(m.transpose().transpose(), toRef(m)), "transpose twice");

  // With finite elements every product with a 0 of the identity is a zero
  // and every product with its 1 the element itself, so only a -0.0 changes,
  // to +0.0 (a sum starts at +0.0).
  if (finite(m)) {
    ref::Matrix plus_zero = toRef(m);
    for (double& v : plus_zero.data) {
      v = v + 0.0;
    }
    require(same(PGL4::mul(PGL4::identity(), m), plus_zero), "mul(I, m) = m");
    require(same(PGL4::mul(m, PGL4::identity()), plus_zero), "mul(m, I) = m");
    for (std::size_t j = 0; j < 4; ++j) {
      std::array<double, 4> e{0.0, 0.0, 0.0, 0.0};
      e[j] = 1.0;
      const HomVec4 image = m.apply(HomVec4::init(e[0], e[1], e[2], e[3]));
      require(same(image, ref::Point{plus_zero.get(0, j), plus_zero.get(1, j), plus_zero.get(2, j),
                                     plus_zero.get(3, j)}),
              "apply(m, e_j) = column j of m");
    }
    // x - y and y - x are exact negatives, but both +0.0 when x = y: compared
    // as numbers, not as bits.
    const PGL4 j = computeResonance(m);
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t c = 0; c < 4; ++c) {
        require(j.get(r, c) == -j.get(c, r), "resonance = -its transpose");
      }
    }
    if (finite(n)) {
      require(same(deformedTensorProduct(m, n, 0.0), toRef(PGL4::mul(m, n))),
              "deformedTensorProduct(m, n, 0) = mul(m, n)");
    }
  }
}

void builderIdentities(double a, double b, double c) {
  if (std::isfinite(a) && std::isfinite(b) && std::isfinite(c)) {
    require(same(pglTranslate(a, b, c).det(), 1.0), "det(pglTranslate) = 1");
    // The zero elements add only zeros; only the sign of a zero product may
    // differ from the expansion's. 0 * inf is NaN, the canonical one from det.
    const double d = pglScale(a, b, c).det();
    const double expected = ref::canonical(a * (b * c));
    require(same(d, expected) || (d == 0.0 && expected == 0.0), "det(pglScale) = sx * (sy * sz)");
  }
}

void scaleIdentities(double s, double w) {
  // The planet's mapping repeats the kernel's with R = radius, and gives the
  // same bits because two_r is exactly 2 * radius.
  const PlanetScale planet = PlanetScale::etheria();
  require(same(planet.wFromDistance(s), wFromDistance(s, planet.radius)),
          "PlanetScale.wFromDistance = wFromDistance(s, radius)");
  require(same(planet.distanceFromW(w), sFromW(w, planet.radius)),
          "PlanetScale.distanceFromW = sFromW(w, radius)");
}

// ---- 3. Batch paths against the scalar operations ----------------------------------

void compareBatches(const PGL4& m, std::span<const HomVec4> a, std::span<const HomVec4> b) {
  const std::size_t n = a.size();
  std::vector<HomVec4> points(n);
  std::vector<std::array<double, 3>> cartesian(n);
  std::vector<double> distances(n);
  for (const BatchPath path :
       {BatchPath::portable, BatchPath::sse2, BatchPath::avx2, BatchPath::avx512}) {
    if (!detail::batchPathSupported(path)) {
      continue;
    }
    // The closed-form inverse's kernel for this instruction set.
    require(same(detail::closedFormInverseVia(path, m), toRef(m.closedFormInverse())),
            "closedFormInverse kernel differs from the scalar one");
    for (const BatchStores stores : {BatchStores::cached, BatchStores::streamed}) {
      // The whole batch, and the batch less its first element, so that both
      // parities of length meet each path's tail, and the three-double
      // outputs of cartesian3 start off a 16-byte boundary too.
      for (std::size_t first = 0; first <= 1 && first <= n; ++first) {
        const std::span<const HomVec4> in = a.subspan(first);
        const std::span<HomVec4> out{points.data() + first, in.size()};
        const std::span<std::array<double, 3>> cart{cartesian.data() + first, in.size()};

        detail::applyVia(path, m, in, out, stores);
        for (std::size_t i = 0; i < in.size(); ++i) {
          require(same(out[i], m.apply(in[i])), "batch apply");
        }
        detail::normalizeVia(path, in, out, stores);
        for (std::size_t i = 0; i < in.size(); ++i) {
          require(same(out[i], in[i].normalize()), "batch normalize");
        }
        detail::cartesian3Via(path, in, cart, stores);
        for (std::size_t i = 0; i < in.size(); ++i) {
          require(same(cart[i], in[i].cartesian3()), "batch cartesian3");
        }
        // In place: the output is the input span itself.
        std::copy(in.begin(), in.end(), out.begin());
        detail::applyVia(path, m, out, out, stores);
        for (std::size_t i = 0; i < in.size(); ++i) {
          require(same(out[i], m.apply(in[i])), "batch apply in place");
        }
        std::copy(in.begin(), in.end(), out.begin());
        detail::normalizeVia(path, out, out, stores);
        for (std::size_t i = 0; i < in.size(); ++i) {
          require(same(out[i], in[i].normalize()), "batch normalize in place");
        }
      }
    }
    detail::fsDistanceVia(path, a, b, distances);
    for (std::size_t i = 0; i < n; ++i) {
      require(same(distances[i], fsDistance(a[i], b[i])), "batch fsDistance");
    }
    if (n > 0) {
      detail::fsDistanceVia(path, a.subspan(1), b.subspan(1), std::span(distances).subspan(1));
      for (std::size_t i = 1; i < n; ++i) {
        require(same(distances[i], fsDistance(a[i], b[i])), "batch fsDistance");
      }
    }
  }
}

// cordicInvSqrt is defined by its steps, but what it promises is 1/sqrt(x)
// within a relative error of 3.2e-11 for every positive finite x: a property
// of the definition itself, which the transcription cannot vouch for.
void inverseSqrtAccuracy(double x) {
  if (!(x > 0.0) || !std::isfinite(x)) {
    return;
  }
  const long double exact = 1.0L / std::sqrt(static_cast<long double>(x));
  const long double error = std::fabs((static_cast<long double>(cordicInvSqrt(x)) - exact) / exact);
  require(error < 3.2e-11L, "cordicInvSqrt relative error above 3.2e-11");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{data, size};
  const HomVec4 a = in.point();
  const HomVec4 b = in.point();
  const double tol = in.next();
  const PGL4 m = in.matrix();
  const PGL4 n = in.matrix();
  const double delta = in.next();
  const double epsilon = in.next();
  const auto max_iter = static_cast<std::uint32_t>(in.choice(32, 12));
  const double s = in.next();
  const double r = in.next();

  comparePoints(a, b, tol);
  comparePoints(b, a, tol);
  pointIdentities(a, b, tol);
  compareLanes(a, b);

  compareMatrices(m, n, a, delta, epsilon, max_iter);
  compareMatrices(n, m, b, delta, epsilon, max_iter);
  matrixIdentities(m, n);
  matrixIdentities(n, m);

  for (const double x : {a.x, a.y, a.z, a.w, s, r}) {
    compareBuilders(x, s, r);
    builderIdentities(x, s, r);
    compareScalars(x, r);
    compareScalars(x, s);
    scaleIdentities(x, x);
    inverseSqrtAccuracy(x);
  }

  // The batch: up to 18 points, from the input or, once it has ended, 9 of
  // ordinary values.
  const std::size_t count = in.choice(19, 9);
  std::vector<HomVec4> batch_a(count);
  std::vector<HomVec4> batch_b(count);
  for (std::size_t i = 0; i < count; ++i) {
    batch_a[i] = in.point();
    batch_b[i] = in.point();
  }
  compareBatches(m, batch_a, batch_b);
  return 0;
}
