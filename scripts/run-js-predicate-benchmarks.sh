#!/usr/bin/env bash
# The JavaScript package's scalar orient3d beside the robust-predicates npm
# package's (a benchmark-only dependency, installed from the npm registry
# into the benchmark's own project, never into the package): builds the
# package (scripts/build-js-package.sh), installs it and robust-predicates
# into build/js-predicate-bench, runs bench/js/predicates_bench.mjs there
# and prints the medians of the per-round ratios, with their range.
#   scripts/run-js-predicate-benchmarks.sh [--quadruples N] [--rounds N]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/js-predicate-bench
quadruples=1000000
rounds=7
while [ $# -gt 0 ]; do
  case "$1" in
    --quadruples) shift; quadruples=$1 ;;
    --rounds) shift; rounds=$1 ;;
    *) echo "run-js-predicate-benchmarks: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/build-js-package.sh"
version=$(sed -n 's/^#define QUARN_VERSION_STRING "\(.*\)"$/\1/p' "$root/include/quarn/version.hpp")
rm -rf "$out"
mkdir -p "$out"
printf '{ "name": "quarn-predicate-bench", "private": true, "type": "module" }\n' >"$out/package.json"
(cd "$out" && npm install --no-audit --no-fund --no-update-notifier --save-dev \
  robust-predicates@3.0.3 "$root/build/js/quarn-$version.tgz" >/dev/null)
cp "$root/bench/js/predicates_bench.mjs" "$out/"
echo "run-js-predicate-benchmarks: node $(node --version), load $(cut -d' ' -f1 /proc/loadavg)"
(cd "$out" && node predicates_bench.mjs node_modules/quarn/quarn.js "$quadruples" "$rounds") |
  tee "$out/results.txt"
/usr/bin/python3 - "$out/results.txt" <<'PY'
import statistics, sys
ratios = {}
for line in open(sys.argv[1]):
    _, _, kind, q, r = line.split()
    ratios.setdefault(kind, []).append((float(q), float(r)))
for kind, pairs in ratios.items():
    rs = [q / r for q, r in pairs]
    print(f"{kind}: quarn.orient3d {statistics.median(q for q, _ in pairs):.2f} ns, "
          f"robust-predicates {statistics.median(r for _, r in pairs):.2f} ns per call; "
          f"ratio {statistics.median(rs):.2f} [{min(rs):.2f}, {max(rs):.2f}]"
          + (" (target <= 1.0)" if kind == "random" else ""))
PY
