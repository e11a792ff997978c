// The WebAssembly module under the JavaScript package: a C interface over the
// library for quarn.js, which owns the only instance.
//
// Values cross as bit patterns in the module's memory: quarn.js writes the
// arguments into the scratch area (quarnScratch), a chunk buffer
// (quarnChunk) or a workspace (memory that quarn.js adds to an instance of
// its own), passes their addresses, and reads the results from the addresses
// it passed. Plain numbers cross as f64 arguments and results.
//
// Every argument check happens in quarn.js, before any call: nothing here
// can panic through the package's functions. A panic would still reach
// JavaScript as an Error (quarnInit installs the handler).
//
// This file is built into three modules (js/CMakeLists.txt), each exporting
// only its part, so that a page loads only the code that it calls:
//  - quarn.wasm (QUARN_JS_CORE): HomVec4, PGL4, the batch operations, the
//    exact predicates and the operators; what every page loads;
//  - quarn-elementary.wasm (QUARN_JS_ELEMENTARY): what needs the correctly
//    rounded elementary functions and their tables (rotations, quaternions,
//    Euler angles, projections and the other builders, the distances, the
//    planet model), loaded by quarn-elementary.js, which a bundler leaves
//    out of a page that calls none of them;
//  - quarn-digest.wasm (QUARN_JS_DIGEST): the determinism digest, loaded on
//    the first call of digest().
// The memory and version functions are in all three.
#include <emscripten/emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <quarn/kernel.hpp>
#include <quarn/scale.hpp>
#include <span>
#include <string_view>

#include "digest.hpp"

#if defined(QUARN_JS_CORE)
#define QUARN_CORE_PART EMSCRIPTEN_KEEPALIVE
#else
#define QUARN_CORE_PART
#endif
#if defined(QUARN_JS_ELEMENTARY)
#define QUARN_ELEMENTARY_PART EMSCRIPTEN_KEEPALIVE
#else
#define QUARN_ELEMENTARY_PART
#endif
#if defined(QUARN_JS_DIGEST)
#define QUARN_DIGEST_PART EMSCRIPTEN_KEEPALIVE
#else
#define QUARN_DIGEST_PART
#endif

// Imported from quarn.js (declared to the linker in imports.js): throws an
// Error with the message, so a panic never returns into the library.
extern "C" void quarnPanic(const char* text, std::size_t length);

