// Arguments whose getters (and outs whose setters) call quarn themselves:
// every operation that takes an object must give the result it gives for
// the plain values, whatever those calls leave in the module's memory.
import { test } from "node:test";

import * as quarn from "quarn";
import { HomVec4, PGL4, PlanetScale } from "quarn";

import { assertSameBits } from "./support.mjs";

// Calls that write into every part of the module's scratch memory and its
// chunk buffers, with other values than the tests use.
function clobber() {
  const junk = PGL4.fromRowMajor([[3, 1, 4, 1], [5, 9, 2, 6], [5, 3, 5, 8], [9, 7, 9, 3]]);
  const p = new HomVec4(7, -8, 9, 10);
  junk.normalizeDet();
  junk.inverseReport(0.5, 3);
  quarn.deformedTensorProduct(junk, junk, 0.25);
  quarn.decomposeAffine(junk);
  quarn.pglRotateAxis(1, 2, 3, 0.7);
  quarn.quaternionSlerp({ w: 0.5, x: 0.5, y: 0.5, z: 0.5 }, { w: 0, x: 1, y: 0, z: 0 }, 0.3);
  p.normalize();
  quarn.fsDistance(p, junk.apply(p));
  quarn.insphere(p, junk.apply(p), p.normalize(), new HomVec4(1, 2, 3, 4), new HomVec4(0, 0, 0, 1));
  quarn.simdNormalize3(quarn.f32x4(1, 2, 3, 4));
  const cloud = Float64Array.of(1, 2, 3, 4, -5, 6, -7, 8);
  quarn.apply(junk, cloud);
  quarn.fsDistance(cloud, cloud);
  quarn.orient(cloud, p, p, cloud);
}

// Stand-ins whose every read calls clobber() first.
const lazy = {
  matrix: (m) => ({ get data() { clobber(); return m.data; } }),
  point: (p) => ({
    get x() { clobber(); return p.x; },
    get y() { clobber(); return p.y; },
    get z() { clobber(); return p.z; },
    get w() { clobber(); return p.w; },
  }),
  quaternion: (r) => ({
    get w() { clobber(); return r.w; },
    get x() { clobber(); return r.x; },
    get y() { clobber(); return r.y; },
    get z() { clobber(); return r.z; },
  }),
  planet: (planet) => Object.create(PlanetScale.prototype, Object.fromEntries(
    Object.keys(planet).map((k) => [k, { get() { clobber(); return planet[k]; } }]))),
  // An array-like whose elements and length are getters.
  array: (values) => {
    const out = { get length() { clobber(); return values.length; } };
    values.forEach((v, i) => Object.defineProperty(out, i, { get() { clobber(); return v; } }));
    return out;
  },
  layout: (layout) => Object.defineProperties({}, Object.fromEntries(
    Object.entries(layout).map(([k, v]) => [k, { get() { clobber(); return v; } }]))),
  // Outs: a matrix whose data getter, a point whose setters call quarn.
  matrixOut: () => {
    const data = new Float64Array(16);
    return { get data() { clobber(); return data; } };
  },
  pointOut: () => {
    const values = {};
    const out = {};
    for (const k of ["x", "y", "z", "w"]) {
      Object.defineProperty(out, k, {
        get() { return values[k]; },
        set(v) { clobber(); values[k] = v; },
      });
    }
    return out;
  },
};
const plain = {
  matrix: (m) => m,
  point: (p) => p,
  quaternion: (r) => r,
  planet: (planet) => planet,
  array: (values) => values,
  layout: (layout) => layout,
  matrixOut: () => new PGL4(),
  pointOut: () => new HomVec4(0, 0, 0, 0),
};

const M = PGL4.mul(quarn.pglTranslate(1, 2, 3), quarn.pglRotateAxis(0.3, -0.4, 0.5, 1.1));
const N = PGL4.mul(quarn.pglScale(2, -3, 0.5), quarn.pglRotateX(0.4));
const P = new HomVec4(0.25, -1.5, 3, 1);
const Q = new HomVec4(-2, 0.75, 1, 0.5);
const R = new HomVec4(1, 1, -1, 1);
const S = new HomVec4(0.5, -0.5, 2, 1);
const T = new HomVec4(3, 0.125, -1, 1);
const rotation = quarn.quaternionFromRotation(quarn.pglRotateAxis(1, 2, 3, 0.9));
const cloud = Float64Array.of(1, 2, 3, 1, -4, 5, 0.5, 2, 7, -1, 2, 0);
const planet = PlanetScale.etheria();

