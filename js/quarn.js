// quarn for JavaScript: the library compiled to WebAssembly, with the same
// bits as native quarn. This module compiles the WebAssembly module and
// instantiates it at import (top-level await), once more for every
// Workspace, and wraps its C interface (js/src/module.cpp) in classes and
// functions named as in C++. quarn.d.ts documents the API.
//
// Values cross into the module's memory as bit patterns: arguments are
// written into a scratch area, the module computes, results are read back.
// Every argument is checked here, before any call, so that a bad one throws
// a TypeError or RangeError and the module never sees it.
import wasmBase64 from "./quarn-wasm.js";

// ---- The module -----------------------------------------------------------------

// The imports of one instance: the panic hook, the C library's note that the
// memory has grown (the views are renewed where it can happen), and the few
// WASI calls it refers to (for the library's default panic message, unused
// once quarnInit has installed the hook). `instanceMemory` gives the
// instance's memory.
function importsFor(instanceMemory) {
  const bytes = (at, length) => new Uint8Array(instanceMemory().buffer, at, length);
  return {
    env: {
      quarnPanic(text, length) {
        throw new Error(`quarn: panic: ${new TextDecoder().decode(bytes(text, length))}`);
      },
      emscripten_notify_memory_growth() {},
    },
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, iovsLength, written) {
        const view = new DataView(instanceMemory().buffer);
        let text = "";
        let total = 0;
        for (let i = 0; i < iovsLength; ++i) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          text += new TextDecoder().decode(bytes(base, length));
          total += length;
        }
        if (text.trim() !== "") {
          console.error(text.trimEnd());
        }
        view.setUint32(written, total, true);
        return 0;
      },
      fd_close() {
        return 0;
      },
      fd_seek() {
        return 70; // ESPIPE: the module has no files
      },
      proc_exit(code) {
        throw new Error(`quarn: the WebAssembly module exited with status ${code}`);
      },
    },
  };
}

function decodeBase64(text) {
  const raw = atob(text);
  const bytes = new Uint8Array(raw.length);
  for (let i = 0; i < raw.length; ++i) {
    bytes[i] = raw.charCodeAt(i);
  }
  return bytes;
}

const compiled = await WebAssembly.compile(decodeBase64(wasmBase64));

// A ready instance of the module; with `extraBytes`, its memory grown once
// by at least that much, from byte address `base` on.
async function instantiate(extraBytes = 0) {
  let exports = null;
  const instance = await WebAssembly.instantiate(compiled, importsFor(() => exports.memory));
  exports = instance.exports;
  exports._initialize();
  exports.quarnInit();
  const base = extraBytes > 0 ? exports.memory.grow(Math.ceil(extraBytes / 65536)) * 65536 : 0;
  return { q: exports, base };
}

// The instance of the scalar operations and of the batch operations on
// ordinary arrays. Only digest() allocates in its memory, which may then
// grow: views() renews these views of it afterwards.
const { q } = await instantiate();
let f64;
let f32;
let u32;
let u8;
function views() {
  f64 = new Float64Array(q.memory.buffer);
  f32 = new Float32Array(q.memory.buffer);
  u32 = new Uint32Array(q.memory.buffer);
  u8 = new Uint8Array(q.memory.buffer);
}
views();

// Byte addresses in the scratch area (64 doubles): two matrices, two points,
// and the result (up to a matrix and two more values). Every instance has
// them at the same addresses.
const scratch = q.quarnScratch();
const MA = scratch;
const MB = scratch + 128;
const PA = scratch + 256;
const PB = scratch + 288;
const OUT = scratch + 320;
// The five points of the predicates: PA, PB, then these three (in the
// result's room, which the predicates do not use).
const PC = scratch + 320;
const PD = scratch + 352;
const PE = scratch + 384;
const OUT_F64 = OUT >>> 3;

// The chunk buffers of the batch operations, each for CHUNK points.
const CHUNK = q.quarnChunkPoints();
const CHUNKS = [0, 1, 2, 3, 4].map((i) => q.quarnChunk(i));
const ANSWERS = q.quarnAnswers();

// ---- Argument checks ------------------------------------------------------------

function typeName(v) {
  if (v === null) {
    return "null";
  }
  if (typeof v === "object" || typeof v === "function") {
    return v.constructor?.name ?? typeof v;
  }
  return typeof v;
}

function number(where, name, v) {
  if (typeof v !== "number") {
    throw new TypeError(`${where}: ${name} must be a number, not ${typeName(v)}`);
  }
  return v;
}

function index(where, name, v) {
  if (!Number.isInteger(v) || v < 0 || v > 3) {
    if (typeof v !== "number") {
      throw new TypeError(`${where}: ${name} must be a number, not ${typeName(v)}`);
    }
    throw new RangeError(`${where}: ${name} ${v} is not 0, 1, 2 or 3`);
  }
  return v;
}

function iterations(where, v) {
  number(where, "max_iter", v);
  if (!Number.isInteger(v) || v < 0 || v > 0xffffffff) {
    throw new RangeError(`${where}: max_iter ${v} is not an integer in [0, 4294967295]`);
  }
  return v;
}

// Writes a point's four coordinates at byte address `at`.
function putPoint(where, name, p, at) {
  if (typeof p !== "object" || p === null) {
    throw new TypeError(`${where}: ${name} must be a HomVec4, not ${typeName(p)}`);
  }
  const { x, y, z, w } = p;
  if (typeof x !== "number" || typeof y !== "number" || typeof z !== "number" ||
      typeof w !== "number") {
    throw new TypeError(`${where}: ${name} must be a HomVec4: its x, y, z and w must be numbers`);
  }
  const i = at >>> 3;
  f64[i] = x;
  f64[i + 1] = y;
  f64[i + 2] = z;
  f64[i + 3] = w;
}

