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
# Then the scalar PGL4.mul and apply beside gl-matrix's mat4.multiply and
# vec4.transformMat4 (bench/js/scalar_bench.mjs, gl-matrix from
# scripts/install-js-dev-tools.sh): one node process of interleaved rounds,
# the medians' ratios; the lines land in build/js-bench/scalar.txt.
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

"$root/scripts/install-js-dev-tools.sh"
echo "run-js-benchmarks: scalar operations beside gl-matrix, load $(cut -d' ' -f1 /proc/loadavg)"
node bench/js/scalar_bench.mjs build/js/package/quarn.js \
  build/js/dev-tools/node_modules/gl-matrix/esm/index.js 31 >"$out/scalar.txt"
scalar_load=$(cut -d' ' -f1 /proc/loadavg)

/usr/bin/python3 - "$results" "$points" "$docs" "$root/docs/performance.md" \
  "$(node --version)" "$(nproc)" "$out/scalar.txt" "$scalar_load" <<'PY'
import re, statistics, sys

results, points, docs, page, node, cpus, scalar, scalar_load = sys.argv[1:]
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

# The scalar operations: quarn's medians over gl-matrix's, pair by pair.
ns = {}
for line in open(scalar):
    words = line.split()
    if words and words[0] == "SCALAR":
        ns[words[1].replace("_", " ")] = (float(words[2]), float(words[3]), float(words[4]))
pairs = [
    ("PGL4.mul(a, b, out)", "mat4.multiply(out, a, b)", 1.5),
    ("PGL4.mul(a, b)", "mat4.multiply(mat4.create(), a, b)", None),
    ("m.apply(p, out)", "vec4.transformMat4(out, p, m)", 1.5),
    ("m.apply(p)", "vec4.transformMat4(vec4.create(), p, m)", None),
]
scalar_lines = ["| quarn | ns per call | gl-matrix (Float64Array) | ns per call | time ratio | target |",
                "|---|---:|---|---:|---:|---|"]
for mine, theirs, target in pairs:
    m, t = ns[f"quarn {mine}"], ns[f"gl-matrix {theirs}"]
    r = m[0] / t[0]
    verdict = "(none)" if target is None else (f"≤ {target}×: met" if r <= target
                                               else f"≤ {target}×: missed")
    scalar_lines.append(f"| `{mine}` | {m[0]:.1f} [{m[1]:.1f}, {m[2]:.1f}] | `{theirs}` | "
                        f"{t[0]:.1f} [{t[1]:.1f}, {t[2]:.1f}] | {r:.2f}× | {verdict} |")
    print(f"run-js-benchmarks: {mine}: {r:.2f}× gl-matrix's {theirs}")
scalar_table = "\n".join(scalar_lines)
scalar_note = (f"10^5 calls per timing over 64 operands, 31 rounds in one node process with "
               f"the contestants' order turning, CPU time of the process; medians with the "
               f"range over the rounds in brackets. node {node}, {cpus} CPUs, 1-minute load "
               f"average {scalar_load} at the end. Both libraries gave the same bits on these "
               f"operands.")
print(scalar_table)
print()
print(scalar_note)

def rewrite(text, name, body):
    begin, end = f"<!-- {name}: begin -->", f"<!-- {name}: end -->"
    if begin not in text or end not in text:
        sys.exit(f"run-js-benchmarks: {page} has no {begin} ... {end} section")
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    return f"{head}{begin}\n{body}\n{end}{tail}"

if docs == "1":
    text = open(page).read()
    text = rewrite(text, "js-bench", f"{table}\n\n{note}")
    text = rewrite(text, "js-scalar-bench", f"{scalar_table}\n\n{scalar_note}")
    open(page, "w").write(text)
    print(f"run-js-benchmarks: rewrote the JavaScript part of {page}")
PY
