// The exact predicates against exact rational arithmetic with BigInt: every
// finite double times 2^1074 is an integer, so the determinants are
// computed exactly on those integers. Random points of every magnitude,
// exactly coplanar and cospherical small integers, nearly coplanar rounded
// points and non-finite values; the scalar functions, orient3d's filter in
// JavaScript and the batch forms with single points broadcast.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  HomVec4, PGL4, detSign, insphere, insphere3d, inspherePerturbed, orient, orient3d,
  orientPerturbed, samePoint, side,
} from "quarn";

const view = new DataView(new ArrayBuffer(8));

// x * 2^1074 as a BigInt, for a finite double x.
function scaled(x) {
  view.setFloat64(0, x);
  const bits = view.getBigUint64(0);
  const negative = bits >> 63n === 1n;
  const exponent = Number((bits >> 52n) & 0x7ffn);
  const fraction = bits & ((1n << 52n) - 1n);
  const value = exponent === 0 ? fraction : (fraction | (1n << 52n)) << BigInt(exponent - 1);
  return negative ? -value : value;
}

function det(m) {
  const n = m.length;
  if (n === 1) {
    return m[0][0];
  }
  let sum = 0n;
  for (let j = 0; j < n; ++j) {
    if (m[0][j] === 0n) {
      continue;
    }
    const minor = m.slice(1).map((row) => row.filter((_, k) => k !== j));
    const term = m[0][j] * det(minor);
    sum += j % 2 === 0 ? term : -term;
  }
  return sum;
}

const signOf = (v) => (v > 0n ? 1 : v < 0n ? -1 : 0);
const finite = (...points) => points.every((p) => [p.x, p.y, p.z, p.w].every(Number.isFinite));

function exactOrient(a, b, c, d) {
  if (!finite(a, b, c, d)) {
    return 0;
  }
  const cols = [a, b, c, d].map((p) => [p.x, p.y, p.z, p.w].map(scaled));
  return signOf(det([0, 1, 2, 3].map((r) => cols.map((col) => col[r]))));
}

function exactInsphere(a, b, c, d, e) {
  if (!finite(a, b, c, d, e)) {
    return 0;
  }
  const cols = [a, b, c, d, e].map((p) => {
    const [x, y, z, w] = [p.x, p.y, p.z, p.w].map(scaled);
    return [x * w, y * w, z * w, x * x + y * y + z * z, w * w];
  });
  return signOf(det([0, 1, 2, 3, 4].map((r) => cols.map((col) => col[r]))));
}

// xorshift32 in [0, 1).
function generator(seed) {
  let s = seed >>> 0;
  return () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return s / 4294967296;
  };
}

// Groups of `k` points: random at every magnitude, small integers on the
// plane z = 3x - y + 2 or on a box's corners (so on one sphere), and nearly
// coplanar rounded combinations; then a few non-finite and repeated ones.
function groups(count, k, seed) {
  const random = generator(seed);
  const int = (n) => Math.floor(random() * (2 * n + 1)) - n;
  const out = [];
  for (let i = 0; i < count; ++i) {
    const kind = i % 4;
    const g = [];
    const size = [1 + int(2) ** 2, 1 + int(2) ** 2, 1 + int(2) ** 2];
    const base = [0, 1, 2].map(() => [random() - 0.5, random() - 0.5, random() - 0.5]);
    const scale = 2 ** int(60);
    for (let j = 0; j < k; ++j) {
      if (kind === 0) {
        g.push(new HomVec4((random() - 0.5) * scale, (random() - 0.5) * scale,
                           (random() - 0.5) * scale, 1));
      } else if (kind === 1) {
        const x = int(8);
        const y = int(8);
        g.push(new HomVec4(x, y, 3 * x - y + 2, 1));
      } else if (kind === 2) {
        g.push(new HomVec4((random() < 0.5 ? 0 : size[0]) - 3, (random() < 0.5 ? 0 : size[1]) + 1,
                           random() < 0.5 ? 0 : size[2], 1));
      } else {
        const s = random() * 4 - 2;
        const t = random() * 4 - 2;
        const p = [0, 1, 2].map((c) => base[0][c] + s * (base[1][c] - base[0][c]) +
                                       t * (base[2][c] - base[0][c]));
        g.push(new HomVec4(p[0], p[1], p[2], 1));
      }
    }
    out.push(g);
  }
  out[1][1] = out[1][0];
  out[2][0] = new HomVec4(Infinity, 0, 0, 1);
  out[3][2] = new HomVec4(0, NaN, 0, 1);
  out[5][3] = new HomVec4(1, 2, 3, 0);
  out[6][0] = new HomVec4(5e-324, 0, 1e-300, 1);
  return out;
}

