// The builders of transforms: native quarn's bits (the tables below are the
// native library's results, from tests/python/reference_tool.cpp on the same
// arguments), the conventions of gl-matrix's column-major layout, and the
// argument checks.
import assert from "node:assert/strict";
import test from "node:test";

import * as quarn from "quarn";
import {
  HomVec4, PGL4, TrsStatus, decomposeAffine, eulerZYXExtrinsic, eulerZYXIntrinsic,
  pglCompose, pglFromQuaternion, pglLookAt, pglPerspective, pglPerspectiveZO, pglRotateAxis,
  pglRotateX, pglRotateY, pglRotateZ, quaternionFromRotation, quaternionSlerp, wFromDistance,
} from "quarn";
import { assertMatrix, assertSameBits, fromBits } from "./support.mjs";

// [function, arguments, the bits of the result's data]
const MATRICES = [
  ["pglRotateX", [0.3],
   ["3ff0000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3fee921dd42f09ba", "3fd2e9cd95baba33", "0000000000000000", "0000000000000000", "bfd2e9cd95baba33", "3fee921dd42f09ba", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"]],
  ["pglRotateX", [1e+22],
   ["3ff0000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3fe0be2cef01c8f4", "bfeb453ab76bf397", "0000000000000000", "0000000000000000", "3feb453ab76bf397", "3fe0be2cef01c8f4", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"]],
  ["pglRotateY", [-2.5],
   ["bfe9a2f7ef858b7d", "0000000000000000", "3fe326af0dcfcab1", "0000000000000000", "0000000000000000", "3ff0000000000000", "0000000000000000", "0000000000000000", "bfe326af0dcfcab1", "0000000000000000", "bfe9a2f7ef858b7d", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"]],
  ["pglRotateAxis", [1.0, 2.0, 3.0, 0.7],
   ["3fe9033028268008", "3fe19a8f735aebfb", "bfd2d034b492e554", "0000000000000000", "bfdee8503a7ec44a", "3fea9ffda8bb2768", "3fd1781ddd30b78d", "0000000000000000", "3fd9436ab6e582d6", "bfb246c7622df220", "3fed4ffed45d93b4", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"]],
  ["pglFromQuaternion", [0.9, 0.1, -0.3, 0.2],
   ["3fe73dfa9c4b73e0", "3fd435e50d79435e", "3fe3896e7bf53897", "0000000000000000", "bfdc4b73dfa9c4b8", "3feca1af286bca1b", "3fb02b1da46102b4", "0000000000000000", "bfe0d79435e50d79", "bfd435e50d79435e", "3fe9435e50d79436", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"]],
  ["pglEulerZYXIntrinsic", [0.3, -0.2, 1.1],
   ["3fedf61d8001ca88", "3fd2894a1396fc5d", "3fc96dff233dd2bc", "0000000000000000", "bfd36789c2f2e747", "3fd8628624a77edc", "3febf33dc9116347", "0000000000000000", "3fc6b11441afccb0", "bfec18da8defc82c", "3fdc73944aa8084b", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"]],
  ["pglEulerZYXExtrinsic", [0.3, -0.2, 1.1],
   ["3fedf61d8001ca88", "bfa1f8bc4f4916e8", "3fd65d8fbe019eee", "0000000000000000", "bfd2894a1396fc5d", "3fdf150f76455d70", "3fea6488141517a4", "0000000000000000", "bfc96dff233dd2bc", "bfebf33dc9116347", "3fdc73944aa8084b", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"]],
  ["pglPerspective", [1.0, 1.5, 0.1, 100.0],
   ["3ff38673a9852b17", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ffd49ad7e47c0a3", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "bff0083340520083", "bff0000000000000", "0000000000000000", "0000000000000000", "bfc9a02900419a02", "0000000000000000"]],
  ["pglPerspective", [1.0, 1.5, 0.1, Infinity],
   ["3ff38673a9852b17", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ffd49ad7e47c0a3", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "bff0000000000000", "bff0000000000000", "0000000000000000", "0000000000000000", "bfc999999999999a", "0000000000000000"]],
  ["pglPerspectiveZO", [0.8, 1.7777777777777777, 0.5, 1000.0],
   ["3ff54978f2dc816e", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "4002ebf9bb6eabf0", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "bff0020c8cded4d8", "bff0000000000000", "0000000000000000", "0000000000000000", "bfe0020c8cded4d8", "0000000000000000"]],
  ["pglPerspectiveZO", [0.8, 1.7777777777777777, 0.5, Infinity],
   ["3ff54978f2dc816e", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "4002ebf9bb6eabf0", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "bff0000000000000", "bff0000000000000", "0000000000000000", "0000000000000000", "bfe0000000000000", "0000000000000000"]],
  ["pglFrustum", [-1.0, 2.0, -0.5, 0.75, 0.1, 50.0],
   ["3fb1111111111111", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3fc47ae147ae147b", "0000000000000000", "0000000000000000", "3fd5555555555555", "3fc999999999999a", "bff0106ab59c7913", "bff0000000000000", "0000000000000000", "0000000000000000", "bfc9a6bbc47d2da9", "0000000000000000"]],
  ["pglFrustumZO", [-1.0, 2.0, -0.5, 0.75, 0.1, 50.0],
   ["3fb1111111111111", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3fc47ae147ae147b", "0000000000000000", "0000000000000000", "3fd5555555555555", "3fc999999999999a", "bff008355ace3c8a", "bff0000000000000", "0000000000000000", "0000000000000000", "bfb9a6bbc47d2da9", "0000000000000000"]],
  ["pglOrthographic", [-3.0, 2.0, -1.5, 4.0, 0.1, 7.0],
   ["3fd999999999999a", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3fd745d1745d1746", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "bfd28cfc4a33f129", "0000000000000000", "3fc999999999999a", "bfdd1745d1745d17", "bff076b981dae607", "3ff0000000000000"]],
  ["pglOrthographicZO", [-3.0, 2.0, -1.5, 4.0, 0.1, 7.0],
   ["3fd999999999999a", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3fd745d1745d1746", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "bfc28cfc4a33f129", "0000000000000000", "3fc999999999999a", "bfdd1745d1745d17", "bf8dae6076b981db", "3ff0000000000000"]],
  ["pglLookAt", [1.0, 2.0, 5.0, 0.0, 0.5, -1.0, 0.0, 1.0, 0.0],
   ["3fef9089fd7aa128", "bfa4272d8270a8b6", "3fc46e579ad0c465", "0000000000000000", "0000000000000000", "3fef11bb7e6daec4", "3fcea58368392698", "0000000000000000", "bfc50b06a8fc6b70", "bfce3ac443a8fd12", "3feea58368392698", "0000000000000000", "bfc50b06a8fc6b70", "bfe7178ed02116a6", "c015b53d147dd0ac", "3ff0000000000000"]],
];
const M_ROT = ["3fedf61d8001ca88", "3fd2894a1396fc5d", "3fc96dff233dd2bc", "0000000000000000", "bfd36789c2f2e747", "3fd8628624a77edc", "3febf33dc9116347", "0000000000000000", "3fc6b11441afccb0", "bfec18da8defc82c", "3fdc73944aa8084b", "0000000000000000", "0000000000000000", "0000000000000000", "0000000000000000", "3ff0000000000000"];
const M_TRS = ["3ff73dfa9c4b73e0", "3fe435e50d79435e", "3ff3896e7bf53897", "0000000000000000", "bfcc4b73dfa9c4b8", "3fdca1af286bca1b", "3fa02b1da46102b4", "0000000000000000", "3fe50d79435e50d7", "3fd9435e50d79436", "bfef9435e50d7944", "0000000000000000", "3ff8000000000000", "c000000000000000", "3fd0000000000000", "3ff0000000000000"];
const QUATERNION_ROT = ["3fea97148c45c486", "3fe0dcd05bdad5a0", "bf7a5c2b5249f84c", "3fc6d477010caf2e"]; // w, x, y, z
const ANGLES_INTRINSIC = ["3fd3333333333332", "bfc9999999999999", "3ff199999999999a"];
const ANGLES_EXTRINSIC = ["3fd40af21e22c762", "3fc6cff20beab564", "3ff1a24488c73c53"];
const SLERP = ["3fed174c683f92a5", "bfd0865f3792d13b", "bfd4747f023da01f", "bfb19ae21c783ae2"];
const DECOMPOSED = ["3ff8000000000000", "c000000000000000", "3fd0000000000000", "3fd3b2e388254e72", "bfca43da0adc6898", "3fed8c554c37f5ac", "3fba43da0adc6898", "c000000000000000", "3fe0000000000000", "3ff4000000000000"]; // status 0

const values = (hex) => hex.map(fromBits);
const quaternionValues = (qt) => [qt.w, qt.x, qt.y, qt.z];

test("every builder has native quarn's bits", () => {
  for (const [name, args, expected] of MATRICES) {
    assertSameBits(Array.from(quarn[name](...args).data), values(expected),
      `${name}(${args.join(", ")})`);
  }
  const rotation = PGL4.init(values(M_ROT));
  assertMatrix(rotation, quarn.pglEulerZYXIntrinsic(0.3, -0.2, 1.1));
  assertSameBits(quaternionValues(quaternionFromRotation(rotation)), values(QUATERNION_ROT),
    "quaternionFromRotation");
  const intrinsic = eulerZYXIntrinsic(rotation);
  assertSameBits([intrinsic.first, intrinsic.second, intrinsic.third], values(ANGLES_INTRINSIC),
    "eulerZYXIntrinsic");
  const extrinsic = eulerZYXExtrinsic(rotation);
  assertSameBits([extrinsic.first, extrinsic.second, extrinsic.third], values(ANGLES_EXTRINSIC),
    "eulerZYXExtrinsic");
  const slerp = quaternionSlerp({ w: 0.9, x: 0.1, y: -0.3, z: 0.2 },
    { w: -0.2, x: 0.7, y: 0.1, z: 0.5 }, 0.3);
  assertSameBits(quaternionValues(slerp), values(SLERP), "quaternionSlerp");
  const trs = pglCompose(1.5, -2.0, 0.25, { w: 0.9, x: 0.1, y: -0.3, z: 0.2 }, 2.0, 0.5, -1.25);
  assertSameBits(Array.from(trs.data), values(M_TRS), "pglCompose");
  const parts = decomposeAffine(trs);
  assertSameBits([parts.tx, parts.ty, parts.tz, ...quaternionValues(parts.rotation), parts.sx,
    parts.sy, parts.sz], values(DECOMPOSED), "decomposeAffine");
  assert.equal(parts.status, TrsStatus.trs);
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
