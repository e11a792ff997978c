// PGL4, its builders and the operators through the package: the values of
// the C++ library's own tests, bit for bit.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  HomVec4, PGL4, computeProjector, computeResonance, deformedTensorProduct, pglFromHomogeneous,
  pglRotateZ, pglScale, pglTranslate, wFromDistance,
} from "quarn";

import { assertMatrix, assertPoint, assertSameBits, bits } from "./support.mjs";

const rows1to16 = [[1, 2, 3, 4], [5, 6, 7, 8], [9, 10, 11, 12], [13, 14, 15, 16]];
const rows = (m) => [0, 1, 2, 3].map((r) => [0, 1, 2, 3].map((c) => m.get(r, c)));

test("storage is column-major; get and set address (row, col)", () => {
  const m = PGL4.fromRowMajor(rows1to16);
  assertMatrix(m, PGL4.init([1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16]));
  assert.deepEqual(rows(m), rows1to16);

  assertMatrix(pglTranslate(7, 8, 9), PGL4.fromRowMajor([[1, 0, 0, 7], [0, 1, 0, 8], [0, 0, 1, 9],
    [0, 0, 0, 1]]));
  assertMatrix(pglScale(2, 3, 4), PGL4.fromRowMajor([[2, 0, 0, 0], [0, 3, 0, 0], [0, 0, 4, 0],
    [0, 0, 0, 1]]));
  assertMatrix(PGL4.identity(), PGL4.init([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]));
  assertMatrix(new PGL4(), PGL4.init(new Array(16).fill(0)));

  const s = PGL4.identity();
  s.set(1, 2, -3.5);
  assert.equal(s.data[9], -3.5);
  assert.equal(s.get(1, 2), -3.5);
  // Constructors copy: the matrix does not share the caller's array.
  const values = new Float64Array(16);
  const copy = PGL4.init(values);
  values[0] = 7;
  assert.equal(copy.data[0], 0);
});

test("apply acts on column vectors, the right operand of mul first", () => {
  const cases = [
    [PGL4.identity(), [3, 4, 5, 1], [3, 4, 5, 1]],
    [pglTranslate(10, 20, 30), [1, 2, 3, 2], [21, 42, 63, 2]],
    [pglTranslate(10, 20, 30), [1, 2, 3, 0], [1, 2, 3, 0]],
    [PGL4.mul(pglTranslate(1, 2, 3), pglScale(2, 2, 2)), [1, 1, 1, 1], [3, 4, 5, 1]],
    [PGL4.mul(pglScale(2, 2, 2), pglTranslate(1, 2, 3)), [1, 1, 1, 1], [4, 6, 8, 1]],
    [PGL4.fromRowMajor(rows1to16), [1, 10, 100, 1000], [4321, 8765, 13209, 17653]],
    // Every row sum starts at +0: a row of -0 products gives +0.
    [pglScale(-0, 1, 1), [1, 0, 0, 0], [0, 0, 0, 0]],
  ];
  for (const [m, v, expected] of cases) {
    assertPoint(m.apply(new HomVec4(...v)), new HomVec4(...expected), `apply to (${v})`);
  }
});

test("mul is the row-by-column product", () => {
  const a = PGL4.fromRowMajor(rows1to16);
  const b = PGL4.fromRowMajor([[2, 0, 1, 0], [0, 1, 0, 3], [1, 0, 0, 1], [0, 2, 1, 0]]);
  assertMatrix(PGL4.mul(a, b), PGL4.fromRowMajor([[5, 10, 5, 9], [17, 22, 13, 25], [29, 34, 21, 41],
    [41, 46, 29, 57]]));
  assertMatrix(PGL4.mul(a, PGL4.identity()), a);
  assertMatrix(PGL4.mul({ data: PGL4.identity().data }, a), a);
});

