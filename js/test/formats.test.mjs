// Batch operations over Float32Arrays, points of three coordinates, and
// strided, interleaved buffers: every result the plain Float64 path's,
// rounded once into the output's type, and every other element of an
// interleaved buffer untouched.
import assert from "node:assert/strict";
import { test } from "node:test";

import { PGL4, apply, cartesian3, normalize, pglRotateZ, pglTranslate } from "quarn";

import { bits, makeCloud, specialValues } from "./support.mjs";

const N = 8200; // more than one chunk of the module (8192 points)
const transforms = [
  PGL4.mul(pglTranslate(10, -20, 30), pglRotateZ(0.7)),
  PGL4.init(Array.from({ length: 16 }, (_, i) => specialValues[(i * 5) % specialValues.length])),
];
const source = makeCloud(N, 7);

// An array's elements as the integers of their bit patterns.
function words(array) {
  const Words = array instanceof Float32Array ? Uint32Array : BigUint64Array;
  return new Words(array.buffer, array.byteOffset, array.length);
}

// The bit patterns, in hexadecimal.
function patterns(array) {
  return Array.from(words(array), (w) => w.toString(16));
}

function assertSameElements(actual, expected, what) {
  assert.equal(actual.constructor, expected.constructor, `${what}: type`);
  assert.equal(actual.length, expected.length, `${what}: length`);
  const a = words(actual);
  const e = words(expected);
  for (let i = 0; i < e.length; ++i) {
    if (a[i] !== e[i]) {
      assert.fail(`${what}[${i}]: ${actual[i]} (${a[i].toString(16)}), expected ${expected[i]} ` +
        `(${e[i].toString(16)})`);
    }
  }
}

// An interleaved buffer of `Type`: point i's `size` coordinates at
// offset + i * stride, every other element 7.
function interleave(Type, size, stride, offset) {
  const array = new Type(offset + (N - 1) * stride + size).fill(7);
  for (let i = 0; i < N; ++i) {
    for (let c = 0; c < size; ++c) {
      array[offset + i * stride + c] = source[4 * i + c];
    }
  }
  return array;
}

// The points of a strided buffer as a packed Float64 xyzw cloud (w = 1 for
// three coordinates): what the plain path computes on.
function widen(array, size, stride, offset) {
  const cloud = new Float64Array(4 * N);
  for (let i = 0; i < N; ++i) {
    for (let c = 0; c < 4; ++c) {
      cloud[4 * i + c] = c < size ? array[offset + i * stride + c] : 1;
    }
  }
  return cloud;
}

// `count` results of `size` numbers, taken from a packed cloud of `from`
// numbers per point, as an array of Type (rounded once on the store).
function narrow(Type, values, from, size) {
  const out = new Type(N * size);
  for (let i = 0; i < N; ++i) {
    for (let c = 0; c < size; ++c) {
      out[size * i + c] = values[from * i + c];
    }
  }
  return out;
}

// The elements of a strided output at its points, packed.
function pick(array, size, stride, offset) {
  const out = new array.constructor(N * size);
  for (let i = 0; i < N; ++i) {
    for (let c = 0; c < size; ++c) {
      out[size * i + c] = array[offset + i * stride + c];
    }
  }
  return out;
}

const layouts = [];
for (const Type of [Float32Array, Float64Array]) {
  for (const [size, stride, offset] of [[3, 3, 0], [4, 4, 0], [3, 8, 0], [3, 8, 5], [4, 6, 1]]) {
    layouts.push({ Type, size, stride, offset });
  }
}

test("apply over every layout: a new array, in place, and into an out of the other type", () => {
  for (const m of transforms) {
    for (const { Type, size, stride, offset } of layouts) {
      const what = `${Type.name} size ${size} stride ${stride} offset ${offset}`;
      const input = interleave(Type, size, stride, offset);
      const layout = { size, stride, offset };
      const exact = apply(m, widen(input, size, stride, offset));

      const fresh = apply(m, input, undefined, layout);
      assert.equal(fresh.constructor, Type, what);
      assertSameElements(fresh, narrow(Type, exact, 4, size), `${what}, new`);

      const inPlace = input.slice();
      assert.equal(apply(m, inPlace, inPlace, layout), inPlace);
      assertSameElements(pick(inPlace, size, stride, offset), narrow(Type, exact, 4, size),
        `${what}, in place`);
      // Only the points' elements changed.
      const untouched = (array) => array.filter((_, j) =>
        j < offset || (j - offset) % stride >= size || j >= offset + (N - 1) * stride + size);
      assert.ok(untouched(inPlace).every((v) => v === 7), `${what}: other elements`);

      const Other = Type === Float32Array ? Float64Array : Float32Array;
      const out = new Other(N * size);
      assert.equal(apply(m, input, out, layout), out);
      assertSameElements(out, narrow(Other, exact, 4, size), `${what}, into ${Other.name}`);

      const spread = new Other(3 + N * 5).fill(7);
      apply(m, input, spread, { ...layout, outStride: 5, outOffset: 3 });
      assertSameElements(pick(spread, size, 5, 3), narrow(Other, exact, 4, size),
        `${what}, into a strided ${Other.name}`);
    }
  }
});

