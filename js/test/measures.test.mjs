// The measures, the fast paths and the planet model through the package:
// the values of the C++ library's own tests, bit for bit, and identities
// between functions that share a correctly rounded function.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  HomVec4, PlanetScale, R_ETERIA_KM, TrajectoryClass, W_EPS, cordicInvSqrt, f32x4, fsDistance,
  nullFluidDensity, operationalTime, orderChaosAngle, sFromW, simdDot4, simdNormalize3,
  wFromDistance,
} from "quarn";

import { assertSameBits, bits } from "./support.mjs";

const p = (x, y, z, w) => new HomVec4(x, y, z, w);
const halfPi = 1.5707963267948966;

test("the constants", () => {
  assert.equal(W_EPS, 1e-6);
  assert.equal(R_ETERIA_KM, 5838.4);
});

test("fsDistance: 0 for the same point, pi/2 for orthogonal ones, 0 when degenerate", () => {
  const ex = p(1, 0, 0, 0);
  const q = p(0.3, -2, 0.5, 1);
  const cases = [
    [ex, p(0, 1, 0, 0), halfPi],
    [ex, ex, 0],
    [ex, p(-7, 0, 0, 0), 0],
    [ex, p(1, 1, 0, 0), 0.7853981633974484], // acos(fl(1 / sqrt 2)), correctly rounded
    [p(0, 0, 0, 0), q, 0],
    [q, p(0, 0, 0, 0), 0],
    [p(1e-16, 0, 0, 0), ex, 0],
    [ex, p(0, 0, 0, 1e-16), 0],
    [p(Infinity, 0, 0, 0), ex, 0], // inf / inf becomes 1
    [q, p(0, -Infinity, 0, 1), 0],
    [p(NaN, 0, 0, 1), q, 0], // a NaN ratio becomes 1
  ];
  for (const [a, b, expected] of cases) {
    assertSameBits([fsDistance(a, b)], [expected], `(${Object.values(a)}), (${Object.values(b)})`);
  }
});

test("fsDistance is acos of the clamped ratio, the arc cosine of sFromW", () => {
  // sFromW(W, 0.5) is 1 * acos(W): the same correctly rounded arc cosine.
  const points = [p(1, 2, 3, 4), p(-0.5, 1e-3, 7, 2), p(1, 1e-9, 0, 0), p(3, 4, 0, 1e-12),
    p(1e-8, 1, 1, 1)];
  for (const a of points) {
    for (const b of points) {
      const ratio = Math.abs(a.dot(b)) / (a.norm() * b.norm());
      assertSameBits([fsDistance(a, b)], [sFromW(Math.min(ratio, 1), 0.5)],
        `(${Object.values(a)}), (${Object.values(b)})`);
    }
  }
});

test("wFromDistance and sFromW take the distance first, the radius second", () => {
  const r = 5838400;
  assert.equal(wFromDistance(1e6, r), 0.9963351443670787); // cos(1e6 / 11676800)
  for (const radius of [1, r, 1e-300, 1e300]) {
    assertSameBits([wFromDistance(0, radius)], [1]);
  }
  assert.equal(wFromDistance(2 * Math.PI * r, r), -1);
  assertSameBits([wFromDistance(-1234.5, r)], [wFromDistance(1234.5, r)]);
  assert.ok(Number.isNaN(wFromDistance(1, 0)));

  assertSameBits([sFromW(1, r), sFromW(2, r), sFromW(Infinity, r), sFromW(NaN, r)], [0, 0, 0, 0]);
  assert.equal(sFromW(-1, r), 36683749.0974373);
  assertSameBits([sFromW(-2, r), sFromW(-Infinity, r)], [sFromW(-1, r), sFromW(-1, r)]);
  assert.ok(Math.abs(sFromW(wFromDistance(1e6, r), r) - 1e6) < 1e-6);
});

test("cordicInvSqrt", () => {
  assertSameBits([4, 1, 9].map(cordicInvSqrt),
    [0.49999999998618955, 0.9999999999723791, 0.33333333333142373]);
  assertSameBits([0, -0, -4, -Infinity, Infinity].map(cordicInvSqrt), [0, 0, 0, 0, 0]);
  assert.ok(Number.isNaN(cordicInvSqrt(NaN)));
  for (const x of [5e-324, 1e-310, 2.5, 1e300]) {
    assert.ok(Math.abs(cordicInvSqrt(x) * Math.sqrt(x) - 1) < 3.2e-11, `x = ${x}`);
  }
});