test("transpose moves every bit pattern, NaN payloads included", () => {
  // Elements written as bit patterns: a NaN with a payload, -0, a subnormal.
  const data = Float64Array.of(0.1, -2.5, 3e300, 0, 5, 6, -0, 8, 9, 1e-310, 11, 12, 13, 14, -15,
    Infinity);
  new DataView(data.buffer).setBigUint64(3 * 8, 0x7ff8000000000123n, true);
  const a = PGL4.init(data);
  const t = a.transpose();
  assert.equal(bits(t.get(0, 3)), "7ff8000000000123");
  for (let r = 0; r < 4; ++r) {
    assertSameBits([0, 1, 2, 3].map((c) => t.get(r, c)), [0, 1, 2, 3].map((c) => a.get(c, r)),
      `row ${r}`, { nanBits: true });
  }
  assertSameBits(t.transpose().data, a.data, "twice", { nanBits: true });
});

test("det expands along row 0", () => {
  const cases = [
    [PGL4.identity(), 1],
    [pglScale(2, 3, 4), 24],
    [PGL4.fromRowMajor(rows1to16), 0],
    [PGL4.fromRowMajor([[0, 1, 0, 0], [1, 0, 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]), -1],
    [PGL4.fromRowMajor([[2, -1, 3, 1], [4, 0, -2, 5], [1, 3, 1, -1], [0, 2, -3, 4]]), 189],
    [PGL4.fromRowMajor([[4, 0, -2, 5], [2, -1, 3, 1], [1, 3, 1, -1], [0, 2, -3, 4]]), -189],
  ];
  for (const [m, det] of cases) {
    assert.equal(m.det(), det, `det of ${rows(m)}`);
  }
  assert.ok(Number.isNaN(pglScale(NaN, 1, 1).det()));
});

test("normalizeDet scales by |det|^(-1/4) and falls back below 1e-15", () => {
  // 24^(-1/4), correctly rounded.
  const k = 0.45180100180492244;
  for (const m of [pglScale(2, 3, 4), pglScale(-2, 3, 4)]) {
    assertMatrix(m.normalizeDet(), PGL4.init(Array.from(m.data, (v) => v * k)));
  }
  assertMatrix(pglScale(1e-6, 1e-6, 1e-6).normalizeDet(), pglScale(1e-6, 1e-6, 1e-6));
  assertMatrix(pglScale(1, 1, 0).normalizeDet(), pglScale(1, 1, 0));
  assert.ok(pglScale(NaN, 1, 1).normalizeDet().data.every(Number.isNaN));
});

test("pglRotateZ turns x towards y with the correctly rounded cosine and sine", () => {
  const c = 0.955336489125606; // cos(0.3)
  const s = 0.29552020666133955; // sin(0.3)
  assertMatrix(pglRotateZ(0.3), PGL4.fromRowMajor([[c, -s, 0, 0], [s, c, 0, 0], [0, 0, 1, 0],
    [0, 0, 0, 1]]));
  const image = pglRotateZ(Math.PI / 2).apply(new HomVec4(1, 0, 0, 1));
  assertPoint(image, new HomVec4(6.123233995736766e-17, 1, 0, 1));
  assert.ok(Object.is(pglRotateZ(0).get(0, 1), -0));
  // The cosine is the one wFromDistance uses: cos(s / (2 * 0.5)).
  for (const angle of [0.3, -2.5, 1e-8, 1e6, 123.456]) {
    assertSameBits([pglRotateZ(angle).data[0]], [wFromDistance(angle, 0.5)], `angle ${angle}`);
  }
});

test("inverse runs Newton-Schulz on M + delta I; inverseReport says how it ended", () => {
  const m = pglScale(2, 3, 4);
  const inverse = m.inverse(1e-10, 15);
  const report = m.inverseReport(1e-10, 15);
  assertMatrix(report.inverse, inverse);
  assert.equal(report.iterations, 10);
  assert.equal(report.converged, true);
  assert.ok(report.residual < 1e-12);
  const product = PGL4.mul(m, inverse);
  PGL4.identity().data.forEach((v, i) => assert.ok(Math.abs(product.data[i] - v) < 1e-6));

  // Zero iterations return X0 = M^T / |M|_F^2; here |M|_F^2 = 4 + 9 + 16 + 1.
  assertMatrix(m.inverse(0, 0),
    PGL4.init([2 / 30, 0, 0, 0, 0, 3 / 30, 0, 0, 0, 0, 4 / 30, 0, 0, 0, 0, 1 / 30]));
  const none = m.inverseReport(0, 0);
  assert.equal(none.iterations, 0);
  assert.equal(none.converged, false);

  // The largest count of iterations is accepted.
  assertMatrix(m.inverse(1e-10, 2 ** 32 - 1), inverse);

  // The zero matrix gives 0/0: NaN everywhere, never converged.
  const zero = new PGL4().inverseReport(0, 5);
  assert.ok(zero.inverse.data.every(Number.isNaN));
  assert.equal(zero.converged, false);
});

test("adjugate and closedFormInverse", () => {
  const m = PGL4.fromRowMajor([[2, -1, 3, 1], [4, 0, -2, 5], [1, 3, 1, -1], [0, 2, -3, 4]]);
  const adj = m.adjugate();
  assertMatrix(PGL4.mul(m, adj),
    PGL4.init([189, 0, 0, 0, 0, 189, 0, 0, 0, 0, 189, 0, 0, 0, 0, 189]));
  // A zero cofactor is +0, never -0.
  assert.ok(PGL4.identity().adjugate().data.every((v) => !Object.is(v, -0)));

  assertMatrix(pglScale(2, 4, 8).closedFormInverse(), pglScale(0.5, 0.25, 0.125));
  assertMatrix(m.closedFormInverse(), PGL4.init(Array.from(adj.data, (v) => v / 189)));
  assertMatrix(pglScale(1e-6, 1e-6, 1e-6).closedFormInverse(), pglScale(1e-6, 1e-6, 1e-6));
});

test("pglFromHomogeneous refuses what does not compile in C++", () => {
  assertMatrix(pglFromHomogeneous([[2, 0, 0, 0], [0, 3, 0, 0], [0, 0, 4, 0], [0, 0, 0, 5]]),
    PGL4.init([2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5]));
  assert.throws(() => pglFromHomogeneous(rows1to16), { name: "RangeError", message: /singular/ });
  assert.throws(() => pglFromHomogeneous([[Infinity, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0],
    [0, 0, 0, 1]]), { name: "RangeError", message: /not finite/ });
  // Finite elements whose determinant overflows.
  assert.throws(() => pglFromHomogeneous([[1e200, 0, 0, 0], [0, 1e200, 0, 0], [0, 0, 1, 0],
    [0, 0, 0, 1]]), RangeError);
});

test("the operators", () => {
  const a = PGL4.fromRowMajor([[2, -1, 3, 1], [4, 0, -2, 5], [1, 3, 1, -1], [0, 2, -3, 4]]);
  const j = computeResonance(a);
  assertMatrix(j, PGL4.init(Array.from(a.data, (v, i) => v - a.transpose().data[i])));
  assert.ok([0, 5, 10, 15].every((i) => Object.is(j.data[i], 0)));

  // For J = 0 and delta > 0 the projector is exactly I.
  assertMatrix(computeProjector(new PGL4(), 1e-8), PGL4.identity());
  // delta reaches the inverse: another regularisation, another projector.
  assert.notDeepEqual(Array.from(computeProjector(j, 1e-8).data),
    Array.from(computeProjector(j, 0.5).data));

  const b = PGL4.fromRowMajor([[0.5, 0, 1, 0], [0, 1.25, 0, 3], [1, 0, 0, 1], [0, 2, 1, -7]]);
  assertMatrix(deformedTensorProduct(a, b, 0), PGL4.mul(a, b));
  const product = PGL4.mul(a, b);
  assertMatrix(deformedTensorProduct(a, b, -1e-3),
    PGL4.init(Array.from(product.data, (v, i) => v + (-1e-3 * a.data[i]) * b.data[i])));
});
