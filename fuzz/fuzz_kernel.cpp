// Fuzzes the kernel and the planet-scale model on arbitrary doubles (the input
// read as 8-byte patterns, zero-padded). Besides "no sanitizer report", each
// invariant below holds for every input; a violation aborts with its name.
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <quarn/kernel.hpp>
#include <quarn/scale.hpp>

namespace {

using namespace quarn_kernel;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "kernel invariant violated: %s\n", what);
  std::abort();
}

void require(bool ok, const char* what) {
  if (!ok) {
    fail(what);
  }
}

// Bit for bit, except that any NaN matches any NaN: which operand's payload
// and sign an operation passes on is not fixed by IEEE 754.
bool same(double a, double b) {
  return (a != a && b != b) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameVec(HomVec4 a, HomVec4 b) {
  return same(a.x, b.x) && same(a.y, b.y) && same(a.z, b.z) && same(a.w, b.w);
}

bool finite(HomVec4 p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.w);
}

constexpr double pi = 3.141592653589793;

// The input as doubles; missing bytes read as zero.
class Doubles {
 public:
  Doubles(const std::uint8_t* data, std::size_t size) : data_{data}, size_{size} {}
  double next() {
    std::array<std::uint8_t, 8> bytes{};
    for (auto& b : bytes) {
      b = pos_ < size_ ? data_[pos_] : 0;
      ++pos_;
    }
    return std::bit_cast<double>(bytes);
  }
  HomVec4 point() {
    const double x = next();
    const double y = next();
    const double z = next();
    return HomVec4::init(x, y, z, next());
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void pointInvariants(HomVec4 a, HomVec4 b) {
  // The distance is an angle between lines: always in [0, pi/2].
  const double d = fsDistance(a, b);
  require(d >= 0.0 && d <= pi / 2, "fsDistance outside [0, pi/2]");

  // The sign of a representative never matters.
  require(a.isAntipodalTo(b, 1e-8) == a.isSamePoint(b, 1e-8),
          "isAntipodalTo differs from isSamePoint");

  // normalize: unit length within a few ulps when the squared norm is an
  // ordinary number above the floor; the fallback or plain division otherwise.
  const HomVec4 n = a.normalize();
  const double norm = a.norm();
  if (finite(a) && std::isfinite(norm) && norm >= 1e-15) {
    require(std::fabs(n.norm() - 1.0) <= 4 * std::numeric_limits<double>::epsilon(),
            "normalize of a finite point is not of unit length");
  } else if (norm < 1e-15) {
    require(sameVec(n, HomVec4::init(0.0, 0.0, 0.0, 1.0)),
            "normalize fallback is not (0, 0, 0, 1)");
  } else {
    require(sameVec(n, HomVec4::init(a.x / norm, a.y / norm, a.z / norm, a.w / norm)),
            "normalize does not divide by the norm");
  }

  // The order-chaos angle lies in [0, 90] degrees; NaN only from a NaN or
  // infinite coordinate.
  const double angle = quarn_scale::orderChaosAngle(a);
  if (finite(a)) {
    require(angle >= 0.0 && angle <= 90.0, "orderChaosAngle outside [0, 90]");
  } else if (std::isnan(angle)) {
    require(!finite(a), "orderChaosAngle NaN for a finite point");
  }

  const AffineCard card = a.pickBestCard();
  require(static_cast<unsigned>(card) <= 3U, "pickBestCard out of range");
}

void matrixInvariants(const PGL4& m, const PGL4& other) {
  // normalizeDet returns its input unchanged, or scales every element by the
  // one positive factor |det|^-1/4.
  const PGL4 nd = m.normalizeDet();
  const double det = m.det();
  if (std::fabs(det) < 1e-15) {
    for (std::size_t i = 0; i < 16; ++i) {
      require(same(nd.data[i], m.data[i]), "normalizeDet changed a matrix below the floor");
    }
  } else {
    const double factor = std::pow(std::fabs(det), -0.25);
    require(std::isnan(factor) || factor >= 0.0, "normalizeDet factor is negative");
    for (std::size_t i = 0; i < 16; ++i) {
      require(same(nd.data[i], m.data[i] * factor), "normalizeDet is not one common scaling");
    }
  }

  // closedFormInverse: the matrix itself below the floor, otherwise each
  // element of the adjugate divided by the determinant; every kernel this
  // processor runs gives the same bits as the plain definition.
  const PGL4 inverse = m.closedFormInverse();
  const PGL4 adjugate = m.adjugate();
  for (std::size_t i = 0; i < 16; ++i) {
    const double expected = std::fabs(det) < 1e-15 ? m.data[i] : adjugate.data[i] / det;
    require(same(inverse.data[i], expected), "closedFormInverse is not adjugate / det");
  }
  using detail::BatchPath;
  for (const BatchPath path :
       {BatchPath::portable, BatchPath::sse2, BatchPath::avx2, BatchPath::avx512}) {
    if (detail::batchPathSupported(path)) {
      const PGL4 via = detail::closedFormInverseVia(path, m);
      for (std::size_t i = 0; i < 16; ++i) {
        require(same(via.data[i], inverse.data[i]), "closedFormInverse differs between kernels");
      }
    }
  }

  // inverseReport returns inverse's matrix, counts at most max_iter
  // iterations, and converges only with a residual below 1e-12.
  const double delta = other.data[0];
  const auto max_iter =
      static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(other.data[1]) % 24);
  const InverseReport report = m.inverseReport(delta, max_iter);
  const PGL4 iterated = m.inverse(delta, max_iter);
  for (std::size_t i = 0; i < 16; ++i) {
    require(same(report.inverse.data[i], iterated.data[i]), "inverseReport differs from inverse");
  }
  require(report.iterations <= max_iter, "inverseReport counts more than max_iter iterations");
  require(!report.converged || report.residual < 1e-12, "inverseReport converged above 1e-12");
  require(!(report.residual < 0.0) && report.residual == report.residual,
          "inverseReport residual negative or NaN");

  // Transposing twice gives the matrix back exactly.
  const PGL4 tt = m.transpose().transpose();
  for (std::size_t i = 0; i < 16; ++i) {
    require(same(tt.data[i], m.data[i]), "transpose twice changed an element");
  }

  // For finite input, the resonance is exactly antisymmetric and the
  // deformed product with epsilon 0 is the plain product.
  bool all_finite = true;
  for (std::size_t i = 0; i < 16; ++i) {
    all_finite = all_finite && std::isfinite(m.data[i]) && std::isfinite(other.data[i]);
  }
  if (all_finite) {
    const PGL4 j = computeResonance(m);
    for (std::size_t r = 0; r < 4; ++r) {
      for (std::size_t c = 0; c < 4; ++c) {
        require(j.get(r, c) == -j.get(c, r), "resonance is not antisymmetric");
      }
    }
    const PGL4 plain = PGL4::mul(m, other);
    const PGL4 deformed = deformedTensorProduct(m, other, 0.0);
    for (std::size_t i = 0; i < 16; ++i) {
      require(same(plain.data[i], deformed.data[i]),
              "deformed product at epsilon 0 differs from mul");
    }
  }
}

void scalarInvariants(double x, double r) {
  // cordicInvSqrt: relative error below 3.2e-11 for every positive finite x;
  // 0 for x <= 0 and for +inf; NaN for NaN.
  const double y = cordicInvSqrt(x);
  if (std::isnan(x)) {
    require(std::isnan(y), "cordicInvSqrt of NaN is not NaN");
  } else if (x <= 0.0 || std::isinf(x)) {
    require(same(y, 0.0), "cordicInvSqrt is not +0 for x <= 0 or +inf");
  } else {
    const long double exact = 1.0L / std::sqrt(static_cast<long double>(x));
    const long double rel = std::fabs((static_cast<long double>(y) - exact) / exact);
    require(rel < 3.2e-11L, "cordicInvSqrt relative error above 3.2e-11");
  }

  // sFromW lies in [0, 2R*pi] for a positive finite R whose 2R*pi is finite.
  if (r > 0.0 && std::isfinite(2.0 * r * pi)) {
    const double s = sFromW(x, r);
    require(s >= 0.0 && s <= (2.0 * r) * pi, "sFromW outside [0, 2R*pi]");
  }

  // Densities are never negative; a vanishing divisor gives 0.
  const double density = quarn_scale::nullFluidDensity(x);
  require(std::isnan(x) || density >= 0.0, "nullFluidDensity negative");
  if (std::fabs(r) < 1e-15) {
    require(same(quarn_scale::operationalTime(x, x, r), 0.0),
            "operationalTime not 0 for a vanishing divisor");
  }
  const auto planet = quarn_scale::PlanetScale::etheria();
  const double dist = planet.distanceFromW(x);
  require(dist >= 0.0 && dist <= planet.circumference, "distanceFromW outside [0, circumference]");
}

void simdInvariants(float a, float b, float c, float d) {
  const SimdVec4 v = f32x4(a, b, c, d);
  const SimdVec4 n = simdNormalize3(v);
  const float len2 = simdDot4(v, v);
  if (std::isfinite(len2) && len2 >= 1e-15F && std::isnormal(len2)) {
    const float unit = simdDot4(n, n);
    require(std::fabs(unit - 1.0F) <= 8 * std::numeric_limits<float>::epsilon(),
            "simdNormalize3 not of unit length");
  } else if (len2 < 1e-15F) {
    require(n[0] == 0.0F && n[1] == 0.0F && n[2] == 0.0F && n[3] == 1.0F,
            "simdNormalize3 fallback");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Doubles in{data, size};
  const HomVec4 a = in.point();
  const HomVec4 b = in.point();
  pointInvariants(a, b);
  pointInvariants(b, a);

  std::array<double, 16> e{};
  std::array<double, 16> f{};
  for (std::size_t i = 0; i < 16; ++i) {
    e[i] = i < 8 ? (i % 2 == 0 ? a.x : a.y) + static_cast<double>(i) : in.next();
    f[i] = in.next();
  }
  matrixInvariants(PGL4::init(e), PGL4::init(f));

  scalarInvariants(a.x, a.y);
  scalarInvariants(b.z, b.w);
  simdInvariants(static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.z),
                 static_cast<float>(a.w));
  return 0;
}
