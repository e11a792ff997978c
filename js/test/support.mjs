// Helpers of the package's tests: bit patterns of numbers, and comparisons
// that look at every bit (the sign of zero and NaN bits included).
import assert from "node:assert/strict";

import { SplitMix64 } from "./split-mix64.mjs";

export { SplitMix64 };

const view = new DataView(new ArrayBuffer(8));

// The 16 hexadecimal digits of a number's bit pattern as a double.
export function bits(v) {
  view.setFloat64(0, v);
  return view.getBigUint64(0).toString(16).padStart(16, "0");
}

// The number with this bit pattern (16 hexadecimal digits).
export function fromBits(hex) {
  view.setBigUint64(0, BigInt(`0x${hex}`));
  return view.getFloat64(0);
}

// Asserts that two lists of numbers have the same bits, naming the first
// element that differs. A NaN matches any NaN: the module computes the
// canonical quiet NaN, but a JavaScript engine may change a NaN's bits in a
// number, and the scalar functions return numbers (assertCanonicalNaNs
// checks the arrays the batch operations write). With `nanBits`, NaNs must
// match bit for bit too: for values that are only moved, never computed.
export function assertSameBits(actual, expected, what = "", { nanBits = false } = {}) {
  assert.equal(actual.length, expected.length, `${what}: length`);
  for (let i = 0; i < expected.length; ++i) {
    const a = actual[i];
    const e = expected[i];
    if (!nanBits && Number.isNaN(a) && Number.isNaN(e)) {
      continue;
    }
    if (bits(a) !== bits(e)) {
      assert.fail(`${what}[${i}]: ${a} (${bits(a)}), expected ${e} (${bits(e)})`);
    }
  }
}

// Asserts that every NaN among the values has the canonical quiet NaN's
// bits, which every NaN the module computes has: for the Float64Arrays the
// batch operations write, whose elements travel as bit patterns.
export function assertCanonicalNaNs(values, what = "") {
  for (let i = 0; i < values.length; ++i) {
    if (Number.isNaN(values[i]) && bits(values[i]) !== "7ff8000000000000") {
      assert.fail(`${what}[${i}]: NaN ${bits(values[i])}, expected 7ff8000000000000`);
    }
  }
}

export function pointValues(p) {
  return [p.x, p.y, p.z, p.w];
}

export function assertPoint(actual, expected, what = "point") {
  assertSameBits(pointValues(actual), pointValues(expected), what);
}

export function assertMatrix(actual, expected, what = "matrix") {
  assertSameBits(Array.from(actual.data), Array.from(expected.data), what);
}


// Numbers that meet every threshold and special case of the kernel: zeros of
// both signs, infinities, NaNs of both signs with and without a payload and a
// signalling one, subnormals, the largest doubles, and values at and around
// 1e-15, 1e-6 and 1. Written as bit patterns straight into a Float64Array,
// which keeps NaN bits where a plain array may not.
export const specialValues = (() => {
  const patterns = [
    "0000000000000000", "8000000000000000", "7ff0000000000000", "fff0000000000000",
    "7ff8000000000000", "fff8000000000000", "7ff8000000000123", "fff80000deadbeef",
    "7ff0000000000001", "0000000000000001", "8000000000000001", "000fffffffffffff",
    "0010000000000000", "7fefffffffffffff", "ffefffffffffffff",
  ];
  const ordinary = [1e300, -1e-300, 1e-15, 9.999999999999999e-16, 1.0000000000000002e-15, 1e-16,
    1e-6, -1e-6, 9.999999999999999e-7, 1, -1, 0.5, 2, 3];
  const values = new Float64Array(patterns.length + ordinary.length);
  const words = new DataView(values.buffer);
  patterns.forEach((hex, i) => words.setBigUint64(8 * i, BigInt(`0x${hex}`), true));
  values.set(ordinary, patterns.length);
  return values;
})();

// `count` points: coordinates drawn mostly from [-100, 100), every few a
// special value, and some weights 0 or tiny (points at infinity).
export function makeCloud(count, seed) {
  const rng = new SplitMix64(seed);
  const cloud = new Float64Array(4 * count);
  for (let i = 0; i < cloud.length; ++i) {
    const r = rng.next();
    if (r % 11n === 0n) {
      cloud[i] = specialValues[Number((r >> 8n) % BigInt(specialValues.length))];
    } else {
      cloud[i] = rng.unit() * 200 - 100;
    }
  }
  for (let i = 3; i < cloud.length; i += 16) {
    cloud[i] = 0;
  }
  return cloud;
}
