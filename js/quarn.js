// quarn for JavaScript: the library compiled to WebAssembly, with the same
// bits as native quarn. This module compiles the core WebAssembly module
// (quarn.wasm beside it) and instantiates it at import (top-level await),
// once more for every Workspace, and wraps its C interface
// (js/src/module.cpp) in classes and functions named as in C++. quarn.d.ts
// documents the API. The functions that need the correctly rounded
// elementary functions call quarn-elementary.wasm (quarn-elementary.js,
// which a bundler leaves out of a page that uses none of them), and
// digest() compiles quarn-digest.wasm on its first call.
//
// The operations that need no elementary function (mul, apply, transpose,
// det, dot, adjugate, closedFormInverse, translate, scale) run here in
// plain JavaScript, in the C++ kernel's order of operations; the rest in
// the module. Values cross into the module's memory as bit patterns:
// arguments are written into a scratch area, the module computes, results
// are read back. Every argument is read in full and checked here before
// anything is written there, so that a bad one throws a TypeError or
// RangeError and the module never sees it, and a getter that calls quarn
// itself cannot overwrite an argument already written.

// ---- The module -----------------------------------------------------------------

import { compileModule, instantiate, scratchOf } from "./quarn-loader.js";
import { elementary } from "./quarn-elementary.js";

const compiled = await compileModule(new URL("./quarn.wasm", import.meta.url),
                                     () => import("./quarn-wasm.js"));

// The instance of the scalar operations and of the batch operations on
// ordinary arrays. Its memory never grows (the module allocates nothing).
const { q } = await instantiate(compiled);
const f64 = new Float64Array(q.memory.buffer);
const f32 = new Float32Array(q.memory.buffer);
const u32 = new Uint32Array(q.memory.buffer);

const { MA, MB, PA, PB, OUT, PC, PD, PE } = scratchOf(q);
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

// A typed array over a detached ArrayBuffer reads as empty: refused, so
// that a transferred buffer never passes for an empty one.
function notDetached(where, name, array) {
  if (array.byteLength === 0) {
    let detached = false;
    try {
      new Uint8Array(array.buffer, 0, 0);
    } catch {
      detached = true;
    }
    if (detached) {
      throw new TypeError(`${where}: ${name} is over a detached ArrayBuffer`);
    }
  }
  return array;
}

// A point's four coordinates, each property read once and checked. Every
// argument of a call is read in full before anything is written into the
// module's memory, so that a getter that itself calls quarn cannot change
// what an earlier argument put there.
function readPoint(where, name, p) {
  if (typeof p !== "object" || p === null) {
    throw new TypeError(`${where}: ${name} must be a HomVec4, not ${typeName(p)}`);
  }
  const { x, y, z, w } = p;
  if (typeof x !== "number" || typeof y !== "number" || typeof z !== "number" ||
      typeof w !== "number") {
    throw new TypeError(`${where}: ${name} must be a HomVec4: its x, y, z and w must be numbers`);
  }
  return [x, y, z, w];
}

// Writes numbers read before (readPoint, readMatrix, ...) at byte address `at`.
function put(values, at, into = f64) {
  into.set(values, at >>> 3);
}

// The point at byte address `at`, as a new HomVec4 or into `out` (read in
// full before a setter of `out` can run).
function getPoint(at, out) {
  const i = at >>> 3;
  const x = f64[i], y = f64[i + 1], z = f64[i + 2], w = f64[i + 3];
  if (out === undefined) {
    return new HomVec4(x, y, z, w);
  }
  out.x = x;
  out.y = y;
  out.z = z;
  out.w = w;
  return out;
}

// Sixteen numbers, column by column, checked: a Float64Array of 16 as it
// is, any other array-like of 16 numbers copied into a new Float64Array
// (each element read once).
function checkData(where, name, data) {
  if (data instanceof Float64Array) {
    if (data.length !== 16) {
      notDetached(where, name, data);
      throw new RangeError(`${where}: ${name} has ${data.length} elements, not 16`);
    }
    return data;
  }
  if (typeof data !== "object" || data === null || typeof data.length !== "number") {
    throw new TypeError(`${where}: ${name} must be 16 numbers, not ${typeName(data)}`);
  }
  if (data.length !== 16) {
    if (ArrayBuffer.isView(data)) {
      notDetached(where, name, data);
    }
    throw new RangeError(`${where}: ${name} has ${data.length} elements, not 16`);
  }
  const copy = new Float64Array(16);
  for (let i = 0; i < 16; ++i) {
    copy[i] = number(where, `${name}[${i}]`, data[i]);
  }
  return copy;
}

// A matrix's 16 elements: its `data`, read once and checked (see checkData).
function matrixData(where, name, m) {
  if (typeof m !== "object" || m === null) {
    throw new TypeError(`${where}: ${name} must be a PGL4, not ${typeName(m)}`);
  }
  return checkData(where, `${name}.data`, m.data);
}

// A copy of a matrix's 16 elements, for the module: what a later getter
// does cannot reach it.
function readMatrix(where, name, m) {
  return matrixData(where, name, m).slice();
}

// The PGL4 a result goes to: a new one, or `out` (a PGL4, or any object
// whose data is a Float64Array of 16), checked before any work.
function matrixOut(where, out) {
  if (out === undefined) {
    return new PGL4();
  }
  if (typeof out !== "object" || out === null) {
    throw new TypeError(`${where}: out must be a PGL4, not ${typeName(out)}`);
  }
  const data = out.data;
  if (!(data instanceof Float64Array)) {
    throw new TypeError(`${where}: out.data must be a Float64Array, not ${typeName(data)}`);
  }
  if (data.length !== 16) {
    notDetached(where, "out.data", data);
    throw new RangeError(`${where}: out.data has ${data.length} elements, not 16`);
  }
  return out;
}

// The HomVec4 a result goes to: undefined (getPoint makes a new one), or
// `out`, checked.
function pointOut(where, out) {
  if (out !== undefined && (typeof out !== "object" || out === null)) {
    throw new TypeError(`${where}: out must be a HomVec4, not ${typeName(out)}`);
  }
  return out;
}

// The matrix at byte address `at` of the core module's memory (or of
// `from`), as a new PGL4 or into `out` (read in full before a getter of
// `out` can run).
function getMatrix(at, out, from = f64) {
  const i = at >>> 3;
  if (out === undefined) {
    const result = new PGL4();
    result.data.set(from.subarray(i, i + 16));
    return result;
  }
  const values = from.slice(i, i + 16);
  out.data.set(values);
  return out;
}

function readFloats(where, name, v) {
  if (!(v instanceof Float32Array)) {
    throw new TypeError(
      `${where}: ${name} must be a Float32Array (a SimdVec4), not ${typeName(v)}`);
  }
  if (v.length !== 4) {
    notDetached(where, name, v);
    throw new RangeError(`${where}: ${name} has ${v.length} lanes, not 4`);
  }
  return v.slice();
}

