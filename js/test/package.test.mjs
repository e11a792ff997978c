// The installed package as a whole: its exports match its declarations, its
// version is the library's, and its digest is the native program's.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import * as quarn from "quarn";

import { bits } from "./support.mjs";

const require = createRequire(import.meta.url);
const packageJson = require.resolve("quarn/package.json");
const packageDir = dirname(packageJson);

test("the runtime exports are exactly the declared ones", () => {
  const declarations = readFileSync(join(packageDir, "quarn.d.ts"), "utf8");
  const pattern = /^export declare (?:const|function|class) (\w+)/gm;
  const declared = new Set(Array.from(declarations.matchAll(pattern), (m) => m[1]));
  assert.deepEqual(Object.keys(quarn).sort(), [...declared].sort());
});

test("the version is the package's", () => {
  const { version } = JSON.parse(readFileSync(packageJson, "utf8"));
  assert.match(version, /^\d+\.\d+\.\d+$/);
  assert.equal(quarn.version, version);
});

// QUARN_NATIVE_DIGEST names a file with the output of the native
// quarn-digest built from the same sources (scripts/check-js.sh sets it).
test("digest() is the last line of the native quarn-digest", async (t) => {
  const file = process.env.QUARN_NATIVE_DIGEST;
  if (!file) {
    t.skip("QUARN_NATIVE_DIGEST is not set");
    return;
  }
  const lines = readFileSync(file, "utf8").trim().split("\n");
  const native = lines[lines.length - 1].match(/^all\s+([0-9a-f]{16})$/);
  assert.ok(native, `no digest line at the end of ${file}`);
  assert.equal(await quarn.digest(), native[1]);
  // Again, from the module compiled on the first call.
  assert.equal(await quarn.digest(), native[1]);
});

test("CommonJS loads the package with import(), as the README says", () => {
  const code = `import("quarn").then((q) => {
    process.stdout.write(String(q.PGL4.mul(q.pglTranslate(1, 2, 3), q.PGL4.identity()).data[13]));
  });`;
  const done = spawnSync(process.execPath, ["--input-type=commonjs", "-e", code],
    { cwd: dirname(dirname(packageDir)) });
  assert.equal(done.status, 0, done.stderr.toString());
  assert.equal(done.stdout.toString(), "2");
});

test("the modules load from their .wasm files, and from the embedded copies without them",
  async () => {
  const scratch = mkdtempSync(join(tmpdir(), "quarn-"));
  const modules = ["quarn", "quarn-elementary", "quarn-digest"];
  try {
    for (const [name, suffix] of [["file", ".wasm"], ["embedded", "-wasm.js"]]) {
      const dir = join(scratch, name);
      mkdirSync(dir);
      for (const file of ["quarn.js", "quarn-loader.js", "quarn-elementary.js",
                          ...modules.map((module) => module + suffix)]) {
        copyFileSync(join(packageDir, file), join(dir, file));
      }
      const copy = await import(pathToFileURL(join(dir, "quarn.js")).href);
      assert.equal(bits(copy.pglRotateZ(0.3).data[0]), bits(quarn.pglRotateZ(0.3).data[0]), name);
      const cloud = Float64Array.of(1, 2, 3, 1, -4, 5, 0.5, 0);
      const m = quarn.pglRotateAxis(1, 2, 3, 0.7);
      assert.deepEqual(Array.from(copy.apply(m, cloud), bits),
        Array.from(quarn.apply(m, cloud), bits), name);
      assert.equal(copy.orient(...[0, 1, 2, 3].map((i) => new quarn.HomVec4(i, i * i, 1, 1))),
        quarn.orient(...[0, 1, 2, 3].map((i) => new quarn.HomVec4(i, i * i, 1, 1))), name);
      if (name === "embedded") {
        assert.equal(await copy.digest(), await quarn.digest(), name);
      }
    }
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});
