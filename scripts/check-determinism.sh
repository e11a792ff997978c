#!/usr/bin/env bash
# Builds quarn-digest with g++ and clang++, at -O0 and -O3, with and without
# -march=native (eight builds), and fails unless all eight print the same
# digests as the reference in determinism/expected_digest.txt. Then builds it
# for wasm32 with Emscripten, at -O0 and -O3, runs it under node and fails
# unless it prints the reference too, naming each operation whose line differs.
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

# ---- wasm32: Emscripten, run under node --------------------------------------

# The names of the operations whose digest line in $2 differs from $1's (or is
# missing from either), one per line.
differing_lines() {
  awk 'NR == FNR { want[$1] = $2; next }
       { seen[$1] = 1; if (want[$1] != $2) print $1 }
       END { for (name in want) if (!(name in seen)) print name }' "$1" "$2"
}

# Installs Debian's emscripten when missing (it brings node-acorn, which its
# optimizer needs, and uses the machine's node), builds quarn-digest with it at
# -O0 (no Binaryen optimisation) and through the `wasm` preset (-O3), and runs
# both under node. Node outside Debian does not look in /usr/share/nodejs,
# hence NODE_PATH; and Emscripten 3.1.6's loader takes Node 20's fetch for a
# browser's and fails to read the .wasm file, hence --no-experimental-fetch.
check_wasm32() {
  local pkg need=()
  for pkg in emscripten node-acorn; do
    dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
  done
  if [ ${#need[@]} -gt 0 ]; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=300 "${need[@]}" >/dev/null
  fi
  export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

  local name lines
  local -A dirs=([wasm32-O0]=$out/wasm32-O0 [wasm32-O3]=$root/build/wasm)
  cmake -S "$root" -B "${dirs[wasm32-O0]}" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_FLAGS=-O0 -DQUARN_WERROR=ON -DQUARN_BUILD_TESTS=OFF \
    -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_DIGEST=ON -DQUARN_BUILD_WEB_EXAMPLE=OFF >/dev/null
  cmake --build "${dirs[wasm32-O0]}" --target quarn-digest >/dev/null
  (cd "$root" && cmake --preset wasm >/dev/null && cmake --build --preset wasm --target quarn-digest >/dev/null)

  for name in wasm32-O0 wasm32-O3; do
    node --no-experimental-fetch "${dirs[$name]}/bin/quarn-digest.js" >"$out/$name.txt"
    echo "determinism: $name $(tail -n 1 "$out/$name.txt")"
    lines=$(differing_lines "$reference" "$out/$name.txt")
    if [ -n "$lines" ]; then
      echo "determinism: $name differs from $reference in $(echo "$lines" | wc -l) lines:" >&2
      printf '  %s\n' "${lines//$'\n'/$'\n'  }" >&2
      status=1
    fi
  done
}

check_wasm32
exit $status
