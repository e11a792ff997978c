// The operations that run in plain JavaScript, on a fixed table of inputs:
// random elements mixed with special values (zeros of both signs,
// infinities, NaNs with and without payloads, subnormals, the largest and
// the tiniest doubles, values whose products overflow or underflow), and
// rows made only of them. Shared by kernels.test.mjs, which compares every
// result with the native library's, by the browser page, which hashes the
// results Chromium computes, and by native-kernels.mjs, which hashes the
// native library's results for the page to compare with. No node API here:
// the page imports it too.

import { SplitMix64 } from "./split-mix64.mjs";

// Bit patterns: written into Float64Arrays as such, never through a number.
const SPECIAL_BITS = [
  0x0000000000000000n, 0x8000000000000000n, 0x7ff0000000000000n, 0xfff0000000000000n,
  0x7ff8000000000000n, 0xfff8000000000000n, 0x7ff8000000000123n, 0xfff80000deadbeefn,
  0x7ff0000000000001n, 0x0000000000000001n, 0x8000000000000001n, 0x000fffffffffffffn,
  0x0010000000000000n, 0x7fefffffffffffffn, 0xffefffffffffffffn,
];
const SPECIAL_VALUES = [1e300, -1e300, 1e200, -1e-200, 1e-160, 1e154, 1e-300, 1e-15, 1, -1, 0.5,
  3, 1e16, -1e16];
const SPECIALS = (() => {
  const values = new Float64Array(SPECIAL_BITS.length + SPECIAL_VALUES.length);
  new BigUint64Array(values.buffer).set(SPECIAL_BITS);
  values.set(SPECIAL_VALUES, SPECIAL_BITS.length);
  return values;
})();

// `count` doubles: one in `rate` a special value, the rest ordinary ones of
// several magnitudes (uniform in [-100, 100), times 2^-60 .. 2^60 now and
// then), or, with `rate` 1, specials only; with `sparse`, half of them
// +0 or -0 (for sums of zero products, whose sign the order decides).
function fill(rng, count, rate, sparse) {
  const out = new Float64Array(count);
  for (let i = 0; i < count; ++i) {
    const r = rng.next();
    if (sparse && (r & 0x300n) !== 0n) {
      out[i] = (r & 0x400n) === 0n ? 0 : -0;
    } else if (r % BigInt(rate) === 0n) {
      out[i] = SPECIALS[Number((r >> 8n) % BigInt(SPECIALS.length))];
    } else {
      const unit = Number(r >> 11n) * 2 ** -53;
      const scale = (r & 0xffn) < 16n ? 2 ** (Number((r >> 16n) % 121n) - 60) : 1;
      out[i] = (unit * 200 - 100) * scale;
    }
  }
  return out;
}

// The operations: how many doubles each takes, and what it computes in the
// package (the results as a Float64Array, for their bits). The names are
// the native reference tool's.
export const OPERATIONS = {
  mul: [32, (q, a) => q.PGL4.mul(new q.PGL4(a.subarray(0, 16)), new q.PGL4(a.subarray(16))).data],
  apply: [20, (q, a) => {
    const p = new q.PGL4(a.subarray(0, 16)).apply(new q.HomVec4(a[16], a[17], a[18], a[19]));
    return Float64Array.of(p.x, p.y, p.z, p.w);
  }],
  transpose: [16, (q, a) => new q.PGL4(a).transpose().data],
  det: [16, (q, a) => Float64Array.of(new q.PGL4(a).det())],
  adjugate: [16, (q, a) => new q.PGL4(a).adjugate().data],
  closed_form_inverse: [16, (q, a) => new q.PGL4(a).closedFormInverse().data],
  dot: [8, (q, a) => Float64Array.of(new q.HomVec4(a[0], a[1], a[2], a[3]).dot(
    new q.HomVec4(a[4], a[5], a[6], a[7])))],
  translate: [3, (q, a) => q.pglTranslate(a[0], a[1], a[2]).data],
  scale: [3, (q, a) => q.pglScale(a[0], a[1], a[2]).data],
};

// The table: for each operation, `count` argument lists: random with
// specials, then a quarter with many zeros, then an eighth of specials only.
export function kernelCases(count = 2000) {
  const rng = new SplitMix64(0x5eed);
  const cases = [];
  for (const [op, [width]] of Object.entries(OPERATIONS)) {
    for (let i = 0; i < count; ++i) {
      const specialsOnly = i >= count - count / 8;
      const sparse = !specialsOnly && i >= count - (3 * count) / 8;
      cases.push([op, fill(rng, width, specialsOnly ? 1 : 9, sparse)]);
    }
  }
  return cases;
}

// FNV-1a over the bytes of every result in order, as 16 hexadecimal digits.
export function hashResults(results) {
  let h = 0xcbf29ce484222325n;
  for (const r of results) {
    for (const byte of new Uint8Array(r.buffer, r.byteOffset, r.byteLength)) {
      h = BigInt.asUintN(64, (h ^ BigInt(byte)) * 0x100000001b3n);
    }
  }
  return h.toString(16).padStart(16, "0");
}

// What the package computes for every case.
export function packageResults(quarn, cases) {
  return cases.map(([op, args]) => OPERATIONS[op][1](quarn, args));
}

// The reference tool's request line for a case: the operation and its
// arguments' bit patterns.
export function requestLine([op, args]) {
  const words = Array.from(new BigUint64Array(args.slice().buffer),
    (b) => b.toString(16).padStart(16, "0"));
  return [op, ...words].join(" ");
}

// A reply line of the reference tool as a Float64Array with those bits.
export function replyValues(line) {
  const words = line.trim().split(" ");
  return new Float64Array(BigUint64Array.from(words, (w) => BigInt(`0x${w}`)).buffer);
}
