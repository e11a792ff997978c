// quarn's scalar orient3d beside the robust-predicates package's orient3d
// (Shewchuk's adaptive predicate in JavaScript), the same quadruples of
// points for both, as 12 numbers per call. quarn's answer is a sign;
// robust-predicates' a number of the same sign (checked on every call).
// Inputs: random points in [-100, 100)^3, and exactly coplanar small
// integers (where quarn's JavaScript filter cannot decide and the call
// crosses into the module). The answers are compared on all the inputs;
// each round times both, in alternating order, as the shortest of 61
// passes over the first 50 000 quadruples after a warm-up, and prints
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

// One pass per candidate, each calling its function directly, as a user's
// code does: a pass shared by both would make the call site polymorphic,
// and V8 would then inline neither.
function passQuarn(v, count) {
  const f = quarn.orient3d;
  let sum = 0;
  for (let i = 0; i < 12 * count; i += 12) {
    sum += f(v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5], v[i + 6], v[i + 7],
             v[i + 8], v[i + 9], v[i + 10], v[i + 11]);
  }
  return sum;
}

function passRobust(v, count) {
  let sum = 0;
  for (let i = 0; i < 12 * count; i += 12) {
    sum += Math.sign(robustOrient3d(v[i], v[i + 1], v[i + 2], v[i + 3], v[i + 4], v[i + 5],
                                    v[i + 6], v[i + 7], v[i + 8], v[i + 9], v[i + 10],
                                    v[i + 11]));
  }
  return sum;
}

// The shortest of many passes over the first SLICE quadruples, in ns per
// call: a pass of a few milliseconds often runs whole between the other
// processes of a busy machine, and the shortest pass is the one that did.
const SLICE = Math.min(n, 50000);

function bestNs(pass, v) {
  for (let i = 0; i < 5; ++i) {
    pass(v, SLICE);
  }
  let best = Infinity;
  for (let i = 0; i < 61; ++i) {
    const start = performance.now();
    pass(v, SLICE);
    best = Math.min(best, performance.now() - start);
  }
  return (best * 1e6) / SLICE;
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
      q = bestNs(passQuarn, v);
      r = bestNs(passRobust, v);
    } else {
      r = bestNs(passRobust, v);
      q = bestNs(passQuarn, v);
    }
    console.log(`RESULT ${round} ${kind} ${q.toFixed(2)} ${r.toFixed(2)}`);
  }
}
