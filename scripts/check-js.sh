#!/usr/bin/env bash
# The JavaScript package in node and in TypeScript: installs the packed
# package into an empty npm project (scripts/prepare-js-project.sh), runs the
# package's tests there with node's test runner against the installed
# package (js/test; the digest test compares with the native quarn-digest,
# the builders' test with the native library through the reference tool),
# and has tsc --noEmit --strict check a small TypeScript user against the
# installed declarations (with Debian's TypeScript and with js/dev's
# TypeScript 5); runs the README's JavaScript example there too, and checks
# the gzipped size of a small page bundled by esbuild (at most 60 KB).
# The browser is scripts/check-web.sh's part.
#   scripts/check-js.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
project=$root/build/js/project

"$root/scripts/prepare-js-project.sh"
command -v tsc >/dev/null || "$root/scripts/install-missing.sh" node-typescript

mkdir -p "$project/test"
cp "$root"/js/test/*.mjs "$project/test/"
cp "$root/js/test/typescript/user.mts" "$project/"
cd "$project"
echo "js: node $(node --version), the package's tests"
QUARN_NATIVE_DIGEST=$root/build/js/native-digest.txt \
  QUARN_NATIVE_REFERENCE=$root/build/js/native-reference node --test test/
echo "js: the README's example"
awk '/^## JavaScript and TypeScript/ { section = 1 }
     section && /^```js$/ { code = 1; next }
     code && /^```$/ { exit }
     code { print }' "$root/README.md" >readme-example.mjs
[ -s readme-example.mjs ] || { echo "js: no JavaScript example in README.md" >&2; exit 1; }
node readme-example.mjs
echo "js: tsc $(tsc --version | sed 's/^Version //') --noEmit --strict on a TypeScript user"
tsc --noEmit --strict --module node16 --moduleResolution node16 --target es2022 user.mts
# TypeScript 5.7 and newer type typed arrays by their buffer (results must be
# Float64Array<ArrayBuffer> to go into a Blob): the same user under the
# TypeScript of js/dev (from npm, pinned by its lock file).
tools=$root/build/js/dev-tools
"$root/scripts/install-js-dev-tools.sh"
echo "js: tsc $("$tools/node_modules/.bin/tsc" --version | sed 's/^Version //') --noEmit --strict on the same user"
"$tools/node_modules/.bin/tsc" --noEmit --strict --module node16 --moduleResolution node16 \
  --target es2022 user.mts
# The size of a small page: one that imports PGL4, HomVec4 and apply,
# bundled by js/dev's esbuild as docs/performance.md describes, with
# everything it loads (the bundle, its static chunks and each WebAssembly
# module that the bundle names), gzipped file by file; run once in node
# from beside its modules. Fails above 60 KB gzipped.
echo "js: the size of a page that imports PGL4, HomVec4 and apply"
rm -rf page
mkdir -p page
cat >page/page.mjs <<'PAGE'
import { HomVec4, PGL4, apply } from "quarn";
const m = PGL4.mul(new PGL4([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1]), PGL4.identity());
const p = m.apply(new HomVec4(1, 2, 3, 1));
const cloud = apply(m, new Float64Array([1, 2, 3, 1]));
console.log(`js: the page computes ${p.x} ${cloud[1]}`);
PAGE
"$tools/node_modules/.bin/esbuild" page/page.mjs --bundle --minify --format=esm --target=es2022 \
  --splitting --outdir=page/out --log-level=warning
loaded=(page/out/page.js)
for chunk in $(grep -o 'from"\./chunk-[A-Za-z0-9]*\.js"' page/out/page.js | sed 's/^from"\.\///; s/"$//'); do
  loaded+=("page/out/$chunk")
done
for module in $(grep -o 'new URL("\./[a-z-]*\.wasm"' page/out/page.js | sed 's/^new URL("\.\///; s/"$//'); do
  cp "node_modules/quarn/$module" page/out/
  loaded+=("page/out/$module")
done
[ -e page/out/quarn.wasm ] || { echo "js: the page's bundle names no quarn.wasm" >&2; exit 1; }
node page/out/page.js
total=0
for file in "${loaded[@]}"; do
  size=$(gzip -9c "$file" | wc -c)
  total=$((total + size))
  echo "js:   $(basename "$file"): $(wc -c <"$file") bytes, $size gzipped"
done
echo "js: the page loads $total bytes gzipped (at most 61440)"
if [ "$total" -gt 61440 ]; then
  echo "js: the page is over 60 KB gzipped" >&2
  exit 1
fi
echo "js: the package works from node and from TypeScript"
