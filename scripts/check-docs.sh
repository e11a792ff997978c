#!/usr/bin/env bash
# Builds the API reference (the `docs` target: Doxygen over the public
# headers) and fails on any Doxygen warning: a public declaration without a
# comment, a parameter without its @param, a result without its @return, a
# reference that does not resolve. The HTML lands in build/docs/docs/html.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/docs

need=()
for pkg in doxygen cmake ninja-build g++; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_SELFCHECK=OFF \
  -DQUARN_BUILD_DIGEST=OFF -DQUARN_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target docs
echo "docs: the API reference builds without a warning: $build/docs/html/index.html"
