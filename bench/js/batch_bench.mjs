// The JavaScript side of the JavaScript benchmark: the package's batch
// apply, normalize, cartesian3 and fsDistance over the same clouds as
// native_peer.cpp, each call as a user makes it: on ordinary Float64Arrays
// (side "wasm", copied into the module's memory and back, chunk by chunk),
// and on arrays of a Workspace (side "wasm-workspace", no copies). Prints
// one line per operation and side:
//   RESULT <side> <operation> <best ms> <checksum of the result's bytes>
// where the best time is the shortest of the timed calls, as on the native
// side.
//   node batch_bench.mjs <path of quarn.js> [points] [repeats]
import { pathToFileURL } from "node:url";

const [modulePath, pointsArg = "1000000", repeatsArg = "9"] = process.argv.slice(2);
const quarn = await import(pathToFileURL(modulePath).href);
const n = Number(pointsArg);
const repeats = Number(repeatsArg);

// xorshift32, as in cloud.hpp: (s / 2^32) * 200 - 100 rounds the same way.
function cloud(count, seed) {
  let s = seed >>> 0;
  const coordinate = () => {
    s ^= s << 13;
    s >>>= 0;
    s ^= s >>> 17;
    s ^= s << 5;
    s >>>= 0;
    return (s / 4294967296) * 200 - 100;
  };
  const points = new Float64Array(4 * count);
  for (let i = 0; i < count; ++i) {
    points[4 * i] = coordinate();
    points[4 * i + 1] = coordinate();
    points[4 * i + 2] = coordinate();
    points[4 * i + 3] = i % 16 === 7 ? 0 : 1;
  }
  return points;
}

// FNV-1a, 32 bits, over the bytes of the result, as in native_peer.cpp.
function checksum(array) {
  const bytes = new Uint8Array(array.buffer, array.byteOffset, array.byteLength);
  let h = 2166136261;
  for (let i = 0; i < bytes.length; ++i) {
    h = Math.imul(h ^ bytes[i], 16777619) >>> 0;
  }
  return h.toString(16).padStart(8, "0");
}

// At least 3 calls and 0.3 s of warm-up: V8 runs a WebAssembly function in
// its baseline code first and in optimised code from a later call on.
function bestMs(f) {
  const warm = performance.now();
  for (let i = 0; i < 3 || performance.now() - warm < 300; ++i) {
    f();
  }
  let best = Infinity;
  for (let i = 0; i < repeats; ++i) {
    const start = performance.now();
    f();
    best = Math.min(best, performance.now() - start);
  }
  return best;
}

async function run(side, alloc) {
  const a = alloc(4 * n);
  a.set(cloud(n, 1));
  const b = alloc(4 * n);
  b.set(cloud(n, 2));
  const points = alloc(4 * n);
  const triples = alloc(3 * n);
  const distances = alloc(n);
  const m = quarn.PGL4.mul(quarn.pglTranslate(1, 2, 3), quarn.pglRotateZ(0.5));
  const line = (op, ms, result) =>
    console.log(`RESULT ${side} ${op} ${ms.toFixed(4)} ${checksum(result)}`);
  line("apply", bestMs(() => quarn.apply(m, a, points)), points);
  line("normalize", bestMs(() => quarn.normalize(a, points)), points);
  line("cartesian3", bestMs(() => quarn.cartesian3(a, triples)), triples);
  line("fsDistance", bestMs(() => quarn.fsDistance(a, b, distances)), distances);
}

await run("wasm", (length) => new Float64Array(length));
const workspace = await quarn.Workspace.create(16 * n + 8);
await run("wasm-workspace", (length) => workspace.alloc(length));
