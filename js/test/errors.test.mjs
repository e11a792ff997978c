// Bad input: a TypeError for a wrong type, a RangeError for a wrong length,
// index or overlap, thrown before any work (an out array stays untouched).
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  HomVec4, PGL4, PlanetScale, apply, cartesian3, detSign, f32x4, fsDistance, normalize, orient,
  pglRotateZ, simdDot4, wFromDistance,
} from "quarn";

const m = PGL4.identity();
const pt = new HomVec4(1, 2, 3, 4);
const cloud = new Float64Array(8).fill(1);

test("wrong types throw a TypeError", () => {
  const cases = [
    () => new HomVec4(1, 2, 3),
    () => new HomVec4(1, 2, "3", 4),
    () => HomVec4.fromCartesian(3),
    () => pt.dot([1, 2, 3, 4]),
    () => pt.dot(null),
    () => pt.isSamePoint(pt, "1e-8"),
    () => m.apply({ x: 1, y: 2, z: 3, w: 4n }),
    () => PGL4.mul(m, [1, 0, 0, 0]),
    () => PGL4.init("0123456789abcdef"),
    () => m.inverse(1e-10, "15"),
    () => pglRotateZ(undefined),
    () => wFromDistance(1n, 2),
    () => new PlanetScale({ ...PlanetScale.etheria(), two_r: "2" }),
    () => simdDot4(new Float64Array(4), f32x4(1, 2, 3, 4)),
    () => apply(m, [1, 2, 3, 4]),
    () => apply(m, new Int32Array(4)),
    () => apply(m, new Float32Array(4), new Int32Array(4)),
    () => apply(m, new Float32Array(4), undefined, 4),
    () => apply({}, cloud),
    () => normalize(cloud, [0, 0, 0, 0, 0, 0, 0, 0]),
    () => fsDistance(cloud, [1, 1, 1, 1, 1, 1, 1, 1]),
    () => fsDistance(pt, pt, new Float64Array(1)),
  ];
  for (const call of cases) {
    assert.throws(call, TypeError, call.toString());
  }
});

test("wrong lengths, indices and counts throw a RangeError", () => {
  const cases = [
    () => HomVec4.fromCartesian([1, 2]),
    () => PGL4.init(new Array(15).fill(0)),
    () => new PGL4(new Float64Array(17)),
    () => PGL4.fromRowMajor([[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]]),
    () => m.get(4, 0),
    () => m.get(0, -1),
    () => m.get(0.5, 0),
    () => m.set(0, 4, 1),
    () => m.inverse(0, -1),
    () => m.inverse(0, 1.5),
    () => m.inverse(0, 2 ** 32),
    () => m.inverseReport(0, NaN),
    () => simdDot4(new Float32Array(3), f32x4(1, 2, 3, 4)),
    () => apply(m, new Float64Array(5)),
    () => cartesian3(new Float64Array(7)),
    () => fsDistance(new Float64Array(8), new Float64Array(4)),
  ];
  for (const call of cases) {
    assert.throws(call, RangeError, call.toString());
  }
});

test("an unsuitable out is refused before anything is written", () => {
  const buffer = new Float64Array(16).fill(5);
  const points = buffer.subarray(0, 8);
  const cases = [
    // Wrong lengths.
    [() => apply(m, points, new Float64Array(4)), /out has 4 numbers, not 8/],
    [() => cartesian3(points, new Float64Array(8)), /out has 8 numbers, not 6/],
    [() => fsDistance(points, points, new Float64Array(1)), /out has 1 numbers, not 2/],
    // Overlaps: in place only for apply and normalize, and only exactly.
    [() => apply(m, points, buffer.subarray(4, 12)), /overlaps/],
    [() => normalize(points, new Float64Array(buffer.buffer, 8, 8)), /overlaps/],
    [() => cartesian3(points, buffer.subarray(2, 8)), /overlaps/],
    [() => fsDistance(points, buffer.subarray(8), buffer.subarray(7, 9)), /overlaps/],
    [() => fsDistance(buffer.subarray(8), points, points.subarray(0, 2)), /overlaps/],
  ];
  for (const [call, message] of cases) {
    assert.throws(call, { name: "RangeError", message }, call.toString());
    assert.deepEqual(Array.from(buffer), new Array(16).fill(5), call.toString());
  }
  // Directly after an input is fine.
  assert.doesNotThrow(() => cartesian3(buffer.subarray(0, 4), buffer.subarray(4, 7)));
});

test("a typed array over a detached ArrayBuffer throws a TypeError, an empty one does not", () => {
  const detached = (Type, length) => {
    const array = new Type(length);
    structuredClone(array.buffer, { transfer: [array.buffer] });
    assert.equal(array.length, 0);
    return array;
  };
  const cases = [
    () => apply(m, detached(Float64Array, 8)),
    () => apply(m, cloud, detached(Float64Array, 8)),
    () => normalize(detached(Float64Array, 4)),
    () => cartesian3(detached(Float64Array, 4)),
    () => fsDistance(detached(Float64Array, 4), detached(Float64Array, 4)),
    () => orient(detached(Float64Array, 4), pt, pt, pt),
    () => orient(cloud, pt, pt, pt, detached(Int8Array, 2)),
    () => detSign(detached(Float64Array, 16)),
    () => new PGL4(detached(Float64Array, 16)),
    () => PGL4.mul(m, { data: detached(Float64Array, 16) }),
    () => PGL4.fromArray(detached(Float64Array, 16)),
    () => HomVec4.fromArray(detached(Float64Array, 4)),
    () => simdDot4(detached(Float32Array, 4), f32x4(1, 2, 3, 4)),
  ];
  for (const call of cases) {
    assert.throws(call, { name: "TypeError", message: /detached/ }, call.toString());
  }
  assert.equal(apply(m, new Float64Array(0)).length, 0);
  assert.equal(apply(m, new Float64Array(new ArrayBuffer(64), 64)).length, 0);
});
