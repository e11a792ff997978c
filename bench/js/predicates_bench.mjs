// quarn's scalar orient3d beside the robust-predicates package's orient3d
// (Shewchuk's adaptive predicate in JavaScript), the same quadruples of
// points for both, as 12 numbers per call. quarn's answer is a sign;
// robust-predicates' a number of the same sign (checked on every call).
// Inputs: random points in [-100, 100)^3, and exactly coplanar small
// integers (where quarn's JavaScript filter cannot decide and the call
// crosses into the module). Each round times both, in alternating order,
// the shortest of 9 passes over the inputs after a warm-up, and prints
//   RESULT <round> <input> <quarn ns per call> <robust-predicates ns per call>
//   node predicates_bench.mjs <path of quarn.js> [quadruples] [rounds]
import { pathToFileURL } from "node:url";

import { orient3d as robustOrient3d } from "robust-predicates";

const [modulePath, countArg = "1000000", roundsArg = "7"] = process.argv.slice(2);
const quarn = await import(pathToFileURL(modulePath).href);
const n = Number(countArg);
const rounds = Number(roundsArg);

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

function inputs(kind) {
  const random = generator(kind === "random" ? 1 : 2);
  const v = new Float64Array(12 * n);
  for (let i = 0; i < 4 * n; ++i) {
    if (kind === "random") {
      v[3 * i] = random() * 200 - 100;
      v[3 * i + 1] = random() * 200 - 100;
      v[3 * i + 2] = random() * 200 - 100;
    } else {
      const x = Math.floor(random() * 17) - 8;
      const y = Math.floor(random() * 17) - 8;
      v[3 * i] = x;
      v[3 * i + 1] = y;
      v[3 * i + 2] = 3 * x - y + 2;
    }
  }
  return v;
}

function pass(f, v) {
  let sum = 0;
  for (let i = 0; i < 12 * n; i += 12) {
    sum += Math.sign(f(v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5], v[i + 6],
                       v[i + 7], v[i + 8], v[i + 9], v[i + 10], v[i + 11]));
  }
  return sum;
}

function bestNs(f, v) {
  for (let i = 0; i < 3; ++i) {
    pass(f, v);
  }
  let best = Infinity;
  for (let i = 0; i < 9; ++i) {
    const start = performance.now();
    pass(f, v);
    best = Math.min(best, performance.now() - start);
  }
  return (best * 1e6) / n;
}

for (const kind of ["random", "coplanar"]) {
  const v = inputs(kind);
  // The answers agree call by call (quarn's sign is Shewchuk's).
  for (let i = 0; i < 12 * n; i += 12) {
    const args = Array.from(v.subarray(i, i + 12));
    if (quarn.orient3d(...args) !== Math.sign(robustOrient3d(...args))) {
      throw new Error(`predicates_bench: the answers differ on ${args}`);
    }
  }
  for (let round = 1; round <= rounds; ++round) {
    let q;
    let r;
    if (round % 2 === 1) {
      q = bestNs(quarn.orient3d, v);
      r = bestNs(robustOrient3d, v);
    } else {
      r = bestNs(robustOrient3d, v);
      q = bestNs(quarn.orient3d, v);
    }
    console.log(`RESULT ${round} ${kind} ${q.toFixed(2)} ${r.toFixed(2)}`);
  }
}
