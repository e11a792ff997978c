// What a gl-matrix or three.js user reaches for: outs, clone, copy, equals,
// fromArray and toArray, iterable points, inverse's defaults.
import assert from "node:assert/strict";
import { test } from "node:test";

import { HomVec4, PGL4, pglRotateZ, pglScale, pglTranslate } from "quarn";

import { assertSameBits } from "./support.mjs";

const m = PGL4.mul(pglTranslate(1, 2, 3), pglRotateZ(0.5));
const p = new HomVec4(0.5, -0, 2, 1);

test("every operation with an out writes it and returns it, with the new result's bits", () => {
  const cases = [
    ["mul", (out) => PGL4.mul(m, m, out)],
    ["transpose", (out) => m.transpose(out)],
    ["adjugate", (out) => m.adjugate(out)],
    ["closedFormInverse", (out) => m.closedFormInverse(out)],
    ["normalizeDet", (out) => pglScale(2, 3, 4).normalizeDet(out)],
    ["inverse", (out) => m.inverse(0, 30, out)],
    ["identity", (out) => PGL4.identity(out)],
    ["pglTranslate", (out) => pglTranslate(4, 5, 6, out)],
    ["pglScale", (out) => pglScale(4, 5, 6, out)],
    ["pglRotateZ", (out) => pglRotateZ(0.25, out)],
  ];
  for (const [name, call] of cases) {
    const out = new PGL4(new Float64Array(16).fill(7));
    assert.equal(call(out), out, name);
    assertSameBits(out.data, call().data, name, { nanBits: true });
    const plain = { data: new Float64Array(16) };
    assert.equal(call(plain), plain, `${name} into a plain object`);
  }
  for (const [name, call] of [["apply", (out) => m.apply(p, out)],
    ["normalize", (out) => p.normalize(out)]]) {
    const out = new HomVec4(7, 7, 7, 7);
    assert.equal(call(out), out, name);
    assertSameBits(out.toArray(), call().toArray(), name);
  }
  for (const [bad, error] of [[null, TypeError], [3, TypeError], [{ data: [] }, TypeError],
    [{ data: new Float64Array(15) }, RangeError]]) {
    assert.throws(() => PGL4.mul(m, m, bad), error);
    assert.throws(() => m.transpose(bad), error);
  }
  assert.throws(() => m.apply(p, 5), TypeError);
});

test("clone and copy keep every bit; equals compares as Object.is", () => {
  const data = Float64Array.of(0.1, -0, NaN, Infinity, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  new DataView(data.buffer).setBigUint64(2 * 8, 0x7ff8000000000123n, true);
  const a = new PGL4(data);
  const b = a.clone();
  assert.notEqual(b.data, a.data);
  assertSameBits(b.data, a.data, "clone", { nanBits: true });
  const c = new PGL4();
  assert.equal(c.copy(a), c);
  assertSameBits(c.data, a.data, "copy", { nanBits: true });
  assert.ok(a.equals(b) && a.equals({ data: Array.from(data) }));
  const zero = a.clone();
  zero.data[1] = 0;
  assert.ok(!a.equals(zero), "-0 is not +0");
  const other = a.clone();
  other.data[15] = 16.000000000000004;
  assert.ok(!a.equals(other));

  const q = p.clone();
  assert.notEqual(q, p);
  assert.ok(q.equals(p) && p.equals({ x: 0.5, y: -0, z: 2, w: 1 }));
  assert.ok(!p.equals({ x: 0.5, y: 0, z: 2, w: 1 }), "-0 is not +0");
  assert.ok(new HomVec4(NaN, 1, 1, 1).equals(new HomVec4(NaN, 1, 1, 1)), "NaN equals NaN");
  assert.equal(new HomVec4(0, 0, 0, 0).copy(p).toArray().join(), p.toArray().join());
});

test("fromArray and toArray, iteration", () => {
  const buffer = Float32Array.of(9, 1, 2, 3, 4, 9);
  assert.deepEqual(HomVec4.fromArray(buffer, 1).toArray(), [1, 2, 3, 4]);
  assert.deepEqual(HomVec4.fromArray([1, 2, 3, 4]).toArray(), [1, 2, 3, 4]);
  assert.throws(() => HomVec4.fromArray(buffer, 3), RangeError);
  assert.throws(() => HomVec4.fromArray(buffer, -1), RangeError);
  assert.throws(() => HomVec4.fromArray(["1", 2, 3, 4]), TypeError);
  assert.deepEqual([...p], [0.5, -0, 2, 1]);
  assert.deepEqual(Float64Array.from(p), Float64Array.of(0.5, -0, 2, 1));
  const [x, y, z, w] = p;
  assert.deepEqual([x, y, z, w], p.toArray());

  const values = Array.from({ length: 20 }, (_, i) => i * 0.5);
  assert.ok(PGL4.fromArray(values, 4).equals({ data: values.slice(4) }));
  assert.ok(PGL4.fromArray(Float64Array.from(values), 4).equals({ data: values.slice(4) }));
  assert.deepEqual(m.toArray(), Array.from(m.data));
  assert.throws(() => PGL4.fromArray(values, 5), RangeError);
  // A copy, not a view.
  const source = Float64Array.from(values);
  const copied = PGL4.fromArray(source);
  source[0] = 99;
  assert.equal(copied.data[0], 0);
});

test("inverse and inverseReport default to delta 0 and 100 iterations", () => {
  const a = PGL4.fromRowMajor([[2, -1, 3, 1], [4, 0, -2, 5], [1, 3, 1, -1], [0, 2, -3, 4]]);
  assertSameBits(a.inverse().data, a.inverse(0, 100).data);
  const report = a.inverseReport();
  assert.ok(report.converged);
  assertSameBits(report.inverse.data, a.inverse(0, 100).data);
  assertSameBits(a.inverse(1e-10).data, a.inverse(1e-10, 100).data);
});
