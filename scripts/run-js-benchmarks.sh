#!/usr/bin/env bash
# The JavaScript package's batch operations beside the native library's, on
# the same clouds of 10^6 points: builds the package
# (scripts/build-js-package.sh) and the native peer (bench/js, against the
# `release` preset's build tree), then runs rounds, each one node process
# (bench/js/batch_bench.mjs: the calls as a user makes them, on ordinary
# arrays, which are copied, and on arrays of a workspace, which are not)
# and one native process (bench/js/native_peer.cpp: the portable path and
# the path chosen for this processor), in alternating order. Every process
# times each operation 9 times after at least 3 warm-up calls (node: and
# 0.3 s, for V8 to optimise the module's code) and reports the shortest
# time; the speed ratios are taken per round, and the report gives their
# medians over the rounds. Fails if a result's bytes differ
# between the sides. The raw lines land in build/js-bench/results.txt.
#
#   scripts/run-js-benchmarks.sh [--docs] [--rounds N] [--points N]
#
#   --docs      also rewrite the JavaScript part of docs/performance.md
#   --rounds N  rounds (default 9)
#   --points N  points per cloud (default 1000000)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/js-bench
docs=0
rounds=9
points=1000000
while [ $# -gt 0 ]; do
  case "$1" in
    --docs) docs=1 ;;
    --rounds) shift; rounds=$1 ;;
    --points) shift; points=$1 ;;
    *) echo "run-js-benchmarks: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

"$root/scripts/build-js-package.sh"
cd "$root"
cmake --preset release >/dev/null
cmake --build --preset release --target quarn_kernel >/dev/null
cmake -S bench/js -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -Dquarn_DIR="$root/build/release" >/dev/null
cmake --build "$out" >/dev/null

results=$out/results.txt
: >"$results"
for round in $(seq "$rounds"); do
  echo "run-js-benchmarks: round $round of $rounds, load $(cut -d' ' -f1 /proc/loadavg)"
  echo "LOAD $round $(cut -d' ' -f1 /proc/loadavg)" >>"$results"
  run_node() { node bench/js/batch_bench.mjs build/js/package/quarn.js "$points"; }
  run_native() { "$out/quarn-js-native-peer" "$points"; }
  if [ $((round % 2)) -eq 1 ]; then
    { run_node; run_native; } | sed "s/^RESULT /RESULT $round /" >>"$results"
  else
    { run_native; run_node; } | sed "s/^RESULT /RESULT $round /" >>"$results"
  fi
done

/usr/bin/python3 - "$results" "$points" "$docs" "$root/docs/performance.md" \
  "$(node --version)" "$(nproc)" <<'PY'
import re, statistics, sys

results, points, docs, page, node, cpus = sys.argv[1:]
points = int(points)
ms = {}        # (round, side, op) -> ms
sums = {}      # (side, op) -> set of checksums
loads = []
for line in open(results):
    words = line.split()
    if words[0] == "LOAD":
        loads.append(float(words[2]))
    elif words[0] == "RESULT":
        _, rnd, side, op, t, check = words
        ms[(int(rnd), side, op)] = float(t)
        sums.setdefault(op, set()).add(check)
different = [op for op, s in sums.items() if len(s) != 1]
if different:
    sys.exit(f"run-js-benchmarks: the sides computed different bytes for {', '.join(different)}")

rounds = sorted({r for r, _, _ in ms})
ops = ["apply", "normalize", "cartesian3", "fsDistance"]
sides = ["native-portable", "native", "wasm-workspace", "wasm"]
targets = {"apply": 0.5, "fsDistance": 0.5}

def quartiles(values):
    values = sorted(values)
    if len(values) < 4:
        return values[0], statistics.median(values), values[-1]
    q = statistics.quantiles(values, n=4)
    return q[0], q[1], q[2]

def ratio(op, side):
    lo, mid, hi = quartiles([ms[(r, "native-portable", op)] / ms[(r, side, op)] for r in rounds])
    return mid, f"{mid:.2f}× [{lo:.2f}, {hi:.2f}]"

lines = []
lines.append("| operation | native, portable path | native, path for this processor "
             "| node, workspace arrays | node, ordinary arrays | speed beside native portable: "
             "workspace | ordinary |")
lines.append("|---|---:|---:|---:|---:|---:|---:|")
verdicts = []
for op in ops:
    cells = []
    for side in sides:
        m = statistics.median(ms[(r, side, op)] for r in rounds)
        cells.append(f"{m:.1f} ms ({points / m / 1e3:.0f} M/s)")
    workspace, workspace_text = ratio(op, "wasm-workspace")
    ordinary, ordinary_text = ratio(op, "wasm")
    if op in targets:
        verdicts.append((op, workspace, ordinary, targets[op]))
    lines.append(f"| {op} | {' | '.join(cells)} | {workspace_text} | {ordinary_text} |")
table = "\n".join(lines)
note = (f"{points:,} points (pairs for fsDistance); medians over {len(rounds)} rounds, each "
        f"side's time the shortest of 9 calls in its round; M/s is millions of points per "
        f"second; the speed ratios are taken per round, medians with the interquartile range "
        f"in brackets. node {node}, {cpus} CPUs; the 1-minute load average at the start of the "
        f"rounds was {min(loads):.2f} to {max(loads):.2f}. Every side computed the same bytes.")
print(table)
print()
print(note)
for op, workspace, ordinary, target in verdicts:
    print(f"run-js-benchmarks: {op}: node at {workspace:.2f}× the native portable path's speed "
          f"on workspace arrays, {ordinary:.2f}× on ordinary arrays (target ≥ {target}×)")

if docs == "1":
    text = open(page).read()
    begin, end = "<!-- js-bench: begin -->", "<!-- js-bench: end -->"
    if begin not in text or end not in text:
        sys.exit(f"run-js-benchmarks: {page} has no {begin} ... {end} section")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    open(page, "w").write(f"{head}{begin}\n{table}\n\n{note}\n{end}{tail}")
    print(f"run-js-benchmarks: rewrote the JavaScript part of {page}")
PY
