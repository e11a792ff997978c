// The operations that run in plain JavaScript against the native library,
// bit for bit, NaN bits included (asked of the native library through
// tests/python/reference_tool.cpp, named in QUARN_NATIVE_REFERENCE), on the
// table of kernel-cases.mjs; and with outs, in place and aliased, against
// themselves. The browser page checks the same table in Chromium.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";

import * as quarn from "quarn";
import { HomVec4, PGL4 } from "quarn";

import {
  OPERATIONS, hashResults, kernelCases, packageResults, replyValues, requestLine,
} from "./kernel-cases.mjs";
import { assertSameBits, bits } from "./support.mjs";

const cases = kernelCases();

test("every operation in JavaScript has native quarn's bits", (t) => {
  if (!process.env.QUARN_NATIVE_REFERENCE) {
    t.skip("QUARN_NATIVE_REFERENCE is not set");
    return;
  }
  const done = spawnSync(process.env.QUARN_NATIVE_REFERENCE,
    { input: `${cases.map(requestLine).join("\n")}\n`, maxBuffer: 1 << 28 });
  assert.equal(done.status, 0, `the native reference failed: ${done.stderr}`);
  const expected = done.stdout.toString().trim().split("\n").map(replyValues);
  const actual = packageResults(quarn, cases);
  assert.equal(actual.length, expected.length);
  const counts = {};
  actual.forEach((values, i) => {
    const [op, args] = cases[i];
    assertSameBits(values, expected[i], `${op}(${Array.from(args, bits).join(" ")})`,
      { nanBits: true });
    counts[op] = (counts[op] ?? 0) + 1;
  });
  assert.deepEqual(Object.keys(counts), Object.keys(OPERATIONS));
  assert.equal(hashResults(actual), hashResults(expected));
});

test("the table meets NaNs, infinities, signed zeros and subnormals in every operation", () => {
  const results = packageResults(quarn, cases);
  for (const op of Object.keys(OPERATIONS)) {
    const values = results.filter((_, i) => cases[i][0] === op).flatMap((r) => Array.from(r));
    assert.ok(values.some(Number.isNaN), `${op}: a NaN`);
    // (An infinite cofactor comes with an infinite or NaN determinant.)
    assert.ok(values.some((v) => Math.abs(v) === Infinity) || op === "closed_form_inverse",
      `${op}: an infinity`);
    // Sums from +0 (mul, apply) and 0 - minor (adjugate) never give -0.
    if (["transpose", "closed_form_inverse", "translate", "scale"].includes(op)) {
      assert.ok(values.some((v) => Object.is(v, -0)), `${op}: a -0`);
    }
    assert.ok(values.some((v) => v !== 0 && Math.abs(v) < 2 ** -1022) || op === "det",
      `${op}: a subnormal`);
  }
  // Some argument NaNs carry a payload or a sign, which the results never do.
  const computed = results.filter((_, i) => !["transpose", "translate", "scale"]
    .includes(cases[i][0]));
  for (const r of computed) {
    for (const v of r) {
      if (Number.isNaN(v)) {
        assert.equal(bits(v), "7ff8000000000000");
      }
    }
  }
});

test("outs, in place and aliased, give the same bits as new results", () => {
  for (const [op, args] of cases.filter(([o]) => o === "mul").slice(0, 400)) {
    const a = new PGL4(args.subarray(0, 16));
    const b = new PGL4(args.subarray(16));
    const product = PGL4.mul(a, b);
    const out = new PGL4();
    assert.equal(PGL4.mul(a, b, out), out);
    assertSameBits(out.data, product.data, op, { nanBits: true });
    const left = a.clone();
    PGL4.mul(left, b, left);
    assertSameBits(left.data, product.data, "a * b into a", { nanBits: true });
    const right = b.clone();
    PGL4.mul(a, right, right);
    assertSameBits(right.data, product.data, "a * b into b", { nanBits: true });
    const square = a.clone();
    PGL4.mul(square, square, square);
    assertSameBits(square.data, PGL4.mul(a, a).data, "a * a into a", { nanBits: true });
    for (const name of ["transpose", "adjugate", "closedFormInverse"]) {
      const self = a.clone();
      assert.equal(self[name](self), self);
      assertSameBits(self.data, a[name]().data, `${name} into itself`, { nanBits: true });
    }
    const p = new HomVec4(args[16], args[17], args[18], args[19]);
    const image = a.apply(p);
    const into = p.clone();
    assert.equal(a.apply(into, into), into);
    assertSameBits(into.toArray(), image.toArray(), "apply into its point");
    // A plain object with data in any array-like form gives the same bits.
    assertSameBits(PGL4.mul({ data: Array.from(a.data) }, { data: b.data }).data, product.data,
      "from plain arrays");
  }
});