// ---- Plain JavaScript kernels ----------------------------------------------------

// The operations that need no elementary function, in JavaScript: numbers
// are IEEE binary64, every operation is rounded to nearest on its own and no
// engine fuses or reassociates, so the same operations in the same order as
// the C++ kernel (quarn/kernel/pgl4.hpp, adjugate.hpp, hom_vec4.hpp) give
// the same bits, without a call into the module. A NaN result is replaced
// by NaN, which engines hold as the canonical quiet NaN 0x7ff8000000000000,
// where the C++ makes NaN canonical: the arithmetic's own NaN may have
// another sign or payload (x86 forms 0xfff8000000000000). Every kernel reads
// all of its operands before it writes, so `o` may be `a`, `b` or `d`.

// Every NaN among the 16 elements replaced by the canonical one: the rare
// path, after one test on a sum of the results has found a NaN among them.
function canonicalize(o) {
  for (let i = 0; i < 16; ++i) {
    const v = o[i];
    o[i] = v === v ? v : NaN;
  }
}

function transposeKernel(d, o) {
  const m01 = d[4], m02 = d[8], m03 = d[12], m12 = d[9], m13 = d[13], m23 = d[14];
  o[0] = d[0];
  o[5] = d[5];
  o[10] = d[10];
  o[15] = d[15];
  o[4] = d[1];
  o[8] = d[2];
  o[12] = d[3];
  o[9] = d[6];
  o[13] = d[7];
  o[14] = d[11];
  o[1] = m01;
  o[2] = m02;
  o[3] = m03;
  o[6] = m12;
  o[7] = m13;
  o[11] = m23;
}

// PGL4::det's expansion along row 0, with the six 2x2 determinants of rows 2
// and 3 formed once; NaN canonical.
function detKernel(d) {
  const m20 = d[2], m21 = d[6], m22 = d[10], m23 = d[14];
  const m30 = d[3], m31 = d[7], m32 = d[11], m33 = d[15];
  const d01 = m20 * m31 - m21 * m30;
  const d02 = m20 * m32 - m22 * m30;
  const d03 = m20 * m33 - m23 * m30;
  const d12 = m21 * m32 - m22 * m31;
  const d13 = m21 * m33 - m23 * m31;
  const d23 = m22 * m33 - m23 * m32;
  const m10 = d[1], m11 = d[5], m12 = d[9], m13 = d[13];
  const minor0 = (m11 * d23 - m12 * d13) + m13 * d12;
  const minor1 = (m10 * d23 - m12 * d03) + m13 * d02;
  const minor2 = (m10 * d13 - m11 * d03) + m13 * d01;
  const minor3 = (m10 * d12 - m11 * d02) + m12 * d01;
  const det = ((d[0] * minor0 - d[4] * minor1) + d[8] * minor2) - d[12] * minor3;
  return det === det ? det : NaN;
}

// A 3x3 determinant expanded along its first row, as detail::minor3.
function minor3(a, b, c, d, e, f, g, h, i) {
  return (a * (e * i - f * h) - b * (d * i - f * g)) + c * (d * h - e * g);
}

// o = the adjugate of d: element (row, col) is the cofactor of (col, row),
// 0 - minor where row + col is odd, as detail::adjugatePlain; NaNs left as
// the arithmetic makes them (adjugateKernel's callers make them canonical).
function cofactors(d, o) {
  const m00 = d[0], m10 = d[1], m20 = d[2], m30 = d[3], m01 = d[4], m11 = d[5], m21 = d[6],
    m31 = d[7], m02 = d[8], m12 = d[9], m22 = d[10], m32 = d[11], m03 = d[12], m13 = d[13],
    m23 = d[14], m33 = d[15];
  o[0] = minor3(m11, m12, m13, m21, m22, m23, m31, m32, m33);
  o[1] = 0 - minor3(m10, m12, m13, m20, m22, m23, m30, m32, m33);
  o[2] = minor3(m10, m11, m13, m20, m21, m23, m30, m31, m33);
  o[3] = 0 - minor3(m10, m11, m12, m20, m21, m22, m30, m31, m32);
  o[4] = 0 - minor3(m01, m02, m03, m21, m22, m23, m31, m32, m33);
  o[5] = minor3(m00, m02, m03, m20, m22, m23, m30, m32, m33);
  o[6] = 0 - minor3(m00, m01, m03, m20, m21, m23, m30, m31, m33);
  o[7] = minor3(m00, m01, m02, m20, m21, m22, m30, m31, m32);
  o[8] = minor3(m01, m02, m03, m11, m12, m13, m31, m32, m33);
  o[9] = 0 - minor3(m00, m02, m03, m10, m12, m13, m30, m32, m33);
  o[10] = minor3(m00, m01, m03, m10, m11, m13, m30, m31, m33);
  o[11] = 0 - minor3(m00, m01, m02, m10, m11, m12, m30, m31, m32);
  o[12] = 0 - minor3(m01, m02, m03, m11, m12, m13, m21, m22, m23);
  o[13] = minor3(m00, m02, m03, m10, m12, m13, m20, m22, m23);
  o[14] = 0 - minor3(m00, m01, m03, m10, m11, m13, m20, m21, m23);
  o[15] = minor3(m00, m01, m02, m10, m11, m12, m20, m21, m22);
}

function adjugateKernel(d, o) {
  cofactors(d, o);
  for (let i = 0; i < 16; ++i) {
    const v = o[i];
    o[i] = v === v ? v : NaN;
  }
}

// A determinant of smaller magnitude (strictly) counts as zero.
const DIVISOR_FLOOR = 1e-15;

// The adjugate over the determinant, a true division per element; below
// the floor the matrix itself (its bits moved), as closedFormInverse.
const cofactorScratch = new Float64Array(16);
function closedFormInverseKernel(d, o) {
  const det = detKernel(d);
  if (Math.abs(det) < DIVISOR_FLOOR) {
    if (o !== d) {
      o.set(d);
    }
    return;
  }
  const c = cofactorScratch;
  cofactors(d, c);
  for (let i = 0; i < 16; ++i) {
    const v = c[i] / det;
    o[i] = v === v ? v : NaN;
  }
}

// ---- HomVec4 --------------------------------------------------------------------

export const AffineCard = Object.freeze({ UW: 0, UX: 1, UY: 2, UZ: 3 });