function getPoint(at) {
  const i = at >>> 3;
  return new HomVec4(f64[i], f64[i + 1], f64[i + 2], f64[i + 3]);
}

// Sixteen numbers, column by column, checked; the callers copy them, from a
// Float64Array as bit patterns, from any other array-like number by number.
function checkData(where, name, data) {
  if (data instanceof Float64Array) {
    if (data.length !== 16) {
      throw new RangeError(`${where}: ${name} has ${data.length} elements, not 16`);
    }
    return data;
  }
  if (typeof data !== "object" || data === null || typeof data.length !== "number") {
    throw new TypeError(`${where}: ${name} must be 16 numbers, not ${typeName(data)}`);
  }
  if (data.length !== 16) {
    throw new RangeError(`${where}: ${name} has ${data.length} elements, not 16`);
  }
  for (let i = 0; i < 16; ++i) {
    number(where, `${name}[${i}]`, data[i]);
  }
  return data;
}

function putMatrix(where, name, m, at, into = f64) {
  if (typeof m !== "object" || m === null) {
    throw new TypeError(`${where}: ${name} must be a PGL4, not ${typeName(m)}`);
  }
  into.set(checkData(where, `${name}.data`, m.data), at >>> 3);
}

function getMatrix(at) {
  const i = at >>> 3;
  return new PGL4(f64.subarray(i, i + 16));
}

function putFloats(where, name, v, at) {
  if (!(v instanceof Float32Array)) {
    throw new TypeError(
      `${where}: ${name} must be a Float32Array (a SimdVec4), not ${typeName(v)}`);
  }
  if (v.length !== 4) {
    throw new RangeError(`${where}: ${name} has ${v.length} lanes, not 4`);
  }
  f32.set(v, at >>> 2);
}

// ---- HomVec4 --------------------------------------------------------------------

export const AffineCard = Object.freeze({ UW: 0, UX: 1, UY: 2, UZ: 3 });

export class HomVec4 {
  constructor(x, y, z, w) {
    this.x = number("new HomVec4", "x", x);
    this.y = number("new HomVec4", "y", y);
    this.z = number("new HomVec4", "z", z);
    this.w = number("new HomVec4", "w", w);
  }

  static init(x, y, z, w) {
    return new HomVec4(x, y, z, w);
  }

  static fromCartesian(c) {
    if (typeof c !== "object" || c === null || typeof c.length !== "number") {
      throw new TypeError(`HomVec4.fromCartesian: c must be 3 numbers, not ${typeName(c)}`);
    }
    if (c.length !== 3) {
      throw new RangeError(`HomVec4.fromCartesian: c has ${c.length} elements, not 3`);
    }
    return new HomVec4(c[0], c[1], c[2], 1);
  }

  cartesian3() {
    putPoint("HomVec4.cartesian3", "this", this, PA);
    q.quarnCartesian3(PA, OUT);
    return [f64[OUT_F64], f64[OUT_F64 + 1], f64[OUT_F64 + 2]];
  }

  norm() {
    putPoint("HomVec4.norm", "this", this, PA);
    return q.quarnNorm(PA);
  }

  normalize() {
    putPoint("HomVec4.normalize", "this", this, PA);
    q.quarnNormalize(PA, OUT);
    return getPoint(OUT);
  }

  dot(b) {
    putPoint("HomVec4.dot", "this", this, PA);
    putPoint("HomVec4.dot", "b", b, PB);
    return q.quarnDot(PA, PB);
  }

  isSamePoint(b, tol) {
    putPoint("HomVec4.isSamePoint", "this", this, PA);
    putPoint("HomVec4.isSamePoint", "b", b, PB);
    return q.quarnIsSamePoint(PA, PB, number("HomVec4.isSamePoint", "tol", tol)) !== 0;
  }

  isAntipodalTo(b, tol) {
    putPoint("HomVec4.isAntipodalTo", "this", this, PA);
    putPoint("HomVec4.isAntipodalTo", "b", b, PB);
    return q.quarnIsAntipodalTo(PA, PB, number("HomVec4.isAntipodalTo", "tol", tol)) !== 0;
  }

  pickBestCard() {
    putPoint("HomVec4.pickBestCard", "this", this, PA);
    return q.quarnPickBestCard(PA);
  }
}

// ---- PGL4 -----------------------------------------------------------------------

export class PGL4 {
  constructor(data) {
    this.data = new Float64Array(16);
    if (data !== undefined) {
      this.data.set(checkData("new PGL4", "data", data));
    }
  }

  static identity() {
    const m = new PGL4();
    m.data[0] = m.data[5] = m.data[10] = m.data[15] = 1;
    return m;
  }

  static init(values) {
    return new PGL4(checkData("PGL4.init", "values", values));
  }

  static fromRowMajor(m) {
    const where = "PGL4.fromRowMajor";
    if (typeof m !== "object" || m === null || typeof m.length !== "number") {
      throw new TypeError(`${where}: m must be 4 rows of 4 numbers, not ${typeName(m)}`);
    }
    if (m.length !== 4) {
      throw new RangeError(`${where}: m has ${m.length} rows, not 4`);
    }
    const result = new PGL4();
    for (let row = 0; row < 4; ++row) {
      const r = m[row];
      if (typeof r !== "object" || r === null || typeof r.length !== "number") {
        throw new TypeError(`${where}: row ${row} must be 4 numbers, not ${typeName(r)}`);
      }
      if (r.length !== 4) {
        throw new RangeError(`${where}: row ${row} has ${r.length} elements, not 4`);
      }
      for (let col = 0; col < 4; ++col) {
        result.data[col * 4 + row] = number(where, `m[${row}][${col}]`, r[col]);
      }
    }
    return result;
  }