const quadruples = groups(1200, 4, 11);
const quintuples = groups(800, 5, 12);

const flat = (points) => {
  const array = new Float64Array(4 * points.length);
  points.forEach((p, i) => array.set([p.x, p.y, p.z, p.w], 4 * i));
  return array;
};

test("orient and orient3d are the exact sign", () => {
  const expected = quadruples.map((q) => exactOrient(...q));
  assert.ok(expected.includes(0) && expected.includes(1) && expected.includes(-1));
  quadruples.forEach((q, i) => {
    assert.equal(orient(...q), expected[i], `orient ${i}`);
    if (q.every((p) => p.w === 1)) {
      const args = q.flatMap((p) => [p.x, p.y, p.z]);
      assert.equal(orient3d(...args), expected[i], `orient3d ${i}`);
    }
    // Other weights and representatives take the module's path.
    const [a, b, c, d] = q;
    const scaledD = new HomVec4(-2 * d.x, -2 * d.y, -2 * d.z, -2 * d.w);
    assert.equal(orient(a, b, c, scaledD), expected[i] === 0 ? 0 : -expected[i], `-2d ${i}`);
  });
  const batch = orient(...[0, 1, 2, 3].map((k) => flat(quadruples.map((q) => q[k]))));
  assert.ok(batch instanceof Int8Array);
  assert.deepEqual(Array.from(batch), expected);
  assert.equal(orient3d(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1), -1);
});

test("insphere and insphere3d are the exact sign", () => {
  const expected = quintuples.map((q) => exactInsphere(...q));
  assert.ok(expected.includes(0) && expected.includes(1) && expected.includes(-1));
  quintuples.forEach((q, i) => {
    assert.equal(insphere(...q), expected[i], `insphere ${i}`);
    if (q.every((p) => p.w === 1)) {
      assert.equal(insphere3d(...q.flatMap((p) => [p.x, p.y, p.z])), expected[i], `3d ${i}`);
    }
  });
  const batch = insphere(...[0, 1, 2, 3, 4].map((k) => flat(quintuples.map((q) => q[k]))));
  assert.deepEqual(Array.from(batch), expected);
});

test("the perturbed predicates keep every decided answer and decide every tie", () => {
  const o = orientPerturbed(...[0, 1, 2, 3].map((k) => flat(quintuples.map((q) => q[k]))));
  const s = inspherePerturbed(...[0, 1, 2, 3, 4].map((k) => flat(quintuples.map((q) => q[k]))));
  quintuples.forEach((q, i) => {
    const distinct = new Set(q.map((p) => `${p.x},${p.y},${p.z},${p.w}`)).size === 5;
    const weights = Math.sign(q[0].w * q[1].w * q[2].w * q[3].w);
    const plain = orient(q[0], q[1], q[2], q[3]);
    const sphere = insphere(...q);
    assert.equal(orientPerturbed(q[0], q[1], q[2], q[3]), o[i]);
    assert.equal(inspherePerturbed(...q), s[i]);
    if (plain !== 0 && weights !== 0) {
      assert.equal(o[i], plain * weights, `orientPerturbed ${i}`);
    }
    if (sphere !== 0) {
      assert.equal(s[i], sphere, `inspherePerturbed ${i}`);
    }
    if (finite(...q) && distinct) {
      assert.notEqual(o[i], 0, `orientPerturbed ${i} decides`);
      assert.notEqual(s[i], 0, `inspherePerturbed ${i} decides`);
    }
  });
});