export class HomVec4 {
  constructor(x, y, z, w) {
    if (typeof x !== "number" || typeof y !== "number" || typeof z !== "number" ||
        typeof w !== "number") {
      coordinatesAreNumbers("new HomVec4", [x, y, z, w]);
    }
    this.x = x;
    this.y = y;
    this.z = z;
    this.w = w;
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

  static fromArray(array, offset = 0) {
    const where = "HomVec4.fromArray";
    if (typeof array !== "object" || array === null || typeof array.length !== "number") {
      throw new TypeError(`${where}: array must be numbers, not ${typeName(array)}`);
    }
    if (ArrayBuffer.isView(array)) {
      notDetached(where, "array", array);
    }
    if (!Number.isInteger(offset) || offset < 0 || offset + 4 > array.length) {
      number(where, "offset", offset);
      throw new RangeError(
        `${where}: offset ${offset} leaves no 4 numbers in an array of ${array.length}`);
    }
    const x = array[offset], y = array[offset + 1], z = array[offset + 2], w = array[offset + 3];
    if (typeof x !== "number" || typeof y !== "number" || typeof z !== "number" ||
        typeof w !== "number") {
      coordinatesAreNumbers(where, [x, y, z, w]);
    }
    return new HomVec4(x, y, z, w);
  }

  toArray() {
    return [this.x, this.y, this.z, this.w];
  }

  * [Symbol.iterator]() {
    yield this.x;
    yield this.y;
    yield this.z;
    yield this.w;
  }

  clone() {
    return new HomVec4(this.x, this.y, this.z, this.w);
  }

  copy(source) {
    const [x, y, z, w] = readPoint("HomVec4.copy", "source", source);
    this.x = x;
    this.y = y;
    this.z = z;
    this.w = w;
    return this;
  }

  equals(b) {
    const [x, y, z, w] = readPoint("HomVec4.equals", "b", b);
    return Object.is(this.x, x) && Object.is(this.y, y) && Object.is(this.z, z) &&
      Object.is(this.w, w);
  }

  cartesian3() {
    put(readPoint("HomVec4.cartesian3", "this", this), PA);
    q.quarnCartesian3(PA, OUT);
    return [f64[OUT_F64], f64[OUT_F64 + 1], f64[OUT_F64 + 2]];
  }

  norm() {
    put(readPoint("HomVec4.norm", "this", this), PA);
    return q.quarnNorm(PA);
  }

  normalize(out) {
    const p = readPoint("HomVec4.normalize", "this", this);
    const result = pointOut("HomVec4.normalize", out);
    put(p, PA);
    q.quarnNormalize(PA, OUT);
    return getPoint(OUT, result);
  }

  // ((x bx + y by) + z bz) + w bw, as HomVec4::dot.
  dot(b) {
    if (typeof b !== "object" || b === null) {
      readPoint("HomVec4.dot", "b", b);
    }
    const bx = b.x, by = b.y, bz = b.z, bw = b.w;
    const ax = this.x, ay = this.y, az = this.z, aw = this.w;
    if (typeof ax !== "number" || typeof ay !== "number" || typeof az !== "number" ||
        typeof aw !== "number" || typeof bx !== "number" || typeof by !== "number" ||
        typeof bz !== "number" || typeof bw !== "number") {
      coordinatesAreNumbers("HomVec4.dot", [ax, ay, az, aw], "this");
      coordinatesAreNumbers("HomVec4.dot", [bx, by, bz, bw], "b");
    }
    const s = ((ax * bx + ay * by) + az * bz) + aw * bw;
    return s === s ? s : NaN;
  }

  isSamePoint(b, tol) {
    const pa = readPoint("HomVec4.isSamePoint", "this", this);
    const pb = readPoint("HomVec4.isSamePoint", "b", b);
    number("HomVec4.isSamePoint", "tol", tol);
    put(pa, PA);
    put(pb, PB);
    return q.quarnIsSamePoint(PA, PB, tol) !== 0;
  }

  isAntipodalTo(b, tol) {
    const pa = readPoint("HomVec4.isAntipodalTo", "this", this);
    const pb = readPoint("HomVec4.isAntipodalTo", "b", b);
    number("HomVec4.isAntipodalTo", "tol", tol);
    put(pa, PA);
    put(pb, PB);
    return q.quarnIsAntipodalTo(PA, PB, tol) !== 0;
  }

  pickBestCard() {
    put(readPoint("HomVec4.pickBestCard", "this", this), PA);
    return q.quarnPickBestCard(PA);
  }
}

// Throws the TypeError for coordinates of which one is no number.
function coordinatesAreNumbers(where, values, name = "") {
  ["x", "y", "z", "w"].forEach((axis, i) => {
    number(where, name === "" ? axis : `${name}.${axis}`, values[i]);
  });
}

// ---- PGL4 -----------------------------------------------------------------------

// Whether an argument is a PGL4 made here, whose data needs no check.
function isOwnMatrix(m) {
  return m instanceof PGL4 && m.data instanceof Float64Array && m.data.length === 16;
}

export class PGL4 {
  constructor(data) {
    this.data = new Float64Array(16);
    if (data !== undefined) {
      this.data.set(checkData("new PGL4", "data", data));
    }
  }

  static identity(out) {
    const m = matrixOut("PGL4.identity", out);
    m.data.fill(0);
    m.data[0] = m.data[5] = m.data[10] = m.data[15] = 1;
    return m;
  }

  static init(values) {
    return new PGL4(checkData("PGL4.init", "values", values));
  }

