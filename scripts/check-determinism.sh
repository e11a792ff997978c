#!/usr/bin/env bash
# Builds quarn-digest with g++ and clang++, at -O0 and -O3, with and without
# -march=native (eight builds), and fails unless all eight print the same
# digests as the reference in determinism/expected_digest.txt. Then builds it
# for aarch64 with g++ (a cross compiler, run under qemu) and for wasm32 with
# Emscripten (run under node), each at -O0 and -O3, and fails unless they
# print the reference too, naming each operation whose line differs.
#   scripts/check-determinism.sh [--update]   (--update rewrites the reference
#                                              from the native builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reference=$root/determinism/expected_digest.txt
out=$root/build/determinism
mkdir -p "$out"

status=0
first=""
for cxx in g++ clang++; do
  for opt in -O0 -O3; do
    for arch in "" -march=native; do
      name="${cxx}${opt}${arch:+-native}"
      dir=$out/$name
      cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER="$cxx" \
        -DCMAKE_CXX_FLAGS="$opt $arch" -DQUARN_WERROR=ON -DQUARN_BUILD_TESTS=OFF \
        -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=ON >/dev/null
      cmake --build "$dir" --target quarn-digest >/dev/null
      "$dir/bin/quarn-digest" >"$out/$name.txt"
      if [ -z "$first" ]; then
        first=$name
      elif ! diff -u "$out/$first.txt" "$out/$name.txt"; then
        echo "determinism: $name differs from $first" >&2
        status=1
      fi
      echo "determinism: $name $(tail -n 1 "$out/$name.txt")"
    done
  done
done

if [ "${1:-}" = "--update" ]; then
  cp "$out/$first.txt" "$reference"
  echo "determinism: reference rewritten"
elif ! diff -u "$reference" "$out/$first.txt"; then
  echo "determinism: the digests differ from $reference" >&2
  status=1
fi

# The names of the operations whose digest line in $2 differs from $1's (or is
# missing from either), one per line.
differing_lines() {
  awk 'NR == FNR { want[$1] = $2; next }
       { seen[$1] = 1; if (want[$1] != $2) print $1 }
       END { for (name in want) if (!(name in seen)) print name }' "$1" "$2"
}

# Compares the digest in $out/$1.txt with the reference and names the lines
# that differ.
compare_with_reference() {
  local lines
  echo "determinism: $1 $(tail -n 1 "$out/$1.txt")"
  lines=$(differing_lines "$reference" "$out/$1.txt")
  if [ -n "$lines" ]; then
    echo "determinism: $1 differs from $reference in $(echo "$lines" | wc -l) lines:" >&2
    printf '  %s\n' "${lines//$'\n'/$'\n'  }" >&2
    status=1
  fi
}

# ---- aarch64: g++ cross compiler, run under qemu-aarch64 ----------------------

# Installs Debian's cross compiler and qemu's user-mode emulator when missing,
# builds quarn-digest for aarch64 (linked statically, so qemu needs no
# sysroot) at -O0 and -O3, and runs both. aarch64 has fused multiply-add in its
# baseline and GCC contracts by default there: the library's
# -ffp-contract=off is what keeps the operations apart.
check_aarch64() {
  local opt name
  "$root/scripts/install-missing.sh" g++-aarch64-linux-gnu qemu-user
  for opt in -O0 -O3; do
    name=aarch64$opt
    cmake -S "$root" -B "$out/$name" -G Ninja -DCMAKE_BUILD_TYPE=None \
      -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
      -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_CXX_FLAGS="$opt" \
      -DCMAKE_EXE_LINKER_FLAGS=-static -DQUARN_WERROR=ON -DQUARN_BUILD_TESTS=OFF \
      -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=ON -DQUARN_BUILD_WEB_EXAMPLE=OFF >/dev/null
    cmake --build "$out/$name" --target quarn-digest >/dev/null
    qemu-aarch64 "$out/$name/bin/quarn-digest" >"$out/$name.txt"
    compare_with_reference "$name"
  done
}

# ---- wasm32: Emscripten, run under node --------------------------------------

# Installs Debian's emscripten when missing (it brings node-acorn, which its
# optimizer needs, and uses the machine's node), builds quarn-digest with it at
# -O0 (no Binaryen optimisation) and through the `wasm` preset (-O3), and runs
# both under node. Node outside Debian does not look in /usr/share/nodejs,
# hence NODE_PATH; and Emscripten 3.1.6's loader takes Node 20's fetch for a
# browser's and fails to read the .wasm file, hence --no-experimental-fetch.
check_wasm32() {
  "$root/scripts/install-missing.sh" emscripten node-acorn
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

  local name
  local -A dirs=([wasm32-O0]=$out/wasm32-O0 [wasm32-O3]=$root/build/wasm)
  cmake -S "$root" -B "${dirs[wasm32-O0]}" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 -DQUARN_WERROR=ON -DQUARN_BUILD_TESTS=OFF \
    -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=ON -DQUARN_BUILD_WEB_EXAMPLE=OFF >/dev/null
  cmake --build "${dirs[wasm32-O0]}" --target quarn-digest >/dev/null
  (cd "$root" && cmake --preset wasm >/dev/null && cmake --build --preset wasm --target quarn-digest >/dev/null)

  for name in wasm32-O0 wasm32-O3; do
    node --no-experimental-fetch "${dirs[$name]}/bin/quarn-digest.js" >"$out/$name.txt"
    compare_with_reference "$name"
  done
}

check_aarch64
check_wasm32
exit $status
