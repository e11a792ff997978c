// The package's scalar PGL4.mul and PGL4.apply beside gl-matrix's
// mat4.multiply and vec4.transformMat4 (its Float64Array build), in one node
// process: rounds in which every contestant runs once, in an order that
// turns from round to round, each timing 10^5 calls over 64 different
// operands by the process's CPU time (less disturbed than the wall clock on
// a shared machine); prints per contestant the median ns per call over the
// rounds:
//   SCALAR <contestant> <median ns> <min ns> <max ns>
// and checks first that both libraries give the same bits on these
// operands (gl-matrix's sums are quarn's order, bar the +0 they start
// from, which changes nothing on these operands).
//   node scalar_bench.mjs <path of quarn.js> <path of gl-matrix's esm/index.js> [rounds]
import { pathToFileURL } from "node:url";

const [quarnPath, glPath, roundsArg = "21"] = process.argv.slice(2);
const quarn = await import(pathToFileURL(quarnPath).href);
const gl = await import(pathToFileURL(glPath).href);
gl.glMatrix.setMatrixArrayType(Float64Array);
const rounds = Number(roundsArg);
const CALLS = 100000;
const K = 64;

let s = 12345;
const random = () => {
  s = (s * 1103515245 + 12345) % 2147483648;
  return (s / 2147483648) * 4 - 2;
};
const qa = [];
const qb = [];
const ga = [];
const gb = [];
const qp = [];
const gp = [];
for (let i = 0; i < K; ++i) {
  const a = Array.from({ length: 16 }, random);
  const b = Array.from({ length: 16 }, random);
  const p = Array.from({ length: 4 }, random);
  qa.push(quarn.PGL4.init(a));
  qb.push(quarn.PGL4.init(b));
  ga.push(gl.mat4.clone(a));
  gb.push(gl.mat4.clone(b));
  qp.push(new quarn.HomVec4(p[0], p[1], p[2], p[3]));
  gp.push(gl.vec4.clone(p));
}
for (let i = 0; i < K; ++i) {
  const mine = quarn.PGL4.mul(qa[i], qb[i]).data;
  const theirs = gl.mat4.multiply(gl.mat4.create(), ga[i], gb[i]);
  const image = qa[i].apply(qp[i]);
  const theirImage = gl.vec4.transformMat4(gl.vec4.create(), gp[i], ga[i]);
  const same = mine.every((v, k) => Object.is(v, theirs[k])) &&
    [image.x, image.y, image.z, image.w].every((v, k) => Object.is(v, theirImage[k]));
  if (!same) {
    console.error("scalar_bench: quarn and gl-matrix differ on operand", i);
    process.exit(1);
  }
}

let sink = 0;
const outMatrix = new quarn.PGL4();
const outPoint = new quarn.HomVec4(0, 0, 0, 0);
const glMatrixOut = gl.mat4.create();
const glPointOut = gl.vec4.create();
const contestants = {
  "quarn PGL4.mul(a, b, out)": () => {
    for (let i = 0; i < CALLS; ++i) {
      quarn.PGL4.mul(qa[i & 63], qb[i & 63], outMatrix);
      sink += outMatrix.data[i & 15];
    }
  },
  "gl-matrix mat4.multiply(out, a, b)": () => {
    for (let i = 0; i < CALLS; ++i) {
      gl.mat4.multiply(glMatrixOut, ga[i & 63], gb[i & 63]);
      sink += glMatrixOut[i & 15];
    }
  },
  "quarn PGL4.mul(a, b)": () => {
    for (let i = 0; i < CALLS; ++i) {
      sink += quarn.PGL4.mul(qa[i & 63], qb[i & 63]).data[i & 15];
    }
  },
  "gl-matrix mat4.multiply(mat4.create(), a, b)": () => {
    for (let i = 0; i < CALLS; ++i) {
      sink += gl.mat4.multiply(gl.mat4.create(), ga[i & 63], gb[i & 63])[i & 15];
    }
  },
  "quarn m.apply(p, out)": () => {
    for (let i = 0; i < CALLS; ++i) {
      qa[i & 63].apply(qp[i & 63], outPoint);
      sink += outPoint.y;
    }
  },
  "gl-matrix vec4.transformMat4(out, p, m)": () => {
    for (let i = 0; i < CALLS; ++i) {
      gl.vec4.transformMat4(glPointOut, gp[i & 63], ga[i & 63]);
      sink += glPointOut[1];
    }
  },
  "quarn m.apply(p)": () => {
    for (let i = 0; i < CALLS; ++i) {
      sink += qa[i & 63].apply(qp[i & 63]).y;
    }
  },
  "gl-matrix vec4.transformMat4(vec4.create(), p, m)": () => {
    for (let i = 0; i < CALLS; ++i) {
      sink += gl.vec4.transformMat4(gl.vec4.create(), gp[i & 63], ga[i & 63])[1];
    }
  },
};

const names = Object.keys(contestants);
const times = Object.fromEntries(names.map((n) => [n, []]));
// Warm-up: every contestant long enough for V8's optimising compiler.
for (let r = 0; r < 5; ++r) {
  names.forEach((n) => contestants[n]());
}
for (let r = 0; r < rounds; ++r) {
  for (let k = 0; k < names.length; ++k) {
    const name = names[(k + r) % names.length];
    const start = process.cpuUsage();
    contestants[name]();
    const used = process.cpuUsage(start);
    times[name].push(((used.user + used.system) * 1e3) / CALLS);
  }
}
const median = (v) => {
  const sorted = [...v].sort((x, y) => x - y);
  return sorted[sorted.length >> 1];
};
for (const name of names) {
  const t = times[name];
  console.log(`SCALAR ${name.replaceAll(" ", "_")} ${median(t).toFixed(2)} ` +
    `${Math.min(...t).toFixed(2)} ${Math.max(...t).toFixed(2)}`);
}
if (sink === 0.5) {
  console.log("");
}
