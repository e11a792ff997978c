#!/usr/bin/env bash
# Builds quarn-digest on every supported platform and fails unless each build
# prints the digests of determinism/expected_digest.txt, naming each
# operation whose line differs:
# - x86-64 natively with g++ and clang++, at -O0 and -O3, with and without
#   -march=native (eight builds);
# - with Debian's cross compilers, run under qemu-user: aarch64 at -O0 and
#   -O3; armhf, i686, riscv64, ppc64le and s390x at -O2;
# - Windows x86-64 with MinGW-w64 at -O2, run under Wine;
# - wasm32 with Emscripten at -O0 and -O3, run under node.
# On aarch64, armhf and i686 it also switches the processor's flush-to-zero
# mode on before the digest's main and requires its refusal.
# The packages it needs are installed when missing (as root, as CI runs).
#   scripts/check-determinism.sh [--update]   (--update rewrites the reference
#                                              from the native builds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
reference=$root/determinism/expected_digest.txt
out=$root/build/determinism
mkdir -p "$out"

status=0

# Configures and builds quarn-digest (and nothing else) in $out/$1 with the
# further CMake arguments; prints the build's log only when it fails.
build_digest() {
  local name=$1
  shift
  local dir=$out/$name
  if ! { cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DQUARN_WERROR=ON \
    -DQUARN_BUILD_TESTS=OFF -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_EXAMPLES=OFF \
    -DQUARN_BUILD_WEB_EXAMPLE=OFF -DQUARN_BUILD_DIGEST=ON "$@" &&
    cmake --build "$dir" --target quarn-digest; } >"$dir.log" 2>&1; then
    cat "$dir.log" >&2
    echo "determinism: $name does not build" >&2
    return 1
  fi
}

# ---- x86-64: g++ and clang++, -O0 and -O3, with and without -march=native ----

first=""
for cxx in g++ clang++; do
  for opt in -O0 -O3; do
    for arch in "" -march=native; do
      name="${cxx}${opt}${arch:+-native}"
      build_digest "$name" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$opt $arch"
      "$out/$name/bin/quarn-digest" >"$out/$name.txt"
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

# ---- Linux targets: Debian's cross compilers, run under qemu-user -------------

# Each target: its name, the toolchain file (cmake/toolchains/<triplet>.cmake,
# which also names the emulator), the optimisation levels, and whether the
# processor has a flush-to-zero mode that the refusal check can switch on.
# Every target but aarch64 is built once, at -O2, to keep the script's time
# down; the native builds and aarch64 cover -O0 against -O3.
linux_targets=(
  "aarch64 aarch64-linux-gnu -O0,-O3 flush"
  "armhf arm-linux-gnueabihf -O2 flush"
  "i686 i686-linux-gnu -O2 flush"
  "riscv64 riscv64-linux-gnu -O2 -"
  "ppc64le powerpc64le-linux-gnu -O2 -"
  "s390x s390x-linux-gnu -O2 -"
)

# The qemu-user command of a target, as its toolchain file states it.
emulator_of() {
  sed -n 's/^set(quarn_emulator \(.*\))$/\1/p' "$root/cmake/toolchains/$1.cmake"
}

# Builds the library that switches flush-to-zero on (and, on x86,
# denormals-are-zero) before main for target $1 (triplet $2), runs that
# target's digest $3 with it, and requires the refusal, byte for byte.
check_refusal() {
  local name=$1 triplet=$2 digest=$3 flags=()
  [ "$name" = i686 ] && flags=(-msse2 -mfpmath=sse)
  "$triplet-g++" -std=c++20 -O1 -shared -fPIC "${flags[@]}" -I "$root/tests" \
    "$root/tests/environment/flush_subnormals_preload.cpp" -o "$out/$name-flush.so"
  local emulator
  emulator=$(emulator_of "$triplet")
  if cmake -DPROGRAM="$digest" -DNAME=quarn-digest -DPRELOAD="$out/$name-flush.so" \
    -DEMULATOR="${emulator// /;}" -P "$root/tests/environment/run_refusal.cmake"; then
    echo "determinism: $name refuses flush-to-zero"
  else
    echo "determinism: $name does not refuse flush-to-zero as it should" >&2
    status=1
  fi
}

check_linux_targets() {
  local packages=(qemu-user) target name triplet opts flush opt emulator
  for target in "${linux_targets[@]}"; do
    read -r _ triplet _ _ <<<"$target"
    packages+=("g++-$triplet")
  done
  "$root/scripts/install-missing.sh" "${packages[@]}"

  for target in "${linux_targets[@]}"; do
    read -r name triplet opts flush <<<"$target"
    emulator=$(emulator_of "$triplet")
    for opt in ${opts//,/ }; do
      # Linked dynamically (qemu finds the target's libraries through -L),
      # so that the refusal check can preload a library; the empty linker
      # flags also clear the -static of a build tree from older versions.
      build_digest "$name$opt" --toolchain "$root/cmake/toolchains/$triplet.cmake" \
        -DCMAKE_CXX_FLAGS="$opt" -DCMAKE_EXE_LINKER_FLAGS=
      # shellcheck disable=SC2086  # the emulator command splits into words
      $emulator "$out/$name$opt/bin/quarn-digest" >"$out/$name$opt.txt"
      compare_with_reference "$name$opt"
    done
    if [ "$flush" = flush ]; then
      check_refusal "$name" "$triplet" "$out/$name$opt/bin/quarn-digest"
    fi
  done
}

# ---- Windows x86-64: MinGW-w64, run under Wine --------------------------------

# Linked statically, so Wine needs no MinGW DLL. Wine keeps its state in a
# prefix of its own inside the build tree, and its diagnostics are silenced;
# Windows writes text with CR LF, which the comparison drops.
check_windows() {
  "$root/scripts/install-missing.sh" g++-mingw-w64-x86-64-posix wine64
  local name=windows-O2
  build_digest "$name" --toolchain "$root/cmake/toolchains/x86_64-w64-mingw32.cmake" \
    -DCMAKE_CXX_FLAGS=-O2
  WINEPREFIX=$out/wine WINEDEBUG=-all /usr/lib/wine/wine64 "$out/$name/bin/quarn-digest.exe" \
    2>"$out/wine.log" | tr -d '\r' >"$out/$name.txt"
  compare_with_reference "$name"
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
  build_digest wasm32-O0 \
    -DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
    -DCMAKE_CXX_FLAGS=-O0
  if ! (cd "$root" && cmake --preset wasm && cmake --build --preset wasm --target quarn-digest) \
    >"$out/wasm32-O3.log" 2>&1; then
    cat "$out/wasm32-O3.log" >&2
    echo "determinism: wasm32-O3 does not build" >&2
    return 1
  fi

  for name in wasm32-O0 wasm32-O3; do
    node --no-experimental-fetch "${dirs[$name]}/bin/quarn-digest.js" >"$out/$name.txt"
    compare_with_reference "$name"
  done
}

check_linux_targets
check_windows
check_wasm32
exit $status
