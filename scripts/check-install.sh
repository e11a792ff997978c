#!/usr/bin/env bash
# Installs the library into a scratch prefix, then configures, builds and runs
# the consumer in examples/consumer against the installed package, through
# CMake's find_package and through pkg-config.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/install-check
prefix=$build/prefix
rm -rf "$build"

cmake -S "$root" -B "$build/quarn" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=OFF >/dev/null
cmake --build "$build/quarn"
cmake --install "$build/quarn" --prefix "$prefix"

cmake -S "$root/examples/consumer" -B "$build/consumer" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$build/consumer"
"$build/consumer/consumer"

PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name quarn.pc)")
export PKG_CONFIG_PATH
# shellcheck disable=SC2046
g++ -o "$build/consumer-pc" "$root/examples/consumer/main.cpp" $(pkg-config --cflags --libs quarn)
"$build/consumer-pc"
echo "install: the consumer builds and runs against the installed package"