test("side, samePoint and detSign are exact; batch forms broadcast single points", () => {
  const plane = new HomVec4(1, 1, 0, 0);
  assert.equal(side(plane, new HomVec4(1e16, -1e16 + 2, 0, 0)), 1);
  assert.equal(side(new HomVec4(1, -3, 1, -2), new HomVec4(5, 1, 0, 1)), 0);
  assert.equal(samePoint(new HomVec4(1, 2, 3, 1), new HomVec4(-2, -4, -6, -2)), true);
  assert.equal(samePoint(new HomVec4(1, 2, 3, 1), new HomVec4(1, 2, 3, 1 + 2 ** -52)), false);
  const tiny = PGL4.fromRowMajor([[1 + 2 ** -52, 1 + 2 ** -51, 0, 0], [1, 1 + 2 ** -52, 0, 0],
                                  [0, 0, 1, 0], [0, 0, 0, 1]]);
  assert.equal(tiny.det(), 0);
  assert.equal(detSign(tiny), 1);

  const points = quadruples.map((q) => q[0]);
  const cloud = flat(points);
  const single = new HomVec4(1, -3, 1, 2);
  const sides = side(single, cloud);
  assert.deepEqual(Array.from(sides), points.map((p) => side(single, p)));
  assert.deepEqual(Array.from(side(cloud, single)), points.map((p) => side(p, single)));
  const same = samePoint(cloud, flat(points.map((p) => new HomVec4(-p.x, -p.y, -p.z, -p.w))));
  assert.ok(same instanceof Uint8Array);
  assert.deepEqual(Array.from(same), points.map((p) => (samePoint(p, p) ? 1 : 0)));
  const a = new HomVec4(0, 0, 0, 1);
  const b = new HomVec4(1, 0, 0, 1);
  assert.deepEqual(Array.from(orient(a, b, cloud, single)),
                   points.map((p) => orient(a, b, p, single)));
  const matrices = new Float64Array(16 * quadruples.length);
  quadruples.forEach((q, i) => matrices.set(q.flatMap((p) => [p.x, p.y, p.z, p.w]), 16 * i));
  assert.deepEqual(Array.from(detSign(matrices)), quadruples.map((q) => exactOrient(...q)));
  // More rows than one chunk of the module, into a given out.
  const big = new Float64Array(4 * 20011).map((_, i) => (i % 4 === 3 ? 1 : (i * 7919) % 13));
  const out = new Int8Array(20011);
  assert.equal(orient(big, a, b, single, out), out);
  for (let i = 0; i < 20011; i += 101) {
    const p = new HomVec4(big[4 * i], big[4 * i + 1], big[4 * i + 2], big[4 * i + 3]);
    assert.equal(out[i], orient(p, a, b, single));
  }
});

test("bad arguments throw TypeError or RangeError before any work", () => {
  const a = new HomVec4(0, 0, 0, 1);
  assert.throws(() => orient3d(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, "1"),
                { name: "TypeError", message: "orient3d: dz must be a number, not string" });
  assert.throws(() => orient(a, a, a, [1, 2, 3, 4]), { name: "TypeError", message: /^orient: d/ });
  assert.throws(() => orient(new Float64Array(8), new Float64Array(12), a, a),
                { name: "RangeError", message: "orient: a has 2 points and b 3" });
  assert.throws(() => orient(new Float64Array(7), a, a, a), { name: "RangeError" });
  assert.throws(() => side(new Float64Array(8), a, new Float64Array(2)),
                { name: "TypeError", message: "side: out must be an Int8Array, not Float64Array" });
  assert.throws(() => insphere(new Float64Array(8), a, a, a, a, new Int8Array(3)),
                { name: "RangeError", message: "insphere: out has 3 elements, not 2" });
  assert.throws(() => detSign(new Float64Array(15)), { name: "RangeError" });
  assert.throws(() => samePoint(a, a, new Uint8Array(1)), { name: "TypeError" });
});