  static fromArray(array, offset = 0) {
    const where = "PGL4.fromArray";
    if (typeof array !== "object" || array === null || typeof array.length !== "number") {
      throw new TypeError(`${where}: array must be numbers, not ${typeName(array)}`);
    }
    if (ArrayBuffer.isView(array)) {
      notDetached(where, "array", array);
    }
    if (!Number.isInteger(offset) || offset < 0 || offset + 16 > array.length) {
      number(where, "offset", offset);
      throw new RangeError(
        `${where}: offset ${offset} leaves no 16 numbers in an array of ${array.length}`);
    }
    const values = array instanceof Float64Array ? array.subarray(offset, offset + 16)
      : Array.prototype.slice.call(array, offset, offset + 16);
    return new PGL4(checkData(where, "array", values));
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

  toArray() {
    return Array.from(this.data);
  }

  clone() {
    return new PGL4(this.data);
  }

  copy(source) {
    this.data.set(matrixData("PGL4.copy", "source", source));
    return this;
  }

  equals(b) {
    const x = this.data;
    const y = matrixData("PGL4.equals", "b", b);
    for (let i = 0; i < 16; ++i) {
      if (!Object.is(x[i], y[i])) {
        return false;
      }
    }
    return true;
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

  // Row r of the image is ((((0 + m(r,0) x) + m(r,1) y) + m(r,2) z) +
  // m(r,3) w), as PGL4::apply; one test for NaN, on the sum of the four.
  apply(v, out) {
    let d = this.data;
    if (!(d instanceof Float64Array) || d.length !== 16) {
      d = checkData("PGL4.apply", "this.data", d);
    }
    if (typeof v !== "object" || v === null) {
      readPoint("PGL4.apply", "v", v);
    }
    const x = v.x, y = v.y, z = v.z, w = v.w;
    if (typeof x !== "number" || typeof y !== "number" || typeof z !== "number" ||
        typeof w !== "number") {
      coordinatesAreNumbers("PGL4.apply", [x, y, z, w], "v");
    }
    let r0 = (((0 + d[0] * x) + d[4] * y) + d[8] * z) + d[12] * w;
    let r1 = (((0 + d[1] * x) + d[5] * y) + d[9] * z) + d[13] * w;
    let r2 = (((0 + d[2] * x) + d[6] * y) + d[10] * z) + d[14] * w;
    let r3 = (((0 + d[3] * x) + d[7] * y) + d[11] * z) + d[15] * w;
    const all = (r0 + r1) + (r2 + r3);
    if (all !== all) {
      r0 = r0 === r0 ? r0 : NaN;
      r1 = r1 === r1 ? r1 : NaN;
      r2 = r2 === r2 ? r2 : NaN;
      r3 = r3 === r3 ? r3 : NaN;
    }
    if (out === undefined) {
      return new HomVec4(r0, r1, r2, r3);
    }
    if (typeof out !== "object" || out === null) {
      pointOut("PGL4.apply", out);
    }
    out.x = r0;
    out.y = r1;
    out.z = r2;
    out.w = r3;
    return out;
  }

  static mul(a, b, out) {
    if (typeof a !== "object" || a === null || typeof b !== "object" || b === null) {
      matrixData("PGL4.mul", "a", a);
      matrixData("PGL4.mul", "b", b);
    }
    let x = a.data;
    if (!(x instanceof Float64Array) || x.length !== 16) {
      x = checkData("PGL4.mul", "a.data", x);
    }
    let y = b.data;
    if (!(y instanceof Float64Array) || y.length !== 16) {
      y = checkData("PGL4.mul", "b.data", y);
    }
    let result = out;
    let o;
    if (out === undefined) {
      result = new PGL4();
      o = result.data;
    } else {
      o = typeof out === "object" && out !== null ? out.data : undefined;
      if (!(o instanceof Float64Array) || o.length !== 16) {
        o = matrixOut("PGL4.mul", out).data;
      }
    }
    // Element (r, c) is ((((0 + a(r,0) b(0,c)) + a(r,1) b(1,c)) + a(r,2) b(2,c)) +
    // a(r,3) b(3,c)), as PGL4::mul. All of a is read first and each column
    // of b before its column of the result is written, so out may be a or
    // b. One test for NaN: a NaN result makes the running sum NaN.
    const a00 = x[0], a10 = x[1], a20 = x[2], a30 = x[3], a01 = x[4], a11 = x[5], a21 = x[6],
      a31 = x[7], a02 = x[8], a12 = x[9], a22 = x[10], a32 = x[11], a03 = x[12], a13 = x[13],
      a23 = x[14], a33 = x[15];
    let b0, b1, b2, b3;
    let all = 0;
    b0 = y[0];
    b1 = y[1];
    b2 = y[2];
    b3 = y[3];
    const r00 = (((0 + a00 * b0) + a01 * b1) + a02 * b2) + a03 * b3;
    const r01 = (((0 + a10 * b0) + a11 * b1) + a12 * b2) + a13 * b3;
    const r02 = (((0 + a20 * b0) + a21 * b1) + a22 * b2) + a23 * b3;
    const r03 = (((0 + a30 * b0) + a31 * b1) + a32 * b2) + a33 * b3;
    o[0] = r00;
    o[1] = r01;
    o[2] = r02;
    o[3] = r03;
    all += (r00 + r01) + (r02 + r03);
    b0 = y[4];
    b1 = y[5];
    b2 = y[6];
    b3 = y[7];
    const r10 = (((0 + a00 * b0) + a01 * b1) + a02 * b2) + a03 * b3;
    const r11 = (((0 + a10 * b0) + a11 * b1) + a12 * b2) + a13 * b3;
    const r12 = (((0 + a20 * b0) + a21 * b1) + a22 * b2) + a23 * b3;
    const r13 = (((0 + a30 * b0) + a31 * b1) + a32 * b2) + a33 * b3;
    o[4] = r10;
    o[5] = r11;
    o[6] = r12;
    o[7] = r13;
    all += (r10 + r11) + (r12 + r13);
    b0 = y[8];
    b1 = y[9];
    b2 = y[10];
    b3 = y[11];
    const r20 = (((0 + a00 * b0) + a01 * b1) + a02 * b2) + a03 * b3;
    const r21 = (((0 + a10 * b0) + a11 * b1) + a12 * b2) + a13 * b3;
    const r22 = (((0 + a20 * b0) + a21 * b1) + a22 * b2) + a23 * b3;
    const r23 = (((0 + a30 * b0) + a31 * b1) + a32 * b2) + a33 * b3;
    o[8] = r20;
    o[9] = r21;
    o[10] = r22;
    o[11] = r23;
    all += (r20 + r21) + (r22 + r23);
    b0 = y[12];
    b1 = y[13];
    b2 = y[14];
    b3 = y[15];
    const r30 = (((0 + a00 * b0) + a01 * b1) + a02 * b2) + a03 * b3;
    const r31 = (((0 + a10 * b0) + a11 * b1) + a12 * b2) + a13 * b3;
    const r32 = (((0 + a20 * b0) + a21 * b1) + a22 * b2) + a23 * b3;
    const r33 = (((0 + a30 * b0) + a31 * b1) + a32 * b2) + a33 * b3;
    o[12] = r30;
    o[13] = r31;
    o[14] = r32;
    o[15] = r33;
    all += (r30 + r31) + (r32 + r33);
    if (all !== all) {
      canonicalize(o);
    }
    return result;
  }

  transpose(out) {
    const d = matrixData("PGL4.transpose", "this", this);
    const result = matrixOut("PGL4.transpose", out);
    transposeKernel(d, result.data);
    return result;
  }

  det() {
    return detKernel(matrixData("PGL4.det", "this", this));
  }

  normalizeDet(out) {
    const d = readMatrix("PGL4.normalizeDet", "this", this);
    const result = matrixOut("PGL4.normalizeDet", out);
    put(d, MA);
    q.quarnNormalizeDet(MA, OUT);
    return getMatrix(OUT, result);
  }

  inverse(delta = 0, max_iter = 100, out = undefined) {
    const d = readMatrix("PGL4.inverse", "this", this);
    number("PGL4.inverse", "delta", delta);
    iterations("PGL4.inverse", max_iter);
    const result = matrixOut("PGL4.inverse", out);
    put(d, MA);
    q.quarnInverse(MA, delta, max_iter, OUT);
    return getMatrix(OUT, result);
  }

  inverseReport(delta = 0, max_iter = 100) {
    const d = readMatrix("PGL4.inverseReport", "this", this);
    number("PGL4.inverseReport", "delta", delta);
    iterations("PGL4.inverseReport", max_iter);
    put(d, MA);
    q.quarnInverseReport(MA, delta, max_iter, OUT);
    // The inverse, the residual, then the iterations and the verdict as
    // two 32-bit integers.
    return {
      inverse: getMatrix(OUT),
      iterations: u32[(OUT >>> 2) + 34],
      residual: f64[OUT_F64 + 16],
      converged: u32[(OUT >>> 2) + 35] !== 0,
    };
  }

  adjugate(out) {
    const d = matrixData("PGL4.adjugate", "this", this);
    const result = matrixOut("PGL4.adjugate", out);
    adjugateKernel(d, result.data);
    return result;
  }

  closedFormInverse(out) {
    const d = matrixData("PGL4.closedFormInverse", "this", this);
    const result = matrixOut("PGL4.closedFormInverse", out);
    closedFormInverseKernel(d, result.data);
    return result;
  }
}

// ---- Builders -------------------------------------------------------------------

export function pglTranslate(tx, ty, tz, out) {
  number("pglTranslate", "tx", tx);
  number("pglTranslate", "ty", ty);
  number("pglTranslate", "tz", tz);
  const m = PGL4.identity(out);
  m.data[12] = tx;
  m.data[13] = ty;
  m.data[14] = tz;
  return m;
}

export function pglScale(sx, sy, sz, out) {
  number("pglScale", "sx", sx);
  number("pglScale", "sy", sy);
  number("pglScale", "sz", sz);
  const m = PGL4.identity(out);
  m.data[0] = sx;
  m.data[5] = sy;
  m.data[10] = sz;
  return m;
}

export function pglRotateZ(angle, out) {
  const e = elementary;
  number("pglRotateZ", "angle", angle);
  const result = matrixOut("pglRotateZ", out);
  e.q.quarnRotateZ(angle, e.OUT);
  return getMatrix(e.OUT, result, e.f64);
}

// The builders of quarn/kernel/transforms.hpp, with C++'s names and argument
// order. Quaternions are objects {w, x, y, z} (scalar first, as in C++; read
// gl-matrix's [x, y, z, w] as {w: q[3], x: q[0], y: q[1], z: q[2]}).

export const TrsStatus = Object.freeze({
  trs: 0, sheared: 1, projective: 2, singular: 3, nonfinite: 4,
});

// Numbers checked by name, as they are (numbers have no getters).
function checkNumbers(where, names, values) {
  for (let k = 0; k < names.length; ++k) {
    number(where, names[k], values[k]);
  }
  return values;
}

// A quaternion's w, x, y, z, each read once and checked.
function readQuaternion(where, name, qt) {
  if (typeof qt !== "object" || qt === null) {
    throw new TypeError(`${where}: ${name} must be a quaternion {w, x, y, z}, not ${typeName(qt)}`);
  }
  const { w, x, y, z } = qt;
  if (typeof w !== "number" || typeof x !== "number" || typeof y !== "number" ||
      typeof z !== "number") {
    throw new TypeError(`${where}: ${name} must be a quaternion: its w, x, y and z must be numbers`);
  }
  return [w, x, y, z];
}

function getQuaternion(at) {
  const i = at >>> 3;
  const v = elementary.f64;
  return { w: v[i], x: v[i + 1], y: v[i + 2], z: v[i + 3] };
}

export function pglRotateX(angle) {
  const e = elementary;
  e.q.quarnRotateX(number("pglRotateX", "angle", angle), e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function pglRotateY(angle) {
  const e = elementary;
  e.q.quarnRotateY(number("pglRotateY", "angle", angle), e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function pglRotateAxis(ax, ay, az, angle) {
  const e = elementary;
  const where = "pglRotateAxis";
  e.q.quarnRotateAxis(number(where, "ax", ax), number(where, "ay", ay), number(where, "az", az),
                      number(where, "angle", angle), e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function pglFromQuaternion(w, x, y, z) {
  const e = elementary;
  const where = "pglFromQuaternion";
  e.q.quarnFromQuaternion(number(where, "w", w), number(where, "x", x), number(where, "y", y),
                          number(where, "z", z), e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function quaternionFromRotation(m) {
  const e = elementary;
  put(readMatrix("quaternionFromRotation", "m", m), e.MA, e.f64);
  e.q.quarnQuaternionFromRotation(e.MA, e.OUT);
  return getQuaternion(e.OUT);
}

export function quaternionSlerp(a, b, t) {
  const e = elementary;
  const qa = readQuaternion("quaternionSlerp", "a", a);
  const qb = readQuaternion("quaternionSlerp", "b", b);
  number("quaternionSlerp", "t", t);
  put(qa, e.PA, e.f64);
  put(qb, e.PB, e.f64);
  e.q.quarnQuaternionSlerp(e.PA, e.PB, t, e.OUT);
  return getQuaternion(e.OUT);
}

export function pglEulerZYXIntrinsic(yaw, pitch, roll) {
  const e = elementary;
  const where = "pglEulerZYXIntrinsic";
  e.q.quarnEulerZYXIntrinsic(number(where, "yaw", yaw), number(where, "pitch", pitch),
                             number(where, "roll", roll), e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function pglEulerZYXExtrinsic(a, b, c) {
  const e = elementary;
  const where = "pglEulerZYXExtrinsic";
  e.q.quarnEulerZYXExtrinsic(number(where, "a", a), number(where, "b", b), number(where, "c", c),
                             e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

function eulerAngles(where, m, intrinsic) {
  const e = elementary;
  put(readMatrix(where, "m", m), e.MA, e.f64);
  e.q.quarnAnglesZYX(e.MA, intrinsic ? 1 : 0, e.OUT);
  const i = e.OUT >>> 3;
  return { first: e.f64[i], second: e.f64[i + 1], third: e.f64[i + 2] };
}

export function eulerZYXIntrinsic(m) {
  return eulerAngles("eulerZYXIntrinsic", m, true);
}

export function eulerZYXExtrinsic(m) {
  return eulerAngles("eulerZYXExtrinsic", m, false);
}

function perspective(where, fovy, aspect, near, far, zeroToOne) {
  const e = elementary;
  e.q.quarnPerspective(number(where, "fovy", fovy), number(where, "aspect", aspect),
                       number(where, "near", near), number(where, "far", far), zeroToOne, e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function pglPerspective(fovy, aspect, near, far) {
  return perspective("pglPerspective", fovy, aspect, near, far, 0);
}

export function pglPerspectiveZO(fovy, aspect, near, far) {
  return perspective("pglPerspectiveZO", fovy, aspect, near, far, 1);
}

function box(where, kind, left, right, bottom, top, near, far) {
  const e = elementary;
  e.q.quarnBox(number(where, "left", left), number(where, "right", right),
               number(where, "bottom", bottom), number(where, "top", top),
               number(where, "near", near), number(where, "far", far), kind, e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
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
  const e = elementary;
  put(checkNumbers("pglLookAt",
    ["eyeX", "eyeY", "eyeZ", "centerX", "centerY", "centerZ", "upX", "upY", "upZ"],
    [eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ]), e.MA, e.f64);
  e.q.quarnLookAt(e.MA, e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function pglCompose(tx, ty, tz, rotation, sx, sy, sz) {
  const e = elementary;
  const where = "pglCompose";
  const t = checkNumbers(where, ["tx", "ty", "tz"], [tx, ty, tz]);
  const r = readQuaternion(where, "rotation", rotation);
  const s = checkNumbers(where, ["sx", "sy", "sz"], [sx, sy, sz]);
  put(t, e.MA, e.f64);
  put(r, e.MA + 24, e.f64);
  put(s, e.MA + 56, e.f64);
  e.q.quarnCompose(e.MA, e.OUT);
  return getMatrix(e.OUT, undefined, e.f64);
}

export function decomposeAffine(m) {
  const e = elementary;
  put(readMatrix("decomposeAffine", "m", m), e.MA, e.f64);
  e.q.quarnDecomposeAffine(e.MA, e.OUT);
  const v = e.f64.subarray(e.OUT >>> 3, (e.OUT >>> 3) + 11);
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
  const e = elementary;
  return e.q.quarnWFromDistance(number("wFromDistance", "s_meters", s_meters),
                                number("wFromDistance", "R_meters", R_meters));
}

export function sFromW(W, R_meters) {
  const e = elementary;
  return e.q.quarnSFromW(number("sFromW", "W", W), number("sFromW", "R_meters", R_meters));
}

export function cordicInvSqrt(x) {
  return q.quarnCordicInvSqrt(number("cordicInvSqrt", "x", x));
}

export function f32x4(x, y, z, w) {
  return Float32Array.of(number("f32x4", "x", x), number("f32x4", "y", y),
                         number("f32x4", "z", z), number("f32x4", "w", w));
}

export function simdDot4(a, b) {
  const fa = readFloats("simdDot4", "a", a);
  const fb = readFloats("simdDot4", "b", b);
  f32.set(fa, PA >>> 2);
  f32.set(fb, PB >>> 2);
  return q.quarnSimdDot4(PA, PB);
}

export function simdNormalize3(v) {
  f32.set(readFloats("simdNormalize3", "v", v), PA >>> 2);
  q.quarnSimdNormalize3(PA, OUT);
  return f32.slice(OUT >>> 2, (OUT >>> 2) + 4);
}

export function computeResonance(a) {
  put(readMatrix("computeResonance", "a", a), MA);
  q.quarnComputeResonance(MA, OUT);
  return getMatrix(OUT);
}

export function computeProjector(jc, delta) {
  put(readMatrix("computeProjector", "jc", jc), MA);
  q.quarnComputeProjector(MA, number("computeProjector", "delta", delta), OUT);
  return getMatrix(OUT);
}

export function deformedTensorProduct(x, y, epsilon) {
  const mx = readMatrix("deformedTensorProduct", "x", x);
  const my = readMatrix("deformedTensorProduct", "y", y);
  put(mx, MA);
  put(my, MB);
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

// A planet's nine fields, each read once and checked.
function readPlanet(where, p) {
  if (typeof p !== "object" || p === null) {
    throw new TypeError(`${where}: this must be a PlanetScale, not ${typeName(p)}`);
  }
  return PLANET_FIELDS.map((name) => number(where, name, p[name]));
}

export class PlanetScale {
  // A static field, not an assignment after the class: a bundler then leaves
  // the class (and quarn-elementary.wasm) out of a page that does not use it.
  static TrajectoryClass = TrajectoryClass;

  constructor(fields) {
    if (typeof fields !== "object" || fields === null) {
      throw new TypeError(`new PlanetScale: fields must be an object, not ${typeName(fields)}`);
    }
    for (const name of PLANET_FIELDS) {
      this[name] = number("new PlanetScale", name, fields[name]);
    }
  }

  static etheria() {
    const e = elementary;
    e.q.quarnEtheria(e.OUT);
    const fields = {};
    PLANET_FIELDS.forEach((name, k) => {
      fields[name] = e.f64[(e.OUT >>> 3) + k];
    });
    return new PlanetScale(fields);
  }

  static transitAngle() {
    const e = elementary;
    return e.q.quarnTransitAngle();
  }

  wFromDistance(s) {
    const e = elementary;
    put(readPlanet("PlanetScale.wFromDistance", this), e.MA, e.f64);
    return e.q.quarnPlanetWFromDistance(e.MA, number("PlanetScale.wFromDistance", "s", s));
  }

  distanceFromW(w) {
    const e = elementary;
    put(readPlanet("PlanetScale.distanceFromW", this), e.MA, e.f64);
    return e.q.quarnPlanetDistanceFromW(e.MA, number("PlanetScale.distanceFromW", "w", w));
  }

  trajectoryClass(s) {
    const e = elementary;
    put(readPlanet("PlanetScale.trajectoryClass", this), e.MA, e.f64);
    return e.q.quarnPlanetTrajectoryClass(e.MA, number("PlanetScale.trajectoryClass", "s", s));
  }
}

export function nullFluidDensity(theta_deg) {
  const e = elementary;
  return e.q.quarnNullFluidDensity(number("nullFluidDensity", "theta_deg", theta_deg));
}

export function orderChaosAngle(point) {
  const e = elementary;
  put(readPoint("orderChaosAngle", "point", point), e.PA, e.f64);
  return e.q.quarnOrderChaosAngle(e.PA);
}

export function operationalTime(c, dI, d_sigma) {
  const e = elementary;
  return e.q.quarnOperationalTime(number("operationalTime", "c", c),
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
    const { q: exports, base } = await instantiate(compiled, 8 * capacity);
    const memory = { q: exports, f64: new Float64Array(exports.memory.buffer) };
    const workspace = new Workspace(constructing);
    workspace.#memory = memory;
    workspace.#next = base;
    workspace.#end = base + 8 * capacity;
    workspaceMemories.set(exports.memory.buffer, memory);
    return workspace;
  }

  // What alloc can still give: arrays start on 16 bytes.
  get available() {
    return Math.max(0, Math.floor((this.#end - Math.ceil(this.#next / 16) * 16) / 8));
  }

  alloc(length) {
    number("Workspace.alloc", "length", length);
    if (!Number.isInteger(length) || length < 0) {
      throw new RangeError(`Workspace.alloc: length ${length} is not a count of numbers`);
    }
    if (length === 0) {
      return new Float64Array(this.#memory.f64.buffer, this.#end, 0);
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
  notDetached(where, name, points);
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
  notDetached(where, "out", out);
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

// ---- Vertex formats -------------------------------------------------------------
//
// apply, normalize and cartesian3 also take Float32Arrays, points of three
// coordinates (x, y, z, with w = 1), and a stride and offset in elements,
// so that a three.js BufferAttribute or an interleaved vertex buffer is
// used where it lies. The points are gathered chunk by chunk into the
// module's memory as doubles (a float widens exactly), the module computes
// as for any cloud, and each result is stored once into the output's type
// (a Float32Array rounds it once, to nearest).

// The layout of a strided cloud, checked: size (3 or 4), stride and offset
// in elements, and the count of points, the last of which must fit whole.
function stridedCloud(where, name, points, layout, sizes) {
  if (!(points instanceof Float64Array || points instanceof Float32Array)) {
    throw new TypeError(
      `${where}: ${name} must be a Float64Array or a Float32Array, not ${typeName(points)}`);
  }
  notDetached(where, name, points);
  if (layout !== undefined && (typeof layout !== "object" || layout === null)) {
    throw new TypeError(`${where}: layout must be an object, not ${typeName(layout)}`);
  }
  const { size = 4, stride = size, offset = 0, outStride, outOffset } = layout ?? {};
  if (!sizes.includes(size)) {
    number(where, "layout.size", size);
    throw new RangeError(`${where}: layout.size ${size} is not ${sizes.join(" or ")}`);
  }
  for (const [key, v, least] of [["stride", stride, size], ["offset", offset, 0]]) {
    if (!Number.isInteger(v) || v < least) {
      number(where, `layout.${key}`, v);
      throw new RangeError(`${where}: layout.${key} ${v} is not an integer of at least ${least}`);
    }
  }
  const count = points.length > offset ? Math.ceil((points.length - offset) / stride) : 0;
  if (count > 0 && offset + (count - 1) * stride + size > points.length) {
    throw new RangeError(`${where}: ${name} has ${points.length} numbers, which end inside ` +
      `a point (size ${size}, stride ${stride}, offset ${offset})`);
  }
  return { count, size, stride, offset, outStride, outOffset };
}

// The output of a strided batch: a new packed array of the input's type,
// `points` itself (in place, in its layout), or `out` (Float64Array or
// Float32Array, packed unless layout.outStride and outOffset say
// otherwise), which must then share no byte with points.
function stridedOutput(where, points, out, shape, outSize, inPlace) {
  const { count, stride, offset } = shape;
  if (out === undefined) {
    const Type = points.constructor === Float32Array ? Float32Array : Float64Array;
    return { array: new Type(count * outSize), stride: outSize, offset: 0 };
  }
  if (!(out instanceof Float64Array || out instanceof Float32Array)) {
    throw new TypeError(
      `${where}: out must be a Float64Array or a Float32Array, not ${typeName(out)}`);
  }
  notDetached(where, "out", out);
  const same = out.buffer === points.buffer && out.byteOffset === points.byteOffset &&
    out.constructor === points.constructor;
  if (inPlace && same && shape.outStride === undefined && shape.outOffset === undefined) {
    return { array: out, stride, offset };
  }
  const outStride = shape.outStride ?? outSize;
  const outOffset = shape.outOffset ?? 0;
  for (const [key, v, least] of [["outStride", outStride, outSize], ["outOffset", outOffset, 0]]) {
    if (!Number.isInteger(v) || v < least) {
      number(where, `layout.${key}`, v);
      throw new RangeError(`${where}: layout.${key} ${v} is not an integer of at least ${least}`);
    }
  }
  const needed = count === 0 ? 0 : outOffset + (count - 1) * outStride + outSize;
  const packed = shape.outStride === undefined && shape.outOffset === undefined;
  if (packed ? out.length !== count * outSize : out.length < needed) {
    throw new RangeError(`${where}: out has ${out.length} numbers, not ` +
      `${packed ? count * outSize : `at least ${needed}`}`);
  }
  if (overlap(out, points)) {
    throw new RangeError(inPlace
      ? `${where}: out overlaps points without being the very same array in the same layout`
      : `${where}: out overlaps an input`);
  }
  return { array: out, stride: outStride, offset: outOffset };
}

// Points [first, first + k) of a strided cloud into the chunk at byte
// address `at`, as four doubles each (w = 1 for three coordinates).
function gather(points, shape, first, k, at) {
  const { size, stride } = shape;
  let j = shape.offset + first * stride;
  let i = at >>> 3;
  const end = i + 4 * k;
  if (size === 4) {
    for (; i < end; i += 4, j += stride) {
      f64[i] = points[j];
      f64[i + 1] = points[j + 1];
      f64[i + 2] = points[j + 2];
      f64[i + 3] = points[j + 3];
    }
  } else {
    for (; i < end; i += 4, j += stride) {
      f64[i] = points[j];
      f64[i + 1] = points[j + 1];
      f64[i + 2] = points[j + 2];
      f64[i + 3] = 1;
    }
  }
}

// k results of `size` doubles each, `from` doubles apart, from byte address
// `at` into points [first, first + k) of the output.
function scatter(at, from, size, k, out, first) {
  const { array, stride } = out;
  let j = out.offset + first * stride;
  let i = at >>> 3;
  const end = i + from * k;
  if (size === 4) {
    for (; i < end; i += from, j += stride) {
      array[j] = f64[i];
      array[j + 1] = f64[i + 1];
      array[j + 2] = f64[i + 2];
      array[j + 3] = f64[i + 3];
    }
  } else {
    for (; i < end; i += from, j += stride) {
      array[j] = f64[i];
      array[j + 1] = f64[i + 1];
      array[j + 2] = f64[i + 2];
    }
  }
}

// Whether a batch call takes the plain path: Float64Array clouds of whole
// points, no layout.
function plainCloud(points, out, layout) {
  return layout === undefined && points instanceof Float64Array &&
    (out === undefined || out instanceof Float64Array);
}

// apply over a strided cloud: the image's x, y, z (and w for size 4).
function applyStrided(where, matrix, points, out, layout) {
  const shape = stridedCloud(where, "points", points, layout, [3, 4]);
  const result = stridedOutput(where, points, out, shape, shape.size, true);
  put(matrix, MA);
  const c = CHUNKS[0];
  for (let i = 0; i < shape.count; i += CHUNK) {
    const k = Math.min(CHUNK, shape.count - i);
    gather(points, shape, i, k, c);
    q.quarnBatchApply(MA, c, c, k);
    scatter(c, 4, shape.size, k, result, i);
  }
  return result.array;
}

function normalizeStrided(where, points, out, layout) {
  const shape = stridedCloud(where, "points", points, layout, [4]);
  const result = stridedOutput(where, points, out, shape, 4, true);
  const c = CHUNKS[0];
  for (let i = 0; i < shape.count; i += CHUNK) {
    const k = Math.min(CHUNK, shape.count - i);
    gather(points, shape, i, k, c);
    q.quarnBatchNormalize(c, c, k);
    scatter(c, 4, 4, k, result, i);
  }
  return result.array;
}

function cartesian3Strided(where, points, out, layout) {
  const shape = stridedCloud(where, "points", points, layout, [4]);
  const result = stridedOutput(where, points, out, shape, 3, false);
  const [c, r] = CHUNKS;
  for (let i = 0; i < shape.count; i += CHUNK) {
    const k = Math.min(CHUNK, shape.count - i);
    gather(points, shape, i, k, c);
    q.quarnBatchCartesian3(c, r, k);
    scatter(r, 3, 3, k, result, i);
  }
  return result.array;
}

export function apply(m, points, out, layout) {
  const where = "apply";
  const matrix = readMatrix(where, "m", m);
  if (!plainCloud(points, out, layout)) {
    return applyStrided(where, matrix, points, out, layout);
  }
  const n = cloud(where, "points", points);
  const result = output(where, out, points.length, [points], true);
  const w = workspaceOf([points, result]);
  if (w !== null) {
    put(matrix, MA, w.f64);
    w.q.quarnBatchApply(MA, points.byteOffset, result.byteOffset, n);
    return result;
  }
  put(matrix, MA);
  const c = CHUNKS[0];
  for (let i = 0; i < n; i += CHUNK) {
    const k = Math.min(CHUNK, n - i);
    f64.set(points.subarray(4 * i, 4 * (i + k)), c >>> 3);
    q.quarnBatchApply(MA, c, c, k);
    result.set(f64.subarray(c >>> 3, (c >>> 3) + 4 * k), 4 * i);
  }
  return result;
}

export function normalize(points, out, layout) {
  const where = "normalize";
  if (!plainCloud(points, out, layout)) {
    return normalizeStrided(where, points, out, layout);
  }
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

export function cartesian3(points, out, layout) {
  const where = "cartesian3";
  if (!plainCloud(points, out, layout)) {
    return cartesian3Strided(where, points, out, layout);
  }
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
  const e = elementary;
  const where = "fsDistance";
  const n = cloud(where, "a", a);
  if (cloud(where, "b", b) !== n) {
    throw new RangeError(`${where}: a has ${n} points and b ${b.length / 4}`);
  }
  const result = output(where, out, n, [a, b], false);
  // Chunk by chunk through quarn-elementary.wasm's memory, workspace arrays
  // too: a workspace is memory of the core module, which has no acos.
  const [ca, cb, r] = e.CHUNKS;
  for (let i = 0; i < n; i += e.CHUNK) {
    const k = Math.min(e.CHUNK, n - i);
    e.f64.set(a.subarray(4 * i, 4 * (i + k)), ca >>> 3);
    e.f64.set(b.subarray(4 * i, 4 * (i + k)), cb >>> 3);
    e.q.quarnBatchFsDistance(ca, cb, r, k);
    result.set(e.f64.subarray(r >>> 3, (r >>> 3) + k), i);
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
  const pa = readPoint("fsDistance", "a", a);
  const pb = readPoint("fsDistance", "b", b);
  const e = elementary;
  put(pa, e.PA, e.f64);
  put(pb, e.PB, e.f64);
  return e.q.quarnFsDistance(e.PA, e.PB);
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
  const singles = [];
  for (let k = 0; k < args.length; ++k) {
    if (args[k] instanceof Float64Array) {
      const rows = cloud(where, names[k], args[k]);
      if (n >= 0 && rows !== n) {
        throw new RangeError(`${where}: ${first} has ${n} points and ${names[k]} ${rows}`);
      }
      n = rows;
      first = first || names[k];
    } else {
      singles[k] = readPoint(where, names[k], args[k]);
    }
  }
  singles.forEach((values, k) => put(values, POINT_SLOTS[k]));
  let result;
  if (out === undefined) {
    result = new OutArray(n);
  } else if (!(out instanceof OutArray)) {
    throw new TypeError(`${where}: out must be an ${OutArray.name}, not ${typeName(out)}`);
  } else if (notDetached(where, "out", out).length !== n) {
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
  const [ax, ay, az, w] = readPoint(where, "a", a);
  const [bx, by, bz, bw] = readPoint(where, "b", b);
  const [cx, cy, cz, cw] = readPoint(where, "c", c);
  const [dx, dy, dz, dw] = readPoint(where, "d", d);
  if (w > 0 && w < Infinity && bw === w && cw === w && dw === w) {
    const v = affineFilter(ax, ay, az, bx, by, bz, cx, cy, cz, dx, dy, dz);
    if (v !== 0) {
      return v;
    }
  }
  putCoordinates(PA, ax, ay, az, w);
  putCoordinates(PB, bx, by, bz, bw);
  putCoordinates(PC, cx, cy, cz, cw);
  putCoordinates(PD, dx, dy, dz, dw);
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
  const values = points.map((p, i) => readPoint(where, names[i], p));
  values.forEach((v, i) => put(v, slots[i]));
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
  const pp = readPoint(where, "plane", plane);
  const pq = readPoint(where, "point", point);
  put(pp, PA);
  put(pq, PB);
  return q.quarnSide(PA, PB);
}

export function samePoint(a, b, out) {
  const where = "samePoint";
  if (isBatch([a, b])) {
    return batchPredicate(where, ["a", "b"], [a, b], out, Uint8Array, q.quarnBatchSamePoint);
  }
  noOut(where, out);
  const pa = readPoint(where, "a", a);
  const pb = readPoint(where, "b", b);
  put(pa, PA);
  put(pb, PB);
  return q.quarnSamePoint(PA, PB) !== 0;
}

export function detSign(m, out) {
  const where = "detSign";
  if (!(m instanceof Float64Array)) {
    noOut(where, out);
    put(readMatrix(where, "m", m), MA);
    return q.quarnDetSign(MA);
  }
  if (notDetached(where, "m", m).length % 16 !== 0) {
    throw new RangeError(
      `${where}: m has ${m.length} numbers, not a multiple of 16 (one matrix is 16)`);
  }
  const n = m.length / 16;
  let result;
  if (out === undefined) {
    result = new Int8Array(n);
  } else if (!(out instanceof Int8Array)) {
    throw new TypeError(`${where}: out must be an Int8Array, not ${typeName(out)}`);
  } else if (notDetached(where, "out", out).length !== n) {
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

// The digests are a module of their own, quarn-digest.wasm (most of the
// package's bytes), compiled on the first call and kept: a page that never
// calls digest() never fetches it. Each call computes in a new instance, as
// the native program does in a new process.
let digestModule = null;

export async function digest() {
  digestModule ??= compileModule(new URL("./quarn-digest.wasm", import.meta.url),
                                 () => import("./quarn-digest-wasm.js"));
  let compiledDigest;
  try {
    compiledDigest = await digestModule;
  } catch (error) {
    digestModule = null; // tried again on the next call
    throw error;
  }
  const { q: d } = await instantiate(compiledDigest);
  const { OUT: at } = scratchOf(d);
  d.quarnDigest(at);
  return String.fromCharCode(...new Uint8Array(d.memory.buffer, at, 16));
}
