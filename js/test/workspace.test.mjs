// Workspaces: arrays in the module's own memory, on which the batch
// operations work in place. Their results must be those of the copying path
// for every way the arrays of a call can lie: all in one workspace, in place,
// mixed with ordinary arrays, in two workspaces, off the 16-byte alignment.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  PGL4, Workspace, apply, cartesian3, digest, fsDistance, normalize, pglRotateZ, pglTranslate,
} from "quarn";

import { assertSameBits, makeCloud } from "./support.mjs";

const N = 20011;
const m = PGL4.mul(pglTranslate(10, -20, 30), pglRotateZ(0.7));
const cloudA = makeCloud(N, 4);
const cloudB = makeCloud(N, 5);

// Copies of the clouds in workspace memory.
function place(workspace, cloud) {
  const array = workspace.alloc(cloud.length);
  array.set(cloud);
  return array;
}

test("alloc hands out zeroed, aligned, lasting arrays within the capacity", async () => {
  const workspace = await Workspace.create(100);
  assert.equal(workspace.available, 100);
  const a = workspace.alloc(3);
  assert.ok(a instanceof Float64Array);
  assert.deepEqual(Array.from(a), [0, 0, 0]);
  const b = workspace.alloc(4);
  assert.equal(b.byteOffset % 16, 0);
  assert.equal(b.byteOffset, a.byteOffset + 32); // one number skipped to align
  assert.equal(workspace.available, 100 - 8);
  assert.throws(() => workspace.alloc(93), { name: "RangeError", message: /92 are left/ });
  assert.equal(workspace.alloc(92).length, 92);
  assert.equal(workspace.alloc(0).length, 0);

  // Other workspaces and the digests' allocations leave the arrays in place.
  a.set([1, 2, 3]);
  await Workspace.create(1 << 20);
  await digest();
  assert.deepEqual(Array.from(a), [1, 2, 3]);

  // available is what one alloc can still give, after the alignment.
  const small = await Workspace.create(8);
  small.alloc(1);
  assert.equal(small.available, 6);
  assert.equal(small.alloc(small.available).length, 6);
  assert.equal(small.available, 0);
  assert.throws(() => small.alloc(1), { name: "RangeError", message: /0 are left/ });
  for (const [capacity, first] of [[9, 2], [1, 1]]) {
    const w = await Workspace.create(capacity);
    w.alloc(first);
    const left = w.available;
    assert.equal(w.alloc(left).length, left, `create(${capacity}), alloc(${first})`);
    assert.throws(() => w.alloc(1), RangeError, `create(${capacity}), alloc(${first}) + 1`);
  }

  await assert.rejects(Workspace.create(-1), RangeError);
  await assert.rejects(Workspace.create(2 ** 27 + 1), RangeError);
  await assert.rejects(Workspace.create("8"), TypeError);
  assert.throws(() => new Workspace(), TypeError);
  assert.throws(() => workspace.alloc(1.5), RangeError);
});

test("within one workspace the batch operations give the copying path's bits", async () => {
  const workspace = await Workspace.create(15 * N + 64);
  const a = place(workspace, cloudA);
  const b = place(workspace, cloudB);
  const points = workspace.alloc(4 * N);
  const numbers = workspace.alloc(3 * N);

  assert.equal(apply(m, a, points), points);
  assertSameBits(points, apply(m, cloudA), "apply");
  assertSameBits(normalize(a, points), normalize(cloudA), "normalize");
  assertSameBits(cartesian3(a, numbers), cartesian3(cloudA), "cartesian3");
  assertSameBits(fsDistance(a, b, numbers.subarray(0, N)), fsDistance(cloudA, cloudB),
    "fsDistance");

  // In place.
  apply(m, a, a);
  assertSameBits(a, apply(m, cloudA), "apply in place");
  normalize(b, b);
  assertSameBits(b, normalize(cloudB), "normalize in place");
});

test("mixed with ordinary arrays, across workspaces and off alignment, they copy", async () => {
  const first = await Workspace.create(8 * N + 128);
  const second = await Workspace.create(4 * N + 64);
  const a = place(first, cloudA);
  const b = place(second, cloudB);
  const expected = apply(m, cloudA);

  assertSameBits(apply(m, a), expected, "to a new array");
  assertSameBits(apply(m, cloudA, first.alloc(4 * N)), expected, "from an ordinary array");
  assertSameBits(fsDistance(a, b), fsDistance(cloudA, cloudB), "two workspaces");

  // A cloud that starts 8 bytes into a workspace array.
  const shifted = first.alloc(4 * 10 + 1).subarray(1);
  shifted.set(cloudA.subarray(0, 40));
  assert.equal(shifted.byteOffset % 16, 8);
  assertSameBits(apply(m, shifted, shifted), expected.subarray(0, 40), "shifted, in place");
});

test("overlaps within a workspace are refused as elsewhere", async () => {
  const workspace = await Workspace.create(64);
  const all = workspace.alloc(16);
  all.fill(5);
  assert.throws(() => apply(m, all.subarray(0, 8), all.subarray(4, 12)), RangeError);
  assert.throws(() => cartesian3(all.subarray(0, 8), all.subarray(6, 12)), RangeError);
  assert.throws(() => fsDistance(all.subarray(0, 8), all.subarray(8), all.subarray(7, 9)),
    RangeError);
  assert.deepEqual(Array.from(all), new Array(16).fill(5));
});
