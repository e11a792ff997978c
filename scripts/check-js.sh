#!/usr/bin/env bash
# The JavaScript package in node and in TypeScript: installs the packed
# package into an empty npm project (scripts/prepare-js-project.sh), runs the
# package's tests there with node's test runner against the installed
# package (js/test; the digest test compares with the native quarn-digest,
# the builders' test with the native library through the reference tool),
# and has tsc --noEmit --strict check a small TypeScript user against the
# installed declarations (with Debian's TypeScript and with js/dev's
# TypeScript 5); runs the README's JavaScript example there too.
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
echo "js: the package works from node and from TypeScript"