test("the single-precision lanes", () => {
  const v = f32x4(0.1, 1, 2, 3);
  assert.ok(v instanceof Float32Array);
  assert.equal(v[0], Math.fround(0.1));
  assert.equal(simdDot4(f32x4(1, 2, 3, 4), f32x4(4, 3, 2, 1)), 20);
  // ((1e8 + 1) - 1e8) + 1 in single precision is 1; other orders give 0 or 2.
  assert.equal(simdDot4(f32x4(1e8, 1, -1e8, 1), f32x4(1, 1, 1, 1)), 1);
  assert.deepEqual(Array.from(simdNormalize3(f32x4(3, 0, 0, 4))),
    [Math.fround(0.6), 0, 0, Math.fround(0.8)]);
  assert.deepEqual(Array.from(simdNormalize3(f32x4(1e-8, 0, 0, 0))), [0, 0, 0, 1]);
});

test("PlanetScale.etheria and its mappings", () => {
  const planet = PlanetScale.etheria();
  assert.deepEqual({ ...planet }, {
    radius: 5838400, gravity: 5.844, k_aniso: 9 / 7, f_phi: 1.4e12, f_chi: 18.7,
    golden_ratio: 1.618033988749895, two_r: 11676800, circumference: 36683749.0974373,
    half_circumference: 18341874.54871865,
  });
  assert.equal(PlanetScale.transitAngle(), 3.1415926535897934e-10);
  for (const s of [0, 1e3, 1e6, -2.5e7, 4e7, 18341874.54871865, Infinity, NaN]) {
    assertSameBits([planet.wFromDistance(s)], [wFromDistance(s, planet.radius)], `s = ${s}`);
  }
  for (const w of [1, 0.5, 0, -0.99, -1, 2, -2, NaN]) {
    assertSameBits([planet.distanceFromW(w)], [sFromW(w, planet.radius)], `w = ${w}`);
  }

  // The methods read two_r, whatever the other fields say.
  const unit = new PlanetScale({ ...planet, two_r: 1 });
  assertSameBits([unit.wFromDistance(0.3)], [0.955336489125606]);
  assertSameBits([unit.distanceFromW(-1)], [Math.PI]);
});

test("trajectoryClass reads W off the distance", () => {
  assert.equal(PlanetScale.TrajectoryClass, TrajectoryClass);
  const { normal, equatorial, antipodal } = TrajectoryClass;
  assert.deepEqual([normal, equatorial, antipodal], [0, 1, 2]);
  const planet = PlanetScale.etheria();
  const cases = [
    [0, normal], [1e6, normal], [planet.half_circumference, equatorial],
    [planet.half_circumference * 0.995, equatorial], [planet.half_circumference * 0.98, normal],
    [planet.half_circumference * 1.02, antipodal], [planet.circumference, antipodal],
    [NaN, antipodal], [Infinity, antipodal],
  ];
  for (const [s, expected] of cases) {
    assert.equal(planet.trajectoryClass(s), expected, `s = ${s}`);
  }
});

test("the field functions", () => {
  assertSameBits([nullFluidDensity(85), nullFluidDensity(-10)], [0, 0]);
  const d = ((95 - 85) * Math.PI) / 180;
  assertSameBits([nullFluidDensity(95)], [d * d]);
  assert.ok(Number.isNaN(nullFluidDensity(NaN)));

  const angles = [
    [p(0, 0, 1, 1), 45], [p(0, 0, 0, 1), 0], [p(0, 0, 1, 0), 90], [p(0, 0, -1, 0), 90],
    [p(1, 0, 0, 0), 45], [p(1e-16, 0, 0, 0), 0],
  ];
  for (const [point, expected] of angles) {
    assertSameBits([orderChaosAngle(point)], [expected], `(${Object.values(point)})`);
  }
  assert.ok(Number.isNaN(orderChaosAngle(p(0, 0, NaN, 1))));

  // c * dI / d_sigma, in this order of arguments.
  assert.equal(operationalTime(2, 3, 0.5), 12);
  assert.equal(operationalTime(3, 0.5, 2), 0.75);
  assertSameBits([operationalTime(1, 1, 1e-16), operationalTime(1, 1, -9.9e-16)], [0, 0]);
  assertSameBits([operationalTime(1, 1, 1e-15)], [1 / 1e-15]);
});
