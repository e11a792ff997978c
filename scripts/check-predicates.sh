#!/usr/bin/env bash
# Compares the exact predicates (orient, insphere, detSign, side, samePoint
# and the batch forms) with GMP's exact arithmetic on COUNT random cases each
# (default 10^6), concentrated where the floating-point filters cannot
# decide, and the perturbed orient and insphere with an exact expansion of
# the perturbation on COUNT/16 and COUNT/64 degenerate cases, under all four
# rounding directions, in an optimised build, and fails on any wrong answer. Long runs: PREDICATES_COUNT=100000000.
#   PREDICATES_COUNT=N scripts/check-predicates.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${PREDICATES_COUNT:-1000000}

"$root/scripts/install-missing.sh" libgmp-dev libgtest-dev pkg-config

# The optimised build of scripts/check-elementary.sh, configured the same way,
# so that in CI the library is compiled once for both.
dir=$root/build/elementary-check
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_WERROR=ON \
  -DQUARN_BUILD_TESTS=ON -DQUARN_BUILD_DIGEST=OFF >/dev/null
cmake --build "$dir" --target quarn-predicates-check >/dev/null
"$dir/bin/quarn-predicates-check" --count="$count"
