#!/usr/bin/env bash
# Compares the correctly rounded elementary functions with MPFR on COUNT
# arguments per function (default 10^7) rounding to nearest and on
# DIRECTED_COUNT (default 2 * 10^6) in each of the directed roundings (upward,
# downward, toward zero), drawn over the whole range and concentrated where
# rounding is hard, in an optimised build, and fails on any misrounded
# result. Long runs: ELEMENTARY_COUNT=1000000000, or
# ELEMENTARY_DIRECTED_COUNT=100000000.
#   ELEMENTARY_COUNT=N ELEMENTARY_DIRECTED_COUNT=M ELEMENTARY_HARDEST=K \
#     scripts/check-elementary.sh [function...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${ELEMENTARY_COUNT:-10000000}
directed_count=${ELEMENTARY_DIRECTED_COUNT:-2000000}
hardest=${ELEMENTARY_HARDEST:-0}
functions=("$@")
[ ${#functions[@]} -gt 0 ] || functions=(all)

"$root/scripts/install-missing.sh" libmpfr-dev pkg-config

dir=$root/build/elementary-check
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUARN_WERROR=ON \
  -DQUARN_BUILD_TESTS=ON -DQUARN_BUILD_DIGEST=OFF >/dev/null
cmake --build "$dir" --target quarn-elementary-check >/dev/null

# Both instantiations: the one this processor runs (with fused multiply-add
# where it has the instruction) on COUNT arguments, and the one that splits
# operands on a tenth of them; the same in the directed roundings.
check=("$dir/bin/quarn-elementary-check")
status=0
for f in "${functions[@]}"; do
  "${check[@]}" --function="$f" --count="$count" --hardest="$hardest" || status=1
  "${check[@]}" --function="$f" --count=$((count / 10)) --hardest=0 --without-fma || status=1
  "${check[@]}" --function="$f" --count="$directed_count" --hardest="$hardest" \
    --direction=directed || status=1
  "${check[@]}" --function="$f" --count=$((directed_count / 10)) --hardest=0 --without-fma \
    --direction=directed || status=1
done
exit $status
