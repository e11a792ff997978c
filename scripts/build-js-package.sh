#!/usr/bin/env bash
# Builds the JavaScript package: the WebAssembly modules with Debian's
# emscripten (the `wasm` preset, whose build the web example and the
# determinism check share), then the package directory build/js/package
# (quarn.js with quarn-loader.js and quarn-elementary.js, quarn.d.ts, the
# modules quarn.wasm, quarn-elementary.wasm and quarn-digest.wasm and each
# base64-encoded in NAME-wasm.js for where the file cannot be fetched,
# package.json with the library's version, README.md, LICENSE), and packs it
# into build/js/quarn-<version>.tgz with npm.
#   scripts/build-js-package.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/js
stage=$out/package

# Debian's emscripten (with node-acorn for its optimizer, on the machine's
# node); npm from Debian only when the machine has none.
"$root/scripts/install-missing.sh" emscripten node-acorn
command -v npm >/dev/null || "$root/scripts/install-missing.sh" npm
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

cd "$root"
cmake --preset wasm >/dev/null
cmake --build --preset wasm --target quarn-js-module quarn-js-elementary quarn-js-digest >/dev/null

rm -rf "$stage"
mkdir -p "$stage"
cp js/quarn.js js/quarn-loader.js js/quarn-elementary.js js/quarn.d.ts js/README.md LICENSE \
  build/wasm/js/package.json "$stage/"
for module in quarn quarn-elementary quarn-digest; do
  cp "build/wasm/js/$module.wasm" "$stage/"
  {
    printf '// The WebAssembly module %s.wasm, base64-encoded (scripts/build-js-package.sh).\n' "$module"
    printf 'export default "'
    base64 -w0 "build/wasm/js/$module.wasm"
    printf '";\n'
  } >"$stage/$module-wasm.js"
done

version=$(sed -n 's/^#define QUARN_VERSION_STRING "\(.*\)"$/\1/p' include/quarn/version.hpp)
rm -f "$out/quarn-$version.tgz"
(cd "$stage" && npm pack --pack-destination "$out" --no-update-notifier --loglevel=error >/dev/null)
if [ ! -f "$out/quarn-$version.tgz" ]; then
  echo "js: npm pack left no $out/quarn-$version.tgz" >&2
  exit 1
fi
echo "js: $out/quarn-$version.tgz"
