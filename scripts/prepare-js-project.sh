#!/usr/bin/env bash
# What the JavaScript package's checks start from: the packed package
# (scripts/build-js-package.sh), the output of the native quarn-digest built
# from the same sources in build/js/native-digest.txt and the native
# reference tool build/js/native-reference (build tree
# build/web-native, which the web example's native program shares), and an
# empty npm project, build/js/project, with the tarball installed into it
# offline, as a user would install it.
#   scripts/prepare-js-project.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/js
native=$root/build/web-native
project=$out/project

"$root/scripts/build-js-package.sh"
version=$(sed -n 's/^#define QUARN_VERSION_STRING "\(.*\)"$/\1/p' "$root/include/quarn/version.hpp")

cmake -S "$root" -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DQUARN_WERROR=ON -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=ON \
  -DQUARN_BUILD_EXAMPLES=OFF -DQUARN_BUILD_WEB_EXAMPLE=ON >/dev/null
cmake --build "$native" --target quarn-digest >/dev/null
"$native/bin/quarn-digest" >"$out/native-digest.txt"
# The native library's own results, which the builders' and the kernels'
# tests and the browser page ask for: the Python tests' reference tool,
# linked with that native library.
if [ ! "$out/native-reference" -nt "$native/src/libquarn.a" ] ||
   [ ! "$out/native-reference" -nt "$root/tests/python/reference_tool.cpp" ]; then
  g++ -std=c++20 -O2 -ffp-contract=off -I"$root/include" "$root/tests/python/reference_tool.cpp" \
    "$native/src/libquarn.a" -o "$out/native-reference"
fi

rm -rf "$project"
mkdir -p "$project"
printf '{ "name": "quarn-js-check", "private": true, "type": "module" }\n' >"$project/package.json"
(cd "$project" && npm install --offline --no-audit --no-fund --no-update-notifier \
  "$out/quarn-$version.tgz" >/dev/null)
echo "js: quarn $version installed into $project"
