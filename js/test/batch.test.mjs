// The batch operations against the scalar ones, bit for bit: every
// coordinate of every result (a NaN matching any NaN), over clouds that mix
// ordinary values with special ones and span several chunks of the module's
// buffers; in place, into views with an offset, and empty.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  HomVec4, PGL4, apply, cartesian3, fsDistance, normalize, pglRotateZ, pglTranslate,
} from "quarn";

import {
  assertCanonicalNaNs, assertSameBits, bits, makeCloud, specialValues,
} from "./support.mjs";

// More points than any chunk of the module holds, and a few more.
const N = 20011;
const cloudA = makeCloud(N, 1);
const cloudB = makeCloud(N, 2);
const transforms = [
  PGL4.mul(pglTranslate(10, -20, 30), pglRotateZ(0.7)),
  PGL4.init(Array.from({ length: 16 }, (_, i) => specialValues[(i * 5) % specialValues.length])),
];

const point = (cloud, i) =>
  new HomVec4(cloud[4 * i], cloud[4 * i + 1], cloud[4 * i + 2], cloud[4 * i + 3]);

// What the scalar operation gives for each point, flattened.
function scalarResults(count, f) {
  const out = [];
  for (let i = 0; i < count; ++i) {
    const r = f(i);
    if (typeof r === "number") {
      out.push(r);
    } else if (Array.isArray(r)) {
      out.push(...r);
    } else {
      out.push(r.x, r.y, r.z, r.w);
    }
  }
  return out;
}

test("the test clouds carry NaN payloads and signalling NaNs into the module", () => {
  const patterns = new Set(Array.from(cloudA, bits));
  const wanted = ["7ff8000000000123", "fff80000deadbeef", "7ff0000000000001", "8000000000000000"];
  for (const hex of wanted) {
    assert.ok(patterns.has(hex), hex);
  }
});

test("apply gives PGL4.apply's bits", () => {
  for (const m of transforms) {
    const applied = apply(m, cloudA);
    assertSameBits(applied, scalarResults(N, (i) => m.apply(point(cloudA, i))), "apply");
    assertCanonicalNaNs(applied, "apply");
  }
});

test("normalize gives HomVec4.normalize's bits", () => {
  const normalized = normalize(cloudA);
  assertSameBits(normalized, scalarResults(N, (i) => point(cloudA, i).normalize()));
  assertCanonicalNaNs(normalized, "normalize");
});

test("cartesian3 gives HomVec4.cartesian3's bits", () => {
  const cartesian = cartesian3(cloudA);
  assertSameBits(cartesian, scalarResults(N, (i) => point(cloudA, i).cartesian3()));
  assertCanonicalNaNs(cartesian, "cartesian3");
});

test("fsDistance gives the scalar fsDistance's bits", () => {
  assertSameBits(fsDistance(cloudA, cloudB),
    scalarResults(N, (i) => fsDistance(point(cloudA, i), point(cloudB, i))));
  // The same cloud on both sides, and every pair of special points.
  assertSameBits(fsDistance(cloudA, cloudA),
    scalarResults(N, (i) => fsDistance(point(cloudA, i), point(cloudA, i))));
});

test("in place, into a given out, and through views with an offset", () => {
  const m = transforms[0];
  const expected = apply(m, cloudA);
  const inPlace = cloudA.slice();
  assert.equal(apply(m, inPlace, inPlace), inPlace);
  assertSameBits(inPlace, expected, "apply in place");

  const normalized = normalize(cloudA);
  const again = cloudA.slice();
  assert.equal(normalize(again, again), again);
  assertSameBits(again, normalized, "normalize in place");

  // Point 3 onwards of a cloud, written 5 numbers into a larger buffer.
  const count = N - 3;
  const points = cloudA.subarray(12);
  const buffer = new Float64Array(3 * count + 10).fill(7);
  const out = new Float64Array(buffer.buffer, 5 * 8, 3 * count);
  assert.equal(cartesian3(points, out), out);
  assertSameBits(out, cartesian3(cloudA).subarray(9), "cartesian3 into a view");
  assertSameBits(buffer.subarray(0, 5), [7, 7, 7, 7, 7], "before the view");
  assertSameBits(buffer.subarray(5 + 3 * count), [7, 7, 7, 7, 7], "after the view");

  // The two halves of one buffer, measured against each other.
  const both = makeCloud(2 * 1000, 3);
  const first = both.subarray(0, 4000);
  const second = both.subarray(4000);
  assertSameBits(fsDistance(first, second),
    scalarResults(1000, (i) => fsDistance(point(first, i), point(second, i))));
});

test("every length from 0 to 9 points, and empty clouds", () => {
  const m = transforms[0];
  for (let count = 0; count <= 9; ++count) {
    const points = cloudA.subarray(0, 4 * count);
    assertSameBits(apply(m, points), scalarResults(count, (i) => m.apply(point(cloudA, i))));
    assertSameBits(normalize(points), scalarResults(count, (i) => point(cloudA, i).normalize()));
    assertSameBits(cartesian3(points), scalarResults(count, (i) => point(cloudA, i).cartesian3()));
    assertSameBits(fsDistance(points, cloudB.subarray(0, 4 * count)),
      scalarResults(count, (i) => fsDistance(point(cloudA, i), point(cloudB, i))));
  }
  const empty = new Float64Array(0);
  assert.equal(apply(m, empty, empty), empty);
  assert.equal(fsDistance(empty, empty).length, 0);
});