  get(row, col) {
    index("PGL4.get", "row", row);
    index("PGL4.get", "col", col);
    return this.data[col * 4 + row];
  }

  set(row, col, val) {
    index("PGL4.set", "row", row);
    index("PGL4.set", "col", col);
    this.data[col * 4 + row] = number("PGL4.set", "val", val);
  }

  apply(v) {
    putMatrix("PGL4.apply", "this", this, MA);
    putPoint("PGL4.apply", "v", v, PA);
    q.quarnApply(MA, PA, OUT);
    return getPoint(OUT);
  }

  static mul(a, b) {
    putMatrix("PGL4.mul", "a", a, MA);
    putMatrix("PGL4.mul", "b", b, MB);
    q.quarnMul(MA, MB, OUT);
    return getMatrix(OUT);
  }

  transpose() {
    putMatrix("PGL4.transpose", "this", this, MA);
    q.quarnTranspose(MA, OUT);
    return getMatrix(OUT);
  }

  det() {
    putMatrix("PGL4.det", "this", this, MA);
    return q.quarnDet(MA);
  }

  normalizeDet() {
    putMatrix("PGL4.normalizeDet", "this", this, MA);
    q.quarnNormalizeDet(MA, OUT);
    return getMatrix(OUT);
  }

  inverse(delta, max_iter) {
    putMatrix("PGL4.inverse", "this", this, MA);
    q.quarnInverse(MA, number("PGL4.inverse", "delta", delta),
                   iterations("PGL4.inverse", max_iter), OUT);
    return getMatrix(OUT);
  }

  inverseReport(delta, max_iter) {
    putMatrix("PGL4.inverseReport", "this", this, MA);
    q.quarnInverseReport(MA, number("PGL4.inverseReport", "delta", delta),
                         iterations("PGL4.inverseReport", max_iter), OUT);
    // The inverse, the residual, then the iterations and the verdict as
    // two 32-bit integers.
    return {
      inverse: getMatrix(OUT),
      iterations: u32[(OUT >>> 2) + 34],
      residual: f64[OUT_F64 + 16],
      converged: u32[(OUT >>> 2) + 35] !== 0,
    };
  }

  adjugate() {
    putMatrix("PGL4.adjugate", "this", this, MA);
    q.quarnAdjugate(MA, OUT);
    return getMatrix(OUT);
  }

  closedFormInverse() {
    putMatrix("PGL4.closedFormInverse", "this", this, MA);
    q.quarnClosedFormInverse(MA, OUT);
    return getMatrix(OUT);
  }
}

// ---- Builders -------------------------------------------------------------------

export function pglTranslate(tx, ty, tz) {
  const m = PGL4.identity();
  m.data[12] = number("pglTranslate", "tx", tx);
  m.data[13] = number("pglTranslate", "ty", ty);
  m.data[14] = number("pglTranslate", "tz", tz);
  return m;
}

export function pglScale(sx, sy, sz) {
  const m = PGL4.identity();
  m.data[0] = number("pglScale", "sx", sx);
  m.data[5] = number("pglScale", "sy", sy);
  m.data[10] = number("pglScale", "sz", sz);
  return m;
}

export function pglRotateZ(angle) {
  q.quarnRotateZ(number("pglRotateZ", "angle", angle), OUT);
  return getMatrix(OUT);
}

// The builders of quarn/kernel/transforms.hpp, with C++'s names and argument
// order. Quaternions are objects {w, x, y, z} (scalar first, as in C++; read
// gl-matrix's [x, y, z, w] as {w: q[3], x: q[0], y: q[1], z: q[2]}).

export const TrsStatus = Object.freeze({
  trs: 0, sheared: 1, projective: 2, singular: 3, nonfinite: 4,
});

// Writes numbers checked by name at the double index `i` on.
function putNumbers(where, names, values, at) {
  const i = at >>> 3;
  for (let k = 0; k < names.length; ++k) {
    f64[i + k] = number(where, names[k], values[k]);
  }
}

function putQuaternion(where, name, qt, at) {
  if (typeof qt !== "object" || qt === null) {
    throw new TypeError(`${where}: ${name} must be a quaternion {w, x, y, z}, not ${typeName(qt)}`);
  }
  const { w, x, y, z } = qt;
  if (typeof w !== "number" || typeof x !== "number" || typeof y !== "number" ||
      typeof z !== "number") {
    throw new TypeError(`${where}: ${name} must be a quaternion: its w, x, y and z must be numbers`);
  }
  const i = at >>> 3;
  f64[i] = w;
  f64[i + 1] = x;
  f64[i + 2] = y;
  f64[i + 3] = z;
}

function getQuaternion(at) {
  const i = at >>> 3;
  return { w: f64[i], x: f64[i + 1], y: f64[i + 2], z: f64[i + 3] };
}

export function pglRotateX(angle) {
  q.quarnRotateX(number("pglRotateX", "angle", angle), OUT);
  return getMatrix(OUT);
}

export function pglRotateY(angle) {
  q.quarnRotateY(number("pglRotateY", "angle", angle), OUT);
  return getMatrix(OUT);
}

export function pglRotateAxis(ax, ay, az, angle) {
  const where = "pglRotateAxis";
  q.quarnRotateAxis(number(where, "ax", ax), number(where, "ay", ay), number(where, "az", az),
                    number(where, "angle", angle), OUT);
  return getMatrix(OUT);
}

export function pglFromQuaternion(w, x, y, z) {
  const where = "pglFromQuaternion";
  q.quarnFromQuaternion(number(where, "w", w), number(where, "x", x), number(where, "y", y),
                        number(where, "z", z), OUT);
  return getMatrix(OUT);
}

export function quaternionFromRotation(m) {
  putMatrix("quaternionFromRotation", "m", m, MA);
  q.quarnQuaternionFromRotation(MA, OUT);
  return getQuaternion(OUT);
}

