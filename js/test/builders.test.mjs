// The builders of transforms: native quarn's bits (asked of the native
// library through tests/python/reference_tool.cpp, which scripts/check-js.sh
// builds and names in QUARN_NATIVE_REFERENCE), the conventions of gl-matrix's
// column-major layout, and the argument checks.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import test from "node:test";

import * as quarn from "quarn";
import {
  HomVec4, PGL4, TrsStatus, decomposeAffine, eulerZYXExtrinsic, eulerZYXIntrinsic,
  pglCompose, pglFromQuaternion, pglLookAt, pglPerspective, pglPerspectiveZO, pglRotateAxis,
  pglRotateX, pglRotateY, pglRotateZ, quaternionFromRotation, quaternionSlerp, wFromDistance,
} from "quarn";
import { assertMatrix, assertSameBits, bits, fromBits } from "./support.mjs";

// The native library's answers to requests [operation, numbers]: one list of
// numbers each (the reference tool's protocol: doubles as 16 hex digits,
// integers in decimal).
function native(requests) {
  const text = requests.map(([op, args]) => [op, ...args.map(bits)].join(" ")).join("\n");
  const done = spawnSync(process.env.QUARN_NATIVE_REFERENCE, { input: `${text}\n` });
  assert.equal(done.status, 0, `the native reference failed: ${done.stderr}`);
  return done.stdout.toString().trim().split("\n")
    .map((line) => line.split(" ").map((w) => (w.length === 16 ? fromBits(w) : Number(w))));
}

const quaternionValues = (qt) => [qt.w, qt.x, qt.y, qt.z];

// Arguments: ordinary ones, edges (multiples of pi/2, near = far, the
// infinite far plane, zero axes) and special values.
const SPECIAL = [0, -0, 1e-300, 1e22, -7.25, NaN, Infinity, -Infinity, Math.PI / 2, Math.PI];
function draws(count, width, seed) {
  let state = seed;
  const next = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  const rows = [];
  for (let i = 0; i < count; ++i) {
    rows.push(Array.from({ length: width }, () => (next() < 0.15
      ? SPECIAL[Math.floor(next() * SPECIAL.length)] : (next() - 0.5) * 8)));
  }
  return rows;
}

const MATRIX_BUILDERS = [
  ["pglRotateX", "rotate_x", 1], ["pglRotateY", "rotate_y", 1],
  ["pglRotateAxis", "rotate_axis", 4], ["pglFromQuaternion", "from_quaternion", 4],
  ["pglEulerZYXIntrinsic", "euler_zyx_intrinsic", 3],
  ["pglEulerZYXExtrinsic", "euler_zyx_extrinsic", 3],
  ["pglPerspective", "perspective", 4], ["pglPerspectiveZO", "perspective_zo", 4],
  ["pglFrustum", "frustum", 6], ["pglFrustumZO", "frustum_zo", 6],
  ["pglOrthographic", "orthographic", 6], ["pglOrthographicZO", "orthographic_zo", 6],
  ["pglLookAt", "look_at", 9],
];

test("every builder has native quarn's bits", (t) => {
  if (!process.env.QUARN_NATIVE_REFERENCE) {
    t.skip("QUARN_NATIVE_REFERENCE is not set");
    return;
  }
  const cases = [];
  MATRIX_BUILDERS.forEach(([name, op, width], k) => {
    for (const args of draws(60, width, 29 + k)) {
      cases.push([name, op, args]);
    }
  });
  cases.push(["pglPerspective", "perspective", [1, 1.5, 0.1, Infinity]],
    ["pglPerspectiveZO", "perspective_zo", [1, 1.5, 1, 1]],
    ["pglRotateAxis", "rotate_axis", [0, 0, 1e-16, 0.5]],
    ["pglLookAt", "look_at", [1, 2, 3, 1, 2, 3, 0, 1, 0]]);
  const expected = native(cases.map(([, op, args]) => [op, args]));
  cases.forEach(([name, , args], i) => {
    assertSameBits(Array.from(quarn[name](...args).data), expected[i],
      `${name}(${args.join(", ")})`);
  });

  // From matrices: rotations, T R S products, a sheared and a projective one.
  const matrices = draws(40, 3, 7).map((a) => quarn.pglEulerZYXIntrinsic(...a));
  for (const args of draws(40, 10, 8)) {
    const [tx, ty, tz, w, x, y, z, sx, sy, sz] = args;
    matrices.push(pglCompose(tx, ty, tz, { w, x, y, z }, sx, sy, sz));
  }
  matrices.push(PGL4.init([1, 0, 0, 0, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]),
    PGL4.init([1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]));
  const data = matrices.map((m) => Array.from(m.data));
  const quaternions = native(data.map((d) => ["quaternion_from_rotation", d]));
  const intrinsic = native(data.map((d) => ["angles_zyx_intrinsic", d]));
  const extrinsic = native(data.map((d) => ["angles_zyx_extrinsic", d]));
  const parts = native(data.map((d) => ["decompose", d]));
  matrices.forEach((m, i) => {
    assertSameBits(quaternionValues(quaternionFromRotation(m)), quaternions[i], `quaternion ${i}`);
    const a = eulerZYXIntrinsic(m);
    assertSameBits([a.first, a.second, a.third], intrinsic[i], `intrinsic angles ${i}`);
    const b = eulerZYXExtrinsic(m);
    assertSameBits([b.first, b.second, b.third], extrinsic[i], `extrinsic angles ${i}`);
    const d = decomposeAffine(m);
    assertSameBits([d.tx, d.ty, d.tz, ...quaternionValues(d.rotation), d.sx, d.sy, d.sz],
      parts[i].slice(0, 10), `decomposeAffine ${i}`);
    assert.equal(d.status, parts[i][10], `status ${i}`);
  });
  const compose = draws(40, 10, 9);
  const composed = native(compose.map((args) => ["compose", args]));
  compose.forEach(([tx, ty, tz, w, x, y, z, sx, sy, sz], i) => {
    assertSameBits(Array.from(pglCompose(tx, ty, tz, { w, x, y, z }, sx, sy, sz).data),
      composed[i], `pglCompose ${i}`);
  });
  const slerps = draws(40, 9, 10);
  const slerped = native(slerps.map((args) => ["slerp", args]));
  slerps.forEach(([aw, ax, ay, az, bw, bx, by, bz, t], i) => {
    assertSameBits(quaternionValues(quaternionSlerp({ w: aw, x: ax, y: ay, z: az },
      { w: bw, x: bx, y: by, z: bz }, t)), slerped[i], `quaternionSlerp ${i}`);
  });
});