namespace {

using quarn_kernel::HomVec4;
using quarn_kernel::PGL4;
using quarn_kernel::SimdVec4;
using quarn_scale::PlanetScale;

// Arguments and results of the scalar calls: room for three matrices and
// several points, aligned like PGL4 and HomVec4.
alignas(16) std::array<double, 64> scratch;

// The batch calls move point clouds through five buffers of this many
// points each, chunk by chunk: small enough to stay in the processor's
// second-level cache between the copy in, the operation and the copy out.
// The predicates write their answers, one byte each, into `answers`.
constexpr std::size_t chunk_points = 8192;
alignas(16) std::array<std::array<HomVec4, chunk_points>, 5> chunks;
alignas(16) std::array<std::int8_t, chunk_points> answers;

void panicToJs(std::string_view message) noexcept {
  quarnPanic(message.data(), message.size());
}

template <typename T>
std::span<T> points(T* first, std::size_t n) noexcept {
  return {first, n};
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void quarnInit() {
  quarn_kernel::setPanicHandler(panicToJs);
}

// ---- Memory, version and constants ---------------------------------------------

EMSCRIPTEN_KEEPALIVE double* quarnScratch() {
  return scratch.data();
}

EMSCRIPTEN_KEEPALIVE HomVec4* quarnChunk(std::size_t index) {
  return chunks.at(index).data();
}

EMSCRIPTEN_KEEPALIVE std::int8_t* quarnAnswers() {
  return answers.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t quarnChunkPoints() {
  return chunk_points;
}

EMSCRIPTEN_KEEPALIVE int quarnVersion() {
  return QUARN_VERSION;
}

QUARN_CORE_PART double quarnWEps() {
  return quarn_kernel::W_EPS;
}

QUARN_CORE_PART double quarnREteriaKm() {
  return quarn_kernel::R_ETERIA_KM;
}

// ---- HomVec4 --------------------------------------------------------------------

QUARN_CORE_PART void quarnCartesian3(const HomVec4* p, std::array<double, 3>* out) {
  *out = p->cartesian3();
}

QUARN_CORE_PART double quarnNorm(const HomVec4* p) {
  return p->norm();
}

QUARN_CORE_PART void quarnNormalize(const HomVec4* p, HomVec4* out) {
  *out = p->normalize();
}

QUARN_CORE_PART double quarnDot(const HomVec4* a, const HomVec4* b) {
  return a->dot(*b);
}

QUARN_CORE_PART int quarnIsSamePoint(const HomVec4* a, const HomVec4* b, double tol) {
  return a->isSamePoint(*b, tol) ? 1 : 0;
}

QUARN_CORE_PART int quarnIsAntipodalTo(const HomVec4* a, const HomVec4* b, double tol) {
  return a->isAntipodalTo(*b, tol) ? 1 : 0;
}

QUARN_CORE_PART int quarnPickBestCard(const HomVec4* p) {
  return static_cast<int>(p->pickBestCard());
}

// ---- PGL4 -----------------------------------------------------------------------

QUARN_CORE_PART void quarnApply(const PGL4* m, const HomVec4* p, HomVec4* out) {
  *out = m->apply(*p);
}

QUARN_CORE_PART void quarnMul(const PGL4* a, const PGL4* b, PGL4* out) {
  *out = PGL4::mul(*a, *b);
}

QUARN_CORE_PART void quarnTranspose(const PGL4* m, PGL4* out) {
  *out = m->transpose();
}

QUARN_CORE_PART double quarnDet(const PGL4* m) {
  return m->det();
}

QUARN_CORE_PART void quarnNormalizeDet(const PGL4* m, PGL4* out) {
  *out = m->normalizeDet();
}

QUARN_CORE_PART void quarnInverse(const PGL4* m, double delta, std::uint32_t max_iter, PGL4* out) {
  *out = m->inverse(delta, max_iter);
}

// The report as the inverse, then the residual, then the iterations and
// whether it converged as two 32-bit integers.
struct InverseReportOut {
  PGL4 inverse;
  double residual;
  std::uint32_t iterations;
  std::uint32_t converged;
};
static_assert(sizeof(InverseReportOut) == 18 * sizeof(double));

QUARN_CORE_PART void quarnInverseReport(const PGL4* m, double delta, std::uint32_t max_iter,
                                        InverseReportOut* out) {
  const quarn_kernel::InverseReport r = m->inverseReport(delta, max_iter);
  *out = {r.inverse, r.residual, r.iterations, r.converged ? 1U : 0U};
}

QUARN_CORE_PART void quarnAdjugate(const PGL4* m, PGL4* out) {
  *out = m->adjugate();
}

QUARN_CORE_PART void quarnClosedFormInverse(const PGL4* m, PGL4* out) {
  *out = m->closedFormInverse();
}

QUARN_ELEMENTARY_PART void quarnRotateZ(double angle, PGL4* out) {
  *out = quarn_kernel::pglRotateZ(angle);
}

// ---- The builders of transforms (quarn/kernel/transforms.hpp) ----------------------
//
// Quaternions cross as four doubles w, x, y, z; decompositions as eleven
// doubles, the status last.

QUARN_ELEMENTARY_PART void quarnRotateX(double angle, PGL4* out) {
  *out = quarn_kernel::pglRotateX(angle);
}

QUARN_ELEMENTARY_PART void quarnRotateY(double angle, PGL4* out) {
  *out = quarn_kernel::pglRotateY(angle);
}

QUARN_ELEMENTARY_PART void quarnRotateAxis(double ax, double ay, double az, double angle,
                                           PGL4* out) {
  *out = quarn_kernel::pglRotateAxis(ax, ay, az, angle);
}

QUARN_ELEMENTARY_PART void quarnFromQuaternion(double w, double x, double y, double z, PGL4* out) {
  *out = quarn_kernel::pglFromQuaternion(w, x, y, z);
}

QUARN_ELEMENTARY_PART void quarnQuaternionFromRotation(const PGL4* m, double* out) {
  const quarn_kernel::QuaternionWXYZ q = quarn_kernel::quaternionFromRotation(*m);
  out[0] = q.w;
  out[1] = q.x;
  out[2] = q.y;
  out[3] = q.z;
}

QUARN_ELEMENTARY_PART void quarnQuaternionSlerp(const double* a, const double* b, double t,
                                                double* out) {
  const quarn_kernel::QuaternionWXYZ q =
      quarn_kernel::quaternionSlerp({a[0], a[1], a[2], a[3]}, {b[0], b[1], b[2], b[3]}, t);
  out[0] = q.w;
  out[1] = q.x;
  out[2] = q.y;
  out[3] = q.z;
}

QUARN_ELEMENTARY_PART void quarnEulerZYXIntrinsic(double yaw, double pitch, double roll,
                                                  PGL4* out) {
  *out = quarn_kernel::pglEulerZYXIntrinsic(yaw, pitch, roll);
}

QUARN_ELEMENTARY_PART void quarnEulerZYXExtrinsic(double a, double b, double c, PGL4* out) {
  *out = quarn_kernel::pglEulerZYXExtrinsic(a, b, c);
}

QUARN_ELEMENTARY_PART void quarnAnglesZYX(const PGL4* m, std::uint32_t intrinsic, double* out) {
  const quarn_kernel::EulerAngles a =
      intrinsic != 0 ? quarn_kernel::eulerZYXIntrinsic(*m) : quarn_kernel::eulerZYXExtrinsic(*m);
  out[0] = a.first;
  out[1] = a.second;
  out[2] = a.third;
}

QUARN_ELEMENTARY_PART void quarnPerspective(double fovy, double aspect, double near, double far,
                                            std::uint32_t zero_to_one, PGL4* out) {
  *out = zero_to_one != 0 ? quarn_kernel::pglPerspectiveZO(fovy, aspect, near, far)
                          : quarn_kernel::pglPerspective(fovy, aspect, near, far);
}

// kind: 0 frustum, 1 frustum ZO, 2 orthographic, 3 orthographic ZO.
QUARN_ELEMENTARY_PART void quarnBox(double left, double right, double bottom, double top,
                                    double near, double far, std::uint32_t kind, PGL4* out) {
  using Box = PGL4 (*)(double, double, double, double, double, double) noexcept;
  static constexpr std::array<Box, 4> boxes{quarn_kernel::pglFrustum, quarn_kernel::pglFrustumZO,
                                            quarn_kernel::pglOrthographic,
                                            quarn_kernel::pglOrthographicZO};
  *out = boxes[kind & 3U](left, right, bottom, top, near, far);
}

QUARN_ELEMENTARY_PART void quarnLookAt(const double* v, PGL4* out) {
  *out = quarn_kernel::pglLookAt(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
}

QUARN_ELEMENTARY_PART void quarnCompose(const double* v, PGL4* out) {
  *out = quarn_kernel::pglCompose(v[0], v[1], v[2], {v[3], v[4], v[5], v[6]}, v[7], v[8], v[9]);
}

QUARN_ELEMENTARY_PART void quarnDecomposeAffine(const PGL4* m, double* out) {
  const quarn_kernel::TrsDecomposition d = quarn_kernel::decomposeAffine(*m);
  const std::array<double, 11> values{d.tx,
                                      d.ty,
                                      d.tz,
                                      d.rotation.w,
                                      d.rotation.x,
                                      d.rotation.y,
                                      d.rotation.z,
                                      d.sx,
                                      d.sy,
                                      d.sz,
                                      static_cast<double>(d.status)};
  for (std::size_t i = 0; i < values.size(); ++i) {
    out[i] = values[i];
  }
}

// ---- Measures, fast paths and operators -----------------------------------------

QUARN_ELEMENTARY_PART double quarnFsDistance(const HomVec4* a, const HomVec4* b) {
  return quarn_kernel::fsDistance(*a, *b);
}

QUARN_ELEMENTARY_PART double quarnWFromDistance(double s_meters, double R_meters) {
  return quarn_kernel::wFromDistance(s_meters, R_meters);
}

QUARN_ELEMENTARY_PART double quarnSFromW(double W, double R_meters) {
  return quarn_kernel::sFromW(W, R_meters);
}

QUARN_CORE_PART double quarnCordicInvSqrt(double x) {
  return quarn_kernel::cordicInvSqrt(x);
}

QUARN_CORE_PART float quarnSimdDot4(const float* a, const float* b) {
  return quarn_kernel::simdDot4(quarn_kernel::f32x4(a[0], a[1], a[2], a[3]),
                                quarn_kernel::f32x4(b[0], b[1], b[2], b[3]));
}

QUARN_CORE_PART void quarnSimdNormalize3(const float* v, float* out) {
  const SimdVec4 r = quarn_kernel::simdNormalize3(quarn_kernel::f32x4(v[0], v[1], v[2], v[3]));
  for (int i = 0; i < 4; ++i) {
    out[i] = r[i];
  }
}

QUARN_CORE_PART void quarnComputeResonance(const PGL4* a, PGL4* out) {
  *out = quarn_kernel::computeResonance(*a);
}

QUARN_CORE_PART void quarnComputeProjector(const PGL4* jc, double delta, PGL4* out) {
  *out = quarn_kernel::computeProjector(*jc, delta);
}

QUARN_CORE_PART void quarnDeformedTensorProduct(const PGL4* x, const PGL4* y, double epsilon,
                                                PGL4* out) {
  *out = quarn_kernel::deformedTensorProduct(*x, *y, epsilon);
}

// ---- The planet model -----------------------------------------------------------

QUARN_ELEMENTARY_PART void quarnEtheria(PlanetScale* out) {
  *out = PlanetScale::etheria();
}

QUARN_ELEMENTARY_PART double quarnTransitAngle() {
  return PlanetScale::transitAngle();
}

QUARN_ELEMENTARY_PART double quarnPlanetWFromDistance(const PlanetScale* p, double s) {
  return p->wFromDistance(s);
}

QUARN_ELEMENTARY_PART double quarnPlanetDistanceFromW(const PlanetScale* p, double w) {
  return p->distanceFromW(w);
}

QUARN_ELEMENTARY_PART int quarnPlanetTrajectoryClass(const PlanetScale* p, double s) {
  return static_cast<int>(p->trajectoryClass(s));
}

QUARN_ELEMENTARY_PART double quarnNullFluidDensity(double theta_deg) {
  return quarn_scale::nullFluidDensity(theta_deg);
}

QUARN_ELEMENTARY_PART double quarnOrderChaosAngle(const HomVec4* point) {
  return quarn_scale::orderChaosAngle(*point);
}

QUARN_ELEMENTARY_PART double quarnOperationalTime(double c, double dI, double d_sigma) {
  return quarn_scale::operationalTime(c, dI, d_sigma);
}

// ---- Batch operations, one chunk per call ----------------------------------------

QUARN_CORE_PART void quarnBatchApply(const PGL4* m, const HomVec4* in, HomVec4* out,
                                     std::size_t n) {
  quarn_kernel::apply(*m, points(in, n), points(out, n));
}

QUARN_CORE_PART void quarnBatchNormalize(const HomVec4* in, HomVec4* out, std::size_t n) {
  quarn_kernel::normalize(points(in, n), points(out, n));
}

QUARN_CORE_PART void quarnBatchCartesian3(const HomVec4* in, std::array<double, 3>* out,
                                          std::size_t n) {
  quarn_kernel::cartesian3(points(in, n), points(out, n));
}

QUARN_ELEMENTARY_PART void quarnBatchFsDistance(const HomVec4* a, const HomVec4* b, double* out,
                                                std::size_t n) {
  quarn_kernel::fsDistance(points(a, n), points(b, n), points(out, n));
}

// ---- Exact predicates -------------------------------------------------------------
//
// Signs cross as -1, 0, +1; samePoint as 0 or 1.

using quarn_kernel::exact::Sign;

QUARN_CORE_PART int quarnOrient(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                const HomVec4* d) {
  return static_cast<int>(quarn_kernel::exact::orient(*a, *b, *c, *d));
}

QUARN_CORE_PART int quarnInsphere(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                  const HomVec4* d, const HomVec4* e) {
  return static_cast<int>(quarn_kernel::exact::insphere(*a, *b, *c, *d, *e));
}

QUARN_CORE_PART int quarnOrientPerturbed(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                         const HomVec4* d) {
  return static_cast<int>(quarn_kernel::exact::orientPerturbed(*a, *b, *c, *d));
}

QUARN_CORE_PART int quarnInspherePerturbed(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                           const HomVec4* d, const HomVec4* e) {
  return static_cast<int>(quarn_kernel::exact::inspherePerturbed(*a, *b, *c, *d, *e));
}

QUARN_CORE_PART int quarnSide(const HomVec4* plane, const HomVec4* point) {
  return static_cast<int>(quarn_kernel::exact::side(*plane, *point));
}

QUARN_CORE_PART int quarnSamePoint(const HomVec4* a, const HomVec4* b) {
  return quarn_kernel::exact::samePoint(*a, *b) ? 1 : 0;
}

QUARN_CORE_PART int quarnDetSign(const PGL4* m) {
  return static_cast<int>(quarn_kernel::exact::detSign(*m));
}

QUARN_CORE_PART void quarnBatchOrient(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                      const HomVec4* d, Sign* out, std::size_t n) {
  quarn_kernel::exact::orient(points(a, n), points(b, n), points(c, n), points(d, n),
                              points(out, n));
}

QUARN_CORE_PART void quarnBatchInsphere(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                        const HomVec4* d, const HomVec4* e, Sign* out,
                                        std::size_t n) {
  quarn_kernel::exact::insphere(points(a, n), points(b, n), points(c, n), points(d, n),
                                points(e, n), points(out, n));
}

QUARN_CORE_PART void quarnBatchOrientPerturbed(const HomVec4* a, const HomVec4* b, const HomVec4* c,
                                               const HomVec4* d, Sign* out, std::size_t n) {
  quarn_kernel::exact::orientPerturbed(points(a, n), points(b, n), points(c, n), points(d, n),
                                       points(out, n));
}

QUARN_CORE_PART void quarnBatchInspherePerturbed(const HomVec4* a, const HomVec4* b,
                                                 const HomVec4* c, const HomVec4* d,
                                                 const HomVec4* e, Sign* out, std::size_t n) {
  quarn_kernel::exact::inspherePerturbed(points(a, n), points(b, n), points(c, n), points(d, n),
                                         points(e, n), points(out, n));
}

QUARN_CORE_PART void quarnBatchSide(const HomVec4* planes, const HomVec4* p, Sign* out,
                                    std::size_t n) {
  quarn_kernel::exact::side(points(planes, n), points(p, n), points(out, n));
}

QUARN_CORE_PART void quarnBatchSamePoint(const HomVec4* a, const HomVec4* b, bool* out,
                                         std::size_t n) {
  quarn_kernel::exact::samePoint(points(a, n), points(b, n), points(out, n));
}

// The matrices as 16 numbers each, column after column, as PGL4 stores them.
QUARN_CORE_PART void quarnBatchDetSign(const PGL4* m, Sign* out, std::size_t n) {
  quarn_kernel::exact::detSign(points(m, n), points(out, n));
}

// ---- The determinism digest ------------------------------------------------------

// The last line of quarn-digest, its 16 hexadecimal digits written to `out`
// as the native program formats them.
QUARN_DIGEST_PART void quarnDigest(char* out) {
  const std::uint64_t all = quarn_determinism::digestLines().back().value;
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(all));
  for (int i = 0; i < 16; ++i) {
    out[i] = text[i];
  }
}

}  // extern "C"