// What a result is, as a list of numbers.
function flatten(r) {
  if (typeof r === "number" || typeof r === "boolean") {
    return [Number(r)];
  }
  if (ArrayBuffer.isView(r) || Array.isArray(r)) {
    return Array.from(r, Number);
  }
  if (r.data !== undefined) {
    return Array.from(r.data);
  }
  if ("inverse" in r) {
    return [...flatten(r.inverse), r.iterations, r.residual, Number(r.converged)];
  }
  if ("rotation" in r) {
    return [r.tx, r.ty, r.tz, ...flatten(r.rotation), r.sx, r.sy, r.sz, r.status];
  }
  if ("first" in r) {
    return [r.first, r.second, r.third];
  }
  if ("w" in r && "x" in r && !("data" in r)) {
    return [r.x, r.y, r.z, r.w];
  }
  throw new Error(`no flattening for ${JSON.stringify(r)}`);
}

// Each operation that takes an object, with `a` making its object
// arguments plain or lazy.
const operations = {
  "PGL4.mul": (a) => PGL4.mul(a.matrix(M), a.matrix(N)),
  "PGL4.mul into out": (a) => PGL4.mul(a.matrix(M), a.matrix(N), a.matrixOut()),
  "PGL4.apply": (a) => PGL4.prototype.apply.call(a.matrix(M), a.point(P)),
  "PGL4.apply into out": (a) => PGL4.prototype.apply.call(a.matrix(M), a.point(P), a.pointOut()),
  "PGL4.transpose": (a) => PGL4.prototype.transpose.call(a.matrix(M), a.matrixOut()),
  "PGL4.det": (a) => PGL4.prototype.det.call(a.matrix(M)),
  "PGL4.normalizeDet": (a) => PGL4.prototype.normalizeDet.call(a.matrix(N), a.matrixOut()),
  "PGL4.inverse": (a) => PGL4.prototype.inverse.call(a.matrix(N), 1e-12, 40, a.matrixOut()),
  "PGL4.inverseReport": (a) => PGL4.prototype.inverseReport.call(a.matrix(N), 1e-12, 40),
  "PGL4.adjugate": (a) => PGL4.prototype.adjugate.call(a.matrix(M), a.matrixOut()),
  "PGL4.closedFormInverse": (a) =>
    PGL4.prototype.closedFormInverse.call(a.matrix(N), a.matrixOut()),
  "PGL4.copy": (a) => new PGL4().copy(a.matrix(M)),
  "PGL4.equals": (a) => M.equals(a.matrix(M)),
  "new PGL4": (a) => new PGL4(a.matrix(M).data),
  "pglRotateZ into out": (a) => quarn.pglRotateZ(0.3, a.matrixOut()),
  "pglTranslate into out": (a) => quarn.pglTranslate(1, 2, 3, a.matrixOut()),
  "HomVec4.dot": (a) => HomVec4.prototype.dot.call(a.point(P), a.point(Q)),
  "HomVec4.norm": (a) => HomVec4.prototype.norm.call(a.point(Q)),
  "HomVec4.normalize": (a) => HomVec4.prototype.normalize.call(a.point(Q), a.pointOut()),
  "HomVec4.cartesian3": (a) => HomVec4.prototype.cartesian3.call(a.point(Q)),
  "HomVec4.isSamePoint": (a) => HomVec4.prototype.isSamePoint.call(a.point(P), a.point(P), 1e-9),
  "HomVec4.isAntipodalTo": (a) =>
    HomVec4.prototype.isAntipodalTo.call(a.point(P), a.point(P), 1e-9),
  "HomVec4.pickBestCard": (a) => HomVec4.prototype.pickBestCard.call(a.point(Q)),
  "HomVec4.copy": (a) => new HomVec4(0, 0, 0, 0).copy(a.point(Q)),
  "HomVec4.equals": (a) => Q.equals(a.point(Q)),
  "quaternionFromRotation": (a) => quarn.quaternionFromRotation(a.matrix(M)),
  "quaternionSlerp": (a) => quarn.quaternionSlerp(a.quaternion(rotation),
    a.quaternion({ w: 1, x: 0, y: 0, z: 0 }), 0.25),
  "eulerZYXIntrinsic": (a) => quarn.eulerZYXIntrinsic(a.matrix(M)),
  "eulerZYXExtrinsic": (a) => quarn.eulerZYXExtrinsic(a.matrix(M)),
  "pglCompose": (a) => quarn.pglCompose(1, 2, 3, a.quaternion(rotation), 2, 3, 4),
  "decomposeAffine": (a) => quarn.decomposeAffine(a.matrix(M)),
  "computeResonance": (a) => quarn.computeResonance(a.matrix(M)),
  "computeProjector": (a) => quarn.computeProjector(a.matrix(M), 1e-8),
  "deformedTensorProduct": (a) => quarn.deformedTensorProduct(a.matrix(M), a.matrix(N), 1e-3),
  "PlanetScale.wFromDistance": (a) => PlanetScale.prototype.wFromDistance.call(a.planet(planet),
    1e6),
  "PlanetScale.distanceFromW": (a) => PlanetScale.prototype.distanceFromW.call(a.planet(planet),
    0.5),
  "PlanetScale.trajectoryClass": (a) =>
    PlanetScale.prototype.trajectoryClass.call(a.planet(planet), 2e7),
  "orderChaosAngle": (a) => quarn.orderChaosAngle(a.point(Q)),
  "fsDistance": (a) => quarn.fsDistance(a.point(P), a.point(Q)),
  "orient": (a) => quarn.orient(a.point(P), a.point(R), a.point(S), a.point(T)),
  "orient, projective": (a) => quarn.orient(a.point(P), a.point(Q), a.point(S), a.point(T)),
  "orient, batch": (a) => quarn.orient(cloud, a.point(R), a.point(S), a.point(T)),
  "insphere": (a) => quarn.insphere(a.point(P), a.point(Q), a.point(R), a.point(S), a.point(T)),
  "insphere, batch": (a) => quarn.insphere(cloud, a.point(Q), a.point(R), a.point(S), a.point(T)),
  "orientPerturbed": (a) => quarn.orientPerturbed(a.point(P), a.point(Q), a.point(R), a.point(S)),
  "inspherePerturbed": (a) =>
    quarn.inspherePerturbed(a.point(P), a.point(Q), a.point(R), a.point(S), a.point(T)),
  "side": (a) => quarn.side(a.point(P), a.point(Q)),
  "side, batch": (a) => quarn.side(a.point(P), cloud),
  "samePoint": (a) => quarn.samePoint(a.point(P), a.point(P)),
  "detSign": (a) => quarn.detSign(a.matrix(M)),
  "apply, batch": (a) => quarn.apply(a.matrix(M), cloud),
  "apply, strided": (a) => quarn.apply(a.matrix(M), Float32Array.from(cloud), undefined,
    a.layout({ size: 3, stride: 4, offset: 0 })),
  "PGL4.init": (a) => PGL4.init(a.array(Array.from(M.data))),
  "PGL4.fromRowMajor": (a) => PGL4.fromRowMajor(a.array([0, 1, 2, 3].map((r) =>
    a.array([0, 1, 2, 3].map((c) => M.get(r, c)))))),
  "pglFromHomogeneous": (a) => quarn.pglFromHomogeneous(a.array([0, 1, 2, 3].map((r) =>
    a.array([0, 1, 2, 3].map((c) => N.get(r, c)))))),
  "HomVec4.fromCartesian": (a) => HomVec4.fromCartesian(a.array([1.5, -2, 0.25])),
  "HomVec4.fromArray": (a) => HomVec4.fromArray(a.array([9, 1.5, -2, 0.25, 3]), 1),
  "new PlanetScale": (a) => new PlanetScale(a.planet(planet)).wFromDistance(1e6),
};

test("a getter or setter that calls quarn leaves every result as it is", () => {
  for (const [name, call] of Object.entries(operations)) {
    assertSameBits(flatten(call(lazy)), flatten(call(plain)), name);
  }
});

test("the issue's own case: translate times a lazily computed matrix", () => {
  const rotate = quarn.pglRotateZ(0.5);
  class Lazy {
    get data() {
      return PGL4.mul(rotate, rotate).data;
    }
  }
  class LazyModule {
    get data() {
      return rotate.inverse(0, 30).data;
    }
  }
  const expected = PGL4.mul(quarn.pglTranslate(1, 2, 3), PGL4.mul(rotate, rotate));
  assertSameBits(PGL4.mul(quarn.pglTranslate(1, 2, 3), new Lazy()).data, expected.data);
  assertSameBits(Array.from(PGL4.mul(quarn.pglTranslate(1, 2, 3), new Lazy()).data.slice(12)),
    [1, 2, 3, 1]);
  assertSameBits(quarn.deformedTensorProduct(quarn.pglTranslate(1, 2, 3), new LazyModule(), 0.5)
    .data, quarn.deformedTensorProduct(quarn.pglTranslate(1, 2, 3), rotate.inverse(0, 30), 0.5)
    .data);
});