test("normalize and cartesian3 over strided Float32 and Float64 points", () => {
  for (const { Type, size, stride, offset } of layouts.filter((l) => l.size === 4)) {
    const what = `${Type.name} stride ${stride} offset ${offset}`;
    const input = interleave(Type, 4, stride, offset);
    const layout = { stride, offset };
    const cloud = widen(input, 4, stride, offset);
    assertSameElements(normalize(input, undefined, layout), narrow(Type, normalize(cloud), 4, 4),
      `normalize, ${what}`);
    const inPlace = input.slice();
    normalize(inPlace, inPlace, layout);
    assertSameElements(pick(inPlace, 4, stride, offset), narrow(Type, normalize(cloud), 4, 4),
      `normalize in place, ${what}`);
    assertSameElements(cartesian3(input, undefined, layout),
      narrow(Type, cartesian3(cloud), 3, 3), `cartesian3, ${what}`);
    const xyz = new Float32Array(3 * N);
    cartesian3(input, xyz, layout);
    assertSameElements(xyz, narrow(Float32Array, cartesian3(cloud), 3, 3),
      `cartesian3 into Float32, ${what}`);
    assert.equal(size, 4);
  }
});

test("a three.js position attribute in place; NaN results canonical in Float32", () => {
  const attribute = { array: Float32Array.of(1, 2, 3, -4, 0.5, 6, NaN, 0, 0), itemSize: 3 };
  const m = pglTranslate(1, 2, 3);
  apply(m, attribute.array, attribute.array, { size: attribute.itemSize });
  assert.deepEqual(Array.from(attribute.array.subarray(0, 6)), [2, 4, 6, -3, 2.5, 9]);
  assert.equal(patterns(attribute.array.subarray(6, 7))[0], "7fc00000");
  // Columns of +inf and -inf: every row is inf - inf.
  const infinite = PGL4.init(new Array(16).fill(Infinity).map((v, i) => ((i >> 2) % 2 ? -v : v)));
  assert.deepEqual(patterns(apply(infinite, Float32Array.of(1, 1, 1), undefined, { size: 3 })),
    ["7fc00000", "7fc00000", "7fc00000"]);
  for (const v of apply(infinite, Float32Array.of(1, 1, 1), new Float64Array(3), { size: 3 })) {
    assert.equal(bits(v), "7ff8000000000000");
  }
  // A double rounds once: the float nearest to the double result.
  const third = apply(PGL4.identity(), Float64Array.of(1 / 3, 0, 0), new Float32Array(3),
    { size: 3 });
  assert.equal(third[0], Math.fround(1 / 3));
});

test("layouts and outs that do not fit are refused before any work", () => {
  const m = PGL4.identity();
  const points = new Float32Array(12).fill(5);
  const cases = [
    [() => apply(m, points, undefined, { size: 2 }), RangeError],
    [() => apply(m, points, undefined, { size: 3, stride: 2 }), RangeError],
    [() => apply(m, points, undefined, { size: 3, offset: -1 }), RangeError],
    [() => apply(m, points, undefined, { size: 3, stride: 1.5 }), RangeError],
    [() => apply(m, points, undefined, { size: "3" }), TypeError],
    [() => apply(m, points, undefined, 3), TypeError],
    [() => apply(m, points, undefined, { size: 4, offset: 2 }), RangeError],
    [() => apply(m, points, undefined, { size: 3, stride: 5 }), RangeError],
    [() => apply(m, points, new Float32Array(9), { size: 3 }), RangeError],
    [() => apply(m, points, points.subarray(3), { size: 3 }), RangeError],
    [() => apply(m, points, points, { size: 3, outStride: 4 }), RangeError],
    [() => apply(m, points, new Float64Array(11), { size: 3, outStride: 3, outOffset: 0 }),
      RangeError],
    [() => normalize(points, undefined, { size: 3 }), RangeError],
    [() => cartesian3(points, points, { stride: 4 }), RangeError],
  ];
  for (const [call, error] of cases) {
    assert.throws(call, error, call.toString());
    assert.ok(points.every((v) => v === 5), call.toString());
  }
  // A stride beyond the last point's end needs no room after it.
  assert.equal(apply(m, new Float32Array(11), undefined, { size: 3, stride: 8 }).length, 6);
  assert.throws(() => apply(m, new Float32Array(10), undefined, { size: 3, stride: 8 }),
    RangeError);
  assert.equal(apply(m, new Float32Array(0), undefined, { size: 3 }).length, 0);
});