export function quaternionSlerp(a, b, t) {
  putQuaternion("quaternionSlerp", "a", a, PA);
  putQuaternion("quaternionSlerp", "b", b, PB);
  q.quarnQuaternionSlerp(PA, PB, number("quaternionSlerp", "t", t), OUT);
  return getQuaternion(OUT);
}

export function pglEulerZYXIntrinsic(yaw, pitch, roll) {
  const where = "pglEulerZYXIntrinsic";
  q.quarnEulerZYXIntrinsic(number(where, "yaw", yaw), number(where, "pitch", pitch),
                           number(where, "roll", roll), OUT);
  return getMatrix(OUT);
}

export function pglEulerZYXExtrinsic(a, b, c) {
  const where = "pglEulerZYXExtrinsic";
  q.quarnEulerZYXExtrinsic(number(where, "a", a), number(where, "b", b), number(where, "c", c),
                           OUT);
  return getMatrix(OUT);
}

function eulerAngles(where, m, intrinsic) {
  putMatrix(where, "m", m, MA);
  q.quarnAnglesZYX(MA, intrinsic ? 1 : 0, OUT);
  return { first: f64[OUT_F64], second: f64[OUT_F64 + 1], third: f64[OUT_F64 + 2] };
}

export function eulerZYXIntrinsic(m) {
  return eulerAngles("eulerZYXIntrinsic", m, true);
}

export function eulerZYXExtrinsic(m) {
  return eulerAngles("eulerZYXExtrinsic", m, false);
}

function perspective(where, fovy, aspect, near, far, zeroToOne) {
  q.quarnPerspective(number(where, "fovy", fovy), number(where, "aspect", aspect),
                     number(where, "near", near), number(where, "far", far), zeroToOne, OUT);
  return getMatrix(OUT);
}

export function pglPerspective(fovy, aspect, near, far) {
  return perspective("pglPerspective", fovy, aspect, near, far, 0);
}

export function pglPerspectiveZO(fovy, aspect, near, far) {
  return perspective("pglPerspectiveZO", fovy, aspect, near, far, 1);
}

function box(where, kind, left, right, bottom, top, near, far) {
  q.quarnBox(number(where, "left", left), number(where, "right", right),
             number(where, "bottom", bottom), number(where, "top", top),
             number(where, "near", near), number(where, "far", far), kind, OUT);
  return getMatrix(OUT);
}

export function pglFrustum(left, right, bottom, top, near, far) {
  return box("pglFrustum", 0, left, right, bottom, top, near, far);
}

export function pglFrustumZO(left, right, bottom, top, near, far) {
  return box("pglFrustumZO", 1, left, right, bottom, top, near, far);
}

export function pglOrthographic(left, right, bottom, top, near, far) {
  return box("pglOrthographic", 2, left, right, bottom, top, near, far);
}

export function pglOrthographicZO(left, right, bottom, top, near, far) {
  return box("pglOrthographicZO", 3, left, right, bottom, top, near, far);
}

export function pglLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ) {
  putNumbers("pglLookAt",
             ["eyeX", "eyeY", "eyeZ", "centerX", "centerY", "centerZ", "upX", "upY", "upZ"],
             [eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ], MA);
  q.quarnLookAt(MA, OUT);
  return getMatrix(OUT);
}

export function pglCompose(tx, ty, tz, rotation, sx, sy, sz) {
  const where = "pglCompose";
  putNumbers(where, ["tx", "ty", "tz"], [tx, ty, tz], MA);
  putQuaternion(where, "rotation", rotation, MA + 24);
  putNumbers(where, ["sx", "sy", "sz"], [sx, sy, sz], MA + 56);
  q.quarnCompose(MA, OUT);
  return getMatrix(OUT);
}

export function decomposeAffine(m) {
  putMatrix("decomposeAffine", "m", m, MA);
  q.quarnDecomposeAffine(MA, OUT);
  const v = f64.subarray(OUT_F64, OUT_F64 + 11);
  return {
    tx: v[0], ty: v[1], tz: v[2],
    rotation: { w: v[3], x: v[4], y: v[5], z: v[6] },
    sx: v[7], sy: v[8], sz: v[9],
    status: v[10],
  };
}

export function pglFromHomogeneous(m) {
  const result = PGL4.fromRowMajor(m);
  if (!result.data.every(Number.isFinite)) {
    throw new RangeError("pglFromHomogeneous: an element is not finite");
  }
  const d = result.det();
  if (!Number.isFinite(d) || d === 0) {
    throw new RangeError(`pglFromHomogeneous: the matrix is singular (determinant ${d})`);
  }
  return result;
}

// ---- Measures, fast paths and operators -----------------------------------------

export const W_EPS = q.quarnWEps();
export const R_ETERIA_KM = q.quarnREteriaKm();

export function wFromDistance(s_meters, R_meters) {
  return q.quarnWFromDistance(number("wFromDistance", "s_meters", s_meters),
                              number("wFromDistance", "R_meters", R_meters));
}

export function sFromW(W, R_meters) {
  return q.quarnSFromW(number("sFromW", "W", W), number("sFromW", "R_meters", R_meters));
}

export function cordicInvSqrt(x) {
  return q.quarnCordicInvSqrt(number("cordicInvSqrt", "x", x));
}

export function f32x4(x, y, z, w) {
  return Float32Array.of(number("f32x4", "x", x), number("f32x4", "y", y),
                         number("f32x4", "z", z), number("f32x4", "w", w));
}

export function simdDot4(a, b) {
  putFloats("simdDot4", "a", a, PA);
  putFloats("simdDot4", "b", b, PB);
  return q.quarnSimdDot4(PA, PB);
}

