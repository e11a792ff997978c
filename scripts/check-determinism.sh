#!/usr/bin/env bash
# Builds quarn-digest with g++ and clang++, at -O0 and -O3, with and without
# -march=native (eight builds), and fails unless all eight print the same
# digests as the reference in determinism/expected_digest.txt.
#   scripts/check-determinism.sh [--update]   (--update rewrites the reference)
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
exit $status
