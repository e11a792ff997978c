#!/usr/bin/env bash
# Checks quarn as a package, the ways a user takes it:
# - installs it into a scratch prefix (headers, library, CMake package,
#   pkg-config file, licence), then configures, builds and runs every example
#   in examples/ against it through find_package;
# - builds examples/consumer through pkg-config, as C++20 and as C++23 (the
#   .pc file must not choose the language version);
# - builds examples/consumer against the build tree (-Dquarn_DIR=<build dir>);
# - adds quarn to a parent project with add_subdirectory and checks that the
#   parent's install installs nothing of quarn.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/install-check
prefix=$build/prefix
rm -rf "$build"

need=()
for pkg in cmake ninja-build g++ pkg-config; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq "${need[@]}" >/dev/null
fi

fail() {
  echo "install: $*" >&2
  exit 1
}

cmake -S "$root" -B "$build/quarn" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_WERROR=ON \
  -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=OFF \
  -DQUARN_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$build/quarn"
cmake --install "$build/quarn" --prefix "$prefix" >/dev/null
[ -f "$prefix/share/doc/quarn/LICENSE" ] || fail "the licence is not installed"

# Every example through find_package.
for example in consumer point_cloud panic_handler planet delaunay; do
  cmake -S "$root/examples/$example" -B "$build/$example" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_CXX_FLAGS="-Wall -Wextra -Wpedantic -Werror" >/dev/null
  cmake --build "$build/$example" >/dev/null
  status=0
  "$build/$example/$example" >"$build/$example.out" 2>&1 || status=$?
  if [ "$example" = panic_handler ]; then
    # Ends through its own panic handler, with its own exit status.
    [ "$status" -eq 70 ] || fail "panic_handler exited with $status, not 70"
    grep -q '^\[example\] fatal error in quarn: index out of bounds: index 4, len 4$' \
      "$build/$example.out" || fail "panic_handler did not report through its handler"
  elif [ "$status" -ne 0 ]; then
    cat "$build/$example.out" >&2
    fail "$example exited with $status"
  fi
  echo "install: examples/$example builds and runs against the installed package"
done

# pkg-config: the flags carry the include path and -ffp-contract=off, and
# leave the language version to the consumer.
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name quarn.pc)")
export PKG_CONFIG_PATH
cflags=$(pkg-config --cflags quarn)
case " $cflags " in
  *" -std="*) fail "quarn.pc chooses the language version: $cflags" ;;
  *" -ffp-contract=off "*) ;;
  *) fail "quarn.pc lacks -ffp-contract=off: $cflags" ;;
esac
for std in c++20 c++23; do
  # shellcheck disable=SC2046
  g++ -std=$std -o "$build/consumer-pc-$std" "$root/examples/consumer/main.cpp" \
    $(pkg-config --cflags --libs quarn)
  "$build/consumer-pc-$std" >/dev/null
  echo "install: examples/consumer builds as $std through pkg-config and runs"
done

# The build tree as a package.
cmake -S "$root/examples/consumer" -B "$build/consumer-build-tree" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -Dquarn_DIR="$build/quarn" >/dev/null
cmake --build "$build/consumer-build-tree" >/dev/null
"$build/consumer-build-tree/consumer" >/dev/null
echo "install: examples/consumer builds against the build tree (-Dquarn_DIR) and runs"

# A parent project that adds quarn with add_subdirectory installs only its own files.
parent=$build/parent-src
mkdir -p "$parent"
cat >"$parent/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.21)
project(parent LANGUAGES CXX)
add_subdirectory("$root" quarn)
add_executable(app "$root/examples/consumer/main.cpp")
target_link_libraries(app PRIVATE quarn::kernel)
install(TARGETS app)
EOF
cmake -S "$parent" -B "$build/parent" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build/parent" >/dev/null
cmake --install "$build/parent" --prefix "$build/parent-prefix" >/dev/null
installed=$(cd "$build/parent-prefix" && find . -type f | sort)
[ "$installed" = "./bin/app" ] || fail "the parent project installed more than its app:
$installed"
"$build/parent-prefix/bin/app" >/dev/null
echo "install: a parent project's install leaves quarn out (QUARN_INSTALL defaults to OFF)"