export function simdNormalize3(v) {
  putFloats("simdNormalize3", "v", v, PA);
  q.quarnSimdNormalize3(PA, OUT);
  return f32.slice(OUT >>> 2, (OUT >>> 2) + 4);
}

export function computeResonance(a) {
  putMatrix("computeResonance", "a", a, MA);
  q.quarnComputeResonance(MA, OUT);
  return getMatrix(OUT);
}

export function computeProjector(jc, delta) {
  putMatrix("computeProjector", "jc", jc, MA);
  q.quarnComputeProjector(MA, number("computeProjector", "delta", delta), OUT);
  return getMatrix(OUT);
}

export function deformedTensorProduct(x, y, epsilon) {
  putMatrix("deformedTensorProduct", "x", x, MA);
  putMatrix("deformedTensorProduct", "y", y, MB);
  q.quarnDeformedTensorProduct(MA, MB, number("deformedTensorProduct", "epsilon", epsilon), OUT);
  return getMatrix(OUT);
}

// ---- The planet model -----------------------------------------------------------

export const TrajectoryClass = Object.freeze({ normal: 0, equatorial: 1, antipodal: 2 });

// The fields in their order in memory.
const PLANET_FIELDS = Object.freeze([
  "radius", "gravity", "k_aniso", "f_phi", "f_chi", "golden_ratio", "two_r", "circumference",
  "half_circumference",
]);

function putPlanet(where, p, at) {
  if (typeof p !== "object" || p === null) {
    throw new TypeError(`${where}: this must be a PlanetScale, not ${typeName(p)}`);
  }
  const i = at >>> 3;
  for (let k = 0; k < 9; ++k) {
    f64[i + k] = number(where, PLANET_FIELDS[k], p[PLANET_FIELDS[k]]);
  }
}

export class PlanetScale {
  constructor(fields) {
    if (typeof fields !== "object" || fields === null) {
      throw new TypeError(`new PlanetScale: fields must be an object, not ${typeName(fields)}`);
    }
    for (const name of PLANET_FIELDS) {
      this[name] = number("new PlanetScale", name, fields[name]);
    }
  }

  static etheria() {
    q.quarnEtheria(OUT);
    const fields = {};
    PLANET_FIELDS.forEach((name, k) => {
      fields[name] = f64[OUT_F64 + k];
    });
    return new PlanetScale(fields);
  }

  static transitAngle() {
    return q.quarnTransitAngle();
  }

  wFromDistance(s) {
    putPlanet("PlanetScale.wFromDistance", this, MA);
    return q.quarnPlanetWFromDistance(MA, number("PlanetScale.wFromDistance", "s", s));
  }

  distanceFromW(w) {
    putPlanet("PlanetScale.distanceFromW", this, MA);
    return q.quarnPlanetDistanceFromW(MA, number("PlanetScale.distanceFromW", "w", w));
  }

  trajectoryClass(s) {
    putPlanet("PlanetScale.trajectoryClass", this, MA);
    return q.quarnPlanetTrajectoryClass(MA, number("PlanetScale.trajectoryClass", "s", s));
  }
}
PlanetScale.TrajectoryClass = TrajectoryClass;

export function nullFluidDensity(theta_deg) {
  return q.quarnNullFluidDensity(number("nullFluidDensity", "theta_deg", theta_deg));
}

export function orderChaosAngle(point) {
  putPoint("orderChaosAngle", "point", point, PA);
  return q.quarnOrderChaosAngle(PA);
}

export function operationalTime(c, dI, d_sigma) {
  return q.quarnOperationalTime(number("operationalTime", "c", c),
                                number("operationalTime", "dI", dI),
                                number("operationalTime", "d_sigma", d_sigma));
}

// ---- Workspaces -----------------------------------------------------------------

// The memory of every workspace, by the ArrayBuffer of its arrays: what the
// batch operations look up. Weak, so that a workspace goes when the last of
// its arrays and the Workspace itself have gone.
const workspaceMemories = new WeakMap();
const constructing = Symbol("constructing");

export class Workspace {
  #memory;
  #next;
  #end;

  constructor(token) {
    if (token !== constructing) {
      throw new TypeError("new Workspace: use Workspace.create(capacity)");
    }
  }

  static async create(capacity) {
    number("Workspace.create", "capacity", capacity);
    if (!Number.isInteger(capacity) || capacity < 0 || capacity > 2 ** 27) {
      throw new RangeError(
        `Workspace.create: capacity ${capacity} is not an integer in [0, 134217728]`);
    }
    const { q: exports, base } = await instantiate(8 * capacity);
    const memory = { q: exports, f64: new Float64Array(exports.memory.buffer) };
    const workspace = new Workspace(constructing);
    workspace.#memory = memory;
    workspace.#next = base;
    workspace.#end = base + 8 * capacity;
    workspaceMemories.set(exports.memory.buffer, memory);
    return workspace;
  }