test("the layout is gl-matrix's: column-major, translation in data[12..14]", () => {
  const view = pglLookAt(1, 2, 5, 1, 2, 0, 0, 1, 0); // looking down -z from (1, 2, 5)
  assert.deepEqual(Array.from(view.data.slice(12)), [-1, -2, -5, 1]);
  // The perspective divide: w' = -z, so row 3 is (0, 0, -1, 0).
  const projection = pglPerspective(1, 1.5, 0.1, 100);
  assert.deepEqual([projection.get(3, 0), projection.get(3, 1), projection.get(3, 2),
    projection.get(3, 3)], [0, 0, -1, 0]);
  const near = projection.apply(new HomVec4(0, 0, -0.1, 1));
  assert.ok(Math.abs(near.z / near.w + 1) < 1e-15);
  const nearZO = pglPerspectiveZO(1, 1.5, 0.1, 100).apply(new HomVec4(0, 0, -0.1, 1));
  assert.ok(Math.abs(nearZO.z / nearZO.w) < 1e-15);
  // Rotations by the right-hand rule, their cosine correctly rounded.
  for (const angle of [0.3, -2.5, 1e6]) {
    assertSameBits([pglRotateX(angle).get(1, 1), pglRotateY(angle).get(0, 0)],
      [wFromDistance(angle, 0.5), wFromDistance(angle, 0.5)], `angle ${angle}`);
  }
  const y = pglRotateX(Math.PI / 2).apply(new HomVec4(0, 1, 0, 1));
  assert.ok(Math.abs(y.z - 1) < 1e-15 && Math.abs(y.y) < 1e-15);
  const about = pglRotateAxis(0, 0, 2, 0.3);
  const z = pglRotateZ(0.3);
  about.data.forEach((v, i) => assert.ok(Math.abs(v - z.data[i]) < 1e-16, `element ${i}`));
  // A quaternion and its negative give one matrix.
  assertMatrix(pglFromQuaternion(0.9, 0.1, -0.3, 0.2), pglFromQuaternion(-0.9, -0.1, 0.3, -0.2));
});

test("bad input: the documented results and the argument checks", () => {
  assert.ok(pglPerspective(1, 0, 0.1, 10).data.every(Number.isNaN));
  assert.ok(pglLookAt(1, 2, 3, 1, 2, 3, 0, 1, 0).data.every(Number.isNaN));
  assertMatrix(pglRotateAxis(0, 0, 0, 0.5), PGL4.identity());
  assert.equal(decomposeAffine(PGL4.init([1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]))
    .status, TrsStatus.projective);
  assert.throws(() => pglRotateX("0.5"), {
    name: "TypeError", message: "pglRotateX: angle must be a number, not string" });
  assert.throws(() => pglLookAt(0, 0, 5, 0, 0, 0, 0, 1), {
    name: "TypeError", message: "pglLookAt: upZ must be a number, not undefined" });
  assert.throws(() => quaternionSlerp({ w: 1, x: 0, y: 0 }, { w: 1, x: 0, y: 0, z: 0 }, 0.5), {
    name: "TypeError", message: /quaternionSlerp: a must be a quaternion/ });
  assert.throws(() => pglCompose(0, 0, 0, [0, 0, 0, 1], 1, 1, 1), TypeError);
  assert.throws(() => quaternionFromRotation({ data: [1, 2, 3] }), RangeError);
});
