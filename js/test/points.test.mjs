// HomVec4 through the package: the values of the C++ library's own tests,
// bit for bit, and the order of every argument.
import assert from "node:assert/strict";
import { test } from "node:test";

import { AffineCard, HomVec4 } from "quarn";

import { assertPoint, assertSameBits } from "./support.mjs";

const p = (x, y, z, w) => new HomVec4(x, y, z, w);

test("construction takes the coordinates verbatim, signs of zero included", () => {
  assertPoint(HomVec4.init(1, -0, 3, 4), { x: 1, y: -0, z: 3, w: 4 });
  assertPoint(HomVec4.fromCartesian([3, -0, 5]), { x: 3, y: -0, z: 5, w: 1 });
  assertPoint(HomVec4.fromCartesian(Float64Array.of(0.1, -0.2, 0.3)), p(0.1, -0.2, 0.3, 1));
  assert.ok(HomVec4.init(1, 2, 3, 4) instanceof HomVec4);
});

test("normalize divides by the norm and falls back below 1e-15", () => {
  const cases = [
    [p(3, 0, 0, 4), p(0.6, 0, 0, 0.8)],
    [p(0, 0, 0, 0), p(0, 0, 0, 1)],
    [p(1e-16, 0, 0, 0), p(0, 0, 0, 1)],
    // sqrt(fl(x*x)) is exactly 1e-15: not below the floor.
    [p(1e-15, 0, 0, 0), p(1, 0, 0, 0)],
    [p(-0, 0, -3, 4), p(-0, 0, -0.6, 0.8)],
  ];
  for (const [input, expected] of cases) {
    assertPoint(input.normalize(), expected, `normalize(${Object.values(input)})`);
  }
  assert.equal(p(1, 2, 2, 4).norm(), 5);
  const n = p(NaN, 1, 1, 1).normalize();
  assert.ok(Number.isNaN(n.x) && Number.isNaN(n.w));
});

test("cartesian3 divides by w, or by the norm at infinity", () => {
  const r14 = 3.7416573867739413; // sqrt(14), correctly rounded
  const nearOne = 1.0000000000000049; // sqrt(fl(1 + fl(1e-7 * 1e-7))), correctly rounded
  const cases = [
    [p(2, 4, 6, 2), [1, 2, 3]],
    [p(1, 2, 3, -1), [-1, -2, -3]],
    [p(1, 2, 3, 0), [1 / r14, 2 / r14, 3 / r14]],
    [p(0, 0, 0, 0), [0, 0, 0]],
    [p(1e-16, 0, 0, 0), [0, 0, 0]],
    // The weight test is strict: exactly +-1e-6 is divided by.
    [p(2, 0, 0, 1e-6), [2 / 1e-6, 0, 0]],
    [p(2, 0, 0, -1e-6), [2 / -1e-6, -0, -0]],
    // Below it the tiny weight still counts in the norm.
    [p(1, 0, 0, 1e-7), [1 / nearOne, 0, 0]],
  ];
  for (const [input, expected] of cases) {
    assertSameBits(input.cartesian3(), expected, `cartesian3(${Object.values(input)})`);
  }
  assert.ok(Number.isNaN(p(1, 2, 3, NaN).cartesian3()[0]));
});

test("dot sums the products in coordinate order", () => {
  assert.equal(p(1, 2, 3, 4).dot(p(4, 3, 2, 1)), 20);
  // ((1e16 + 1) - 1e16) + 1 is 1; any other order gives 0 or 2.
  assert.equal(p(1e16, 1, -1e16, 1).dot(p(1, 1, 1, 1)), 1);
  assert.equal(p(1, 1, 1, 1).dot({ x: 1e16, y: 1, z: -1e16, w: 1 }), 1);
});

test("isSamePoint and isAntipodalTo compare up to scale with strict thresholds", () => {
  const cases = [
    [p(1, 0, 0, 0), p(-1, 0, 0, 0), 1e-8, true],
    [p(1, 2, 3, 4), p(2, 4, 6, 8), 1e-8, true],
    [p(1, 2, 3, 4), p(-1, -2, -3, -4), 1e-8, true],
    [p(1, 2, 3, 4), p(1, 2, 3, 5), 1e-8, false],
    // A norm below tol is no point at all, not even equal to itself.
    [p(1e-9, 0, 0, 0), p(1e-9, 0, 0, 0), 1e-8, false],
    [p(1, 0, 0, 0), p(1e-9, 0, 0, 0), 1e-8, false],
    [p(0.5, 0, 0, 0), p(0.5, 0, 0, 0), 0.5, true],
    // |cos| = 0.5 = 1 - tol exactly: not strictly greater.
    [p(1, 0, 0, 0), p(1, 1, 1, 1), 0.5, false],
    [p(1, 0, 0, 0), p(1, 1, 1, 1), 0.5000001, true],
    [p(NaN, 0, 0, 0), p(1, 0, 0, 0), 1e-8, false],
  ];
  for (const [a, b, tol, same] of cases) {
    const what = `(${Object.values(a)}) and (${Object.values(b)}), tol ${tol}`;
    assert.equal(a.isSamePoint(b, tol), same, what);
    assert.equal(a.isAntipodalTo(b, tol), same, what);
  }
});

test("pickBestCard takes the largest magnitude, ties to the earlier of w, x, y, z", () => {
  const { UW, UX, UY, UZ } = AffineCard;
  assert.deepEqual([UW, UX, UY, UZ], [0, 1, 2, 3]);
  const cases = [
    [p(1, 2, 3, 4), UW], [p(5, 1, 1, 1), UX], [p(1, 6, 1, 1), UY], [p(1, 1, 7, 1), UZ],
    [p(1, 1, 1, 1), UW], [p(2, 2, 0, 1), UX], [p(0, 3, 3, 1), UY], [p(0, 0, 0, 0), UW],
    [p(-5, 1, 1, 1), UX], [p(0, 0, -2, 1), UZ],
    [p(1, 0, 0, NaN), UX], [p(NaN, 1, 0, 0), UY], [p(NaN, NaN, NaN, NaN), UZ],
  ];
  for (const [point, card] of cases) {
    assert.equal(point.pickBestCard(), card, `(${Object.values(point)})`);
  }
});