  get available() {
    return Math.max(0, Math.floor((this.#end - this.#next) / 8));
  }

  alloc(length) {
    number("Workspace.alloc", "length", length);
    if (!Number.isInteger(length) || length < 0) {
      throw new RangeError(`Workspace.alloc: length ${length} is not a count of numbers`);
    }
    const at = Math.ceil(this.#next / 16) * 16;
    if (at + 8 * length > this.#end) {
      throw new RangeError(
        `Workspace.alloc: ${length} numbers do not fit; ${this.available} are left`);
    }
    this.#next = at + 8 * length;
    return new Float64Array(this.#memory.f64.buffer, at, length);
  }
}

// ---- Batch operations -----------------------------------------------------------

// A point cloud: a Float64Array of 4N numbers, point i at [4i, 4i + 4).
function cloud(where, name, points) {
  if (!(points instanceof Float64Array)) {
    throw new TypeError(`${where}: ${name} must be a Float64Array, not ${typeName(points)}`);
  }
  if (points.length % 4 !== 0) {
    throw new RangeError(
      `${where}: ${name} has ${points.length} numbers, not a multiple of 4 (one point is 4)`);
  }
  return points.length / 4;
}

function overlap(a, b) {
  if (a.buffer !== b.buffer || a.byteLength === 0 || b.byteLength === 0) {
    return false;
  }
  return a.byteOffset < b.byteOffset + b.byteLength && b.byteOffset < a.byteOffset + a.byteLength;
}

// `out` as given (checked) or a new array of `length` numbers. With
// inPlace, `out` may be inputs[0] itself (the same view of the same memory);
// otherwise it must share no byte with any input.
function output(where, out, length, inputs, inPlace) {
  if (out === undefined) {
    return new Float64Array(length);
  }
  if (!(out instanceof Float64Array)) {
    throw new TypeError(`${where}: out must be a Float64Array, not ${typeName(out)}`);
  }
  if (out.length !== length) {
    throw new RangeError(`${where}: out has ${out.length} numbers, not ${length}`);
  }
  const first = inputs[0];
  if (inPlace && out.buffer === first.buffer && out.byteOffset === first.byteOffset) {
    return out;
  }
  for (const input of inputs) {
    if (overlap(out, input)) {
      throw new RangeError(
        inPlace ? `${where}: out overlaps points without being the very same array`
                : `${where}: out overlaps an input`);
    }
  }
  return out;
}

// The workspace whose memory holds all these arrays, each aligned for the
// module's points, or null: then the batch operations copy.
function workspaceOf(arrays) {
  const memory = workspaceMemories.get(arrays[0].buffer);
  if (memory === undefined) {
    return null;
  }
  for (const array of arrays) {
    if (array.buffer !== arrays[0].buffer || array.byteOffset % 16 !== 0) {
      return null;
    }
  }
  return memory;
}

export function apply(m, points, out) {
  const where = "apply";
  putMatrix(where, "m", m, MA);
  const n = cloud(where, "points", points);
  const result = output(where, out, points.length, [points], true);
  const w = workspaceOf([points, result]);
  if (w !== null) {
    putMatrix(where, "m", m, MA, w.f64);
    w.q.quarnBatchApply(MA, points.byteOffset, result.byteOffset, n);
    return result;
  }
  const c = CHUNKS[0];
  for (let i = 0; i < n; i += CHUNK) {
    const k = Math.min(CHUNK, n - i);
    f64.set(points.subarray(4 * i, 4 * (i + k)), c >>> 3);
    q.quarnBatchApply(MA, c, c, k);
    result.set(f64.subarray(c >>> 3, (c >>> 3) + 4 * k), 4 * i);
  }
  return result;
}

export function normalize(points, out) {
  const where = "normalize";
  const n = cloud(where, "points", points);
  const result = output(where, out, points.length, [points], true);
  const w = workspaceOf([points, result]);
  if (w !== null) {
    w.q.quarnBatchNormalize(points.byteOffset, result.byteOffset, n);
    return result;
  }
  const c = CHUNKS[0];
  for (let i = 0; i < n; i += CHUNK) {
    const k = Math.min(CHUNK, n - i);
    f64.set(points.subarray(4 * i, 4 * (i + k)), c >>> 3);
    q.quarnBatchNormalize(c, c, k);
    result.set(f64.subarray(c >>> 3, (c >>> 3) + 4 * k), 4 * i);
  }
  return result;
}

export function cartesian3(points, out) {
  const where = "cartesian3";
  const n = cloud(where, "points", points);
  const result = output(where, out, 3 * n, [points], false);
  const w = workspaceOf([points, result]);
  if (w !== null) {
    w.q.quarnBatchCartesian3(points.byteOffset, result.byteOffset, n);
    return result;
  }
  const [c, r] = CHUNKS;
  for (let i = 0; i < n; i += CHUNK) {
    const k = Math.min(CHUNK, n - i);
    f64.set(points.subarray(4 * i, 4 * (i + k)), c >>> 3);
    q.quarnBatchCartesian3(c, r, k);
    result.set(f64.subarray(r >>> 3, (r >>> 3) + 3 * k), 3 * i);
  }
  return result;
}

function batchFsDistance(a, b, out) {
  const where = "fsDistance";
  const n = cloud(where, "a", a);
  if (cloud(where, "b", b) !== n) {
    throw new RangeError(`${where}: a has ${n} points and b ${b.length / 4}`);
  }
  const result = output(where, out, n, [a, b], false);
  const w = workspaceOf([a, b, result]);
  if (w !== null) {
    w.q.quarnBatchFsDistance(a.byteOffset, b.byteOffset, result.byteOffset, n);
    return result;
  }
  const [ca, cb, r] = CHUNKS;
  for (let i = 0; i < n; i += CHUNK) {
    const k = Math.min(CHUNK, n - i);
    f64.set(a.subarray(4 * i, 4 * (i + k)), ca >>> 3);
    f64.set(b.subarray(4 * i, 4 * (i + k)), cb >>> 3);
    q.quarnBatchFsDistance(ca, cb, r, k);
    result.set(f64.subarray(r >>> 3, (r >>> 3) + k), i);
  }
  return result;
}

export function fsDistance(a, b, out) {
  if (a instanceof Float64Array || b instanceof Float64Array) {
    return batchFsDistance(a, b, out);
  }
  if (out !== undefined) {
    throw new TypeError("fsDistance: out is only for point clouds (Float64Arrays)");
  }
  putPoint("fsDistance", "a", a, PA);
  putPoint("fsDistance", "b", b, PB);
  return q.quarnFsDistance(PA, PB);
}

// ---- Exact predicates -----------------------------------------------------------

// The filter of orient for four points with one weight, in the operations
// and order of the library's portable filter (exact_filters.hpp, where the
// bound is proven for every IEEE rounding): with U = b - a, V = c - a,
// T = d - a and S_i = (|U_i| + |V_i|) + |T_i|, det3(U, V, T) is
// (U_x m_x - V_x m_y) + T_x m_z and its error is below 9u S_x S_y S_z while
// every S_i lies in [2^-300, 2^300]. Returns the sign of -det3 (the sign
// of orient for a positive weight), or 0 when it cannot decide. JavaScript
// rounds every operation of doubles to nearest and fuses none, so the proof
// holds here as in C++.
const AFFINE_LOW = 2 ** -300;
const AFFINE_HIGH = 2 ** 300;
const AFFINE_BOUND_FACTOR = 9 * 2 ** -52;

function affineFilter(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz) {
  const ux = bx - ax;
  const uy = by - ay;
  const uz = bz - az;
  const vx = cx - ax;
  const vy = cy - ay;
  const vz = cz - az;
  const tx = dx - ax;
  const ty = dy - ay;
  const tz = dz - az;
  const sx = (Math.abs(ux) + Math.abs(vx)) + Math.abs(tx);
  const sy = (Math.abs(uy) + Math.abs(vy)) + Math.abs(ty);
  const sz = (Math.abs(uz) + Math.abs(vz)) + Math.abs(tz);
  if (!(sx >= AFFINE_LOW && sx <= AFFINE_HIGH && sy >= AFFINE_LOW && sy <= AFFINE_HIGH &&
        sz >= AFFINE_LOW && sz <= AFFINE_HIGH)) {
    return 0;
  }
  const mx = vy * tz - vz * ty;
  const my = uy * tz - uz * ty;
  const mz = uy * vz - uz * vy;
  const det3 = (ux * mx - vx * my) + tx * mz;
  const bound = ((sx * sy) * sz) * AFFINE_BOUND_FACTOR;
  if (det3 > bound) {
    return -1;
  }
  if (det3 < -bound) {
    return 1;
  }
  return 0;
}

function putCoordinates(at, x, y, z, w) {
  const i = at >>> 3;
  f64[i] = x;
  f64[i + 1] = y;
  f64[i + 2] = z;
  f64[i + 3] = w;
}

function numbers(where, names, values) {
  for (let i = 0; i < values.length; ++i) {
    if (typeof values[i] !== "number") {
      throw new TypeError(`${where}: ${names[i]} must be a number, not ${typeName(values[i])}`);
    }
  }
}

const ORIENT3D_NAMES = ["ax", "ay", "az", "bx", "by", "bz", "cx", "cy", "cz", "dx", "dy", "dz"];
const INSPHERE3D_NAMES = [...ORIENT3D_NAMES, "ex", "ey", "ez"];

export function orient3d(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz) {
  // Small, so that V8 inlines it into the caller's loop (a call that is
  // not inlined boxes every double argument): the checks and the module
  // only when the filter cannot decide, or an argument is no number.
  const v = affineFilter(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz);
  if (v !== 0 && typeof ax === "number" && typeof ay === "number" && typeof az === "number" &&
      typeof bx === "number" && typeof by === "number" && typeof bz === "number" &&
      typeof cx === "number" && typeof cy === "number" && typeof cz === "number" &&
      typeof dx === "number" && typeof dy === "number" && typeof dz === "number") {
    return v;
  }
  return orient3dExact(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz);
}

// What the filter leaves: the module's orient on (x, y, z, 1), after the
// arguments' checks.
function orient3dExact(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz) {
  numbers("orient3d", ORIENT3D_NAMES, [ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz]);
  putCoordinates(PA, ax, ay, az, 1);
  putCoordinates(PB, bx, by, bz, 1);
  putCoordinates(PC, cx, cy, cz, 1);
  putCoordinates(PD, dx, dy, dz, 1);
  return q.quarnOrient(PA, PB, PC, PD);
}

export function insphere3d(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz, ex, ey, ez) {
  const values = [ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz, ex, ey, ez];
  numbers("insphere3d", INSPHERE3D_NAMES, values);
  putCoordinates(PA, ax, ay, az, 1);
  putCoordinates(PB, bx, by, bz, 1);
  putCoordinates(PC, cx, cy, cz, 1);
  putCoordinates(PD, dx, dy, dz, 1);
  putCoordinates(PE, ex, ey, ez, 1);
  return q.quarnInsphere(PA, PB, PC, PD, PE);
}

const POINT_SLOTS = [PA, PB, PC, PD, PE];

// A batch predicate over clouds (Float64Arrays of 4N numbers) and single
// points (HomVec4Like, repeated for every row), chunk by chunk through the
// module's buffers; `run(chunks..., answers, k)` answers k rows.
function batchPredicate(where, names, args, out, OutArray, run) {
  let n = -1;
  let first = "";
  for (let k = 0; k < args.length; ++k) {
    if (args[k] instanceof Float64Array) {
      const rows = cloud(where, names[k], args[k]);
      if (n >= 0 && rows !== n) {
        throw new RangeError(`${where}: ${first} has ${n} points and ${names[k]} ${rows}`);
      }
      n = rows;
      first = first || names[k];
    } else {
      putPoint(where, names[k], args[k], POINT_SLOTS[k]);
    }
  }
  let result;
  if (out === undefined) {
    result = new OutArray(n);
  } else if (!(out instanceof OutArray)) {
    throw new TypeError(`${where}: out must be an ${OutArray.name}, not ${typeName(out)}`);
  } else if (out.length !== n) {
    throw new RangeError(`${where}: out has ${out.length} elements, not ${n}`);
  } else {
    result = out;
  }
  const chunks = CHUNKS.slice(0, args.length);
  // Single points fill their chunk once; clouds are copied chunk by chunk.
  for (let k = 0; k < args.length; ++k) {
    if (!(args[k] instanceof Float64Array)) {
      const i = POINT_SLOTS[k] >>> 3;
      const point = f64.slice(i, i + 4);
      const base = chunks[k] >>> 3;
      for (let r = 0; r < Math.min(n, CHUNK); ++r) {
        f64.set(point, base + 4 * r);
      }
    }
  }
  const answers = new OutArray(q.memory.buffer, ANSWERS, CHUNK);
  for (let i = 0; i < n; i += CHUNK) {
    const k = Math.min(CHUNK, n - i);
    for (let j = 0; j < args.length; ++j) {
      if (args[j] instanceof Float64Array) {
        f64.set(args[j].subarray(4 * i, 4 * (i + k)), chunks[j] >>> 3);
      }
    }
    run(...chunks, ANSWERS, k);
    result.set(answers.subarray(0, k), i);
  }
  return result;
}

function isBatch(args) {
  return args.some((v) => v instanceof Float64Array);
}

function noOut(where, out) {
  if (out !== undefined) {
    throw new TypeError(`${where}: out is only for point clouds (Float64Arrays)`);
  }
}

export function orient(a, b, c, d, out) {
  const where = "orient";
  if (isBatch([a, b, c, d])) {
    return batchPredicate(where, ["a", "b", "c", "d"], [a, b, c, d], out, Int8Array,
                          q.quarnBatchOrient);
  }
  noOut(where, out);
  putPoint(where, "a", a, PA);
  putPoint(where, "b", b, PB);
  putPoint(where, "c", c, PC);
  putPoint(where, "d", d, PD);
  const w = a.w;
  if (w > 0 && w < Infinity && b.w === w && c.w === w && d.w === w) {
    const v = affineFilter(a.x, a.y, a.z, b.x, b.y, b.z, c.x, c.y, c.z, d.x, d.y, d.z);
    if (v !== 0) {
      return v;
    }
  }
  return q.quarnOrient(PA, PB, PC, PD);
}

// A predicate on points: over clouds, its batch form into `out`; on single
// points, its scalar form, the points copied into the module's slots.
function pointPredicate(where, points, out, batch, scalar) {
  const names = ["a", "b", "c", "d", "e"].slice(0, points.length);
  if (isBatch(points)) {
    return batchPredicate(where, names, points, out, Int8Array, batch);
  }
  noOut(where, out);
  const slots = [PA, PB, PC, PD, PE].slice(0, points.length);
  points.forEach((p, i) => putPoint(where, names[i], p, slots[i]));
  return scalar(...slots);
}

export function insphere(a, b, c, d, e, out) {
  return pointPredicate("insphere", [a, b, c, d, e], out, q.quarnBatchInsphere, q.quarnInsphere);
}

export function orientPerturbed(a, b, c, d, out) {
  return pointPredicate("orientPerturbed", [a, b, c, d], out, q.quarnBatchOrientPerturbed,
                        q.quarnOrientPerturbed);
}

export function inspherePerturbed(a, b, c, d, e, out) {
  return pointPredicate("inspherePerturbed", [a, b, c, d, e], out, q.quarnBatchInspherePerturbed,
                        q.quarnInspherePerturbed);
}

export function side(plane, point, out) {
  const where = "side";
  if (isBatch([plane, point])) {
    return batchPredicate(where, ["plane", "point"], [plane, point], out, Int8Array,
                          q.quarnBatchSide);
  }
  noOut(where, out);
  putPoint(where, "plane", plane, PA);
  putPoint(where, "point", point, PB);
  return q.quarnSide(PA, PB);
}

export function samePoint(a, b, out) {
  const where = "samePoint";
  if (isBatch([a, b])) {
    return batchPredicate(where, ["a", "b"], [a, b], out, Uint8Array, q.quarnBatchSamePoint);
  }
  noOut(where, out);
  putPoint(where, "a", a, PA);
  putPoint(where, "b", b, PB);
  return q.quarnSamePoint(PA, PB) !== 0;
}

export function detSign(m, out) {
  const where = "detSign";
  if (!(m instanceof Float64Array)) {
    noOut(where, out);
    putMatrix(where, "m", m, MA);
    return q.quarnDetSign(MA);
  }
  if (m.length % 16 !== 0) {
    throw new RangeError(
      `${where}: m has ${m.length} numbers, not a multiple of 16 (one matrix is 16)`);
  }
  const n = m.length / 16;
  let result;
  if (out === undefined) {
    result = new Int8Array(n);
  } else if (!(out instanceof Int8Array)) {
    throw new TypeError(`${where}: out must be an Int8Array, not ${typeName(out)}`);
  } else if (out.length !== n) {
    throw new RangeError(`${where}: out has ${out.length} elements, not ${n}`);
  } else {
    result = out;
  }
  // A chunk holds CHUNK points, CHUNK / 4 matrices.
  const per = CHUNK / 4;
  const c = CHUNKS[0];
  const answers = new Int8Array(q.memory.buffer, ANSWERS, CHUNK);
  for (let i = 0; i < n; i += per) {
    const k = Math.min(per, n - i);
    f64.set(m.subarray(16 * i, 16 * (i + k)), c >>> 3);
    q.quarnBatchDetSign(c, ANSWERS, k);
    result.set(answers.subarray(0, k), i);
  }
  return result;
}

// ---- Version and digest ---------------------------------------------------------

const packed = q.quarnVersion(); // major * 10000 + minor * 100 + patch
export const version =
  `${Math.floor(packed / 10000)}.${Math.floor(packed / 100) % 100}.${packed % 100}`;

export function digest() {
  q.quarnDigest(OUT);
  views(); // the digests allocate, and their memory may have grown
  return String.fromCharCode(...u8.subarray(OUT, OUT + 16));
}
