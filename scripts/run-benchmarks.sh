#!/usr/bin/env bash
# Builds quarn-bench with g++ twice, with the default Release flags (preset
# "bench") and with -march=native (preset "bench-native"), runs both, and
# prints the tables of quarn / peer time ratios and batch bandwidths. The
# JSON output, the tables and one plot per run land in build/bench-results.
#
#   scripts/run-benchmarks.sh [--docs] [--quick] [--rounds N] [-- extra quarn-bench options]
#
#   --docs      also rewrite the generated part of docs/performance.md and its
#               plots (docs/batch-throughput-*.svg)
#   --quick     two short rounds of each part, to try the pipeline
#   --rounds N  rounds of the primitives (default 30; the batch part runs 7)
#
# The elementary functions (quarn's correctly rounded ones beside glibc's and,
# when libllvmlibc-*-dev is installed, LLVM libc's) and the exact predicates
# (beside CGAL's filtered orientation and plain floating-point evaluations)
# run in rounds of their own (15 each by default).
#
# Everything runs in rounds: one process per round, every benchmark once in
# random order (each primitive for at least 50 ms), so that quarn and each
# peer are measured close together in time, round after round, and their
# ratio is taken per round.
#
# Eigen 3.4, glm, CGAL and Google Benchmark are installed with apt-get when missing
# (as root, or through sudo). Take measurements on an otherwise idle machine:
# the report shows the load average at the start of every run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench-results

docs=0
rounds=30
batch_rounds=7
elementary_rounds=15
predicate_rounds=15
min_time=0.05
batch_min_time=0.1
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --docs) docs=1 ;;
    --quick) rounds=2 batch_rounds=2 elementary_rounds=2 predicate_rounds=2 min_time=0.01
      batch_min_time=0.02 ;;
    --rounds) shift; rounds=$1 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "run-benchmarks: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

missing=()
for package in libeigen3-dev libglm-dev libcgal-dev libbenchmark-dev; do
  if ! dpkg -s "$package" >/dev/null 2>&1; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "run-benchmarks: installing ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update && apt-get install -y --no-install-recommends "${missing[@]}"
  else
    sudo apt-get update && sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi
command -v python3 >/dev/null || { echo "run-benchmarks: python3 is needed" >&2; exit 1; }

mkdir -p "$out"
primitives='^(normalize|dot|mul|apply|det|transpose|adjugate|closedFormInverse|inverse|inverseReport|fsDistance|cordicInvSqrt|simdNormalize3|simdDot4)/'
runs=()
for preset in bench bench-native; do
  cmake --preset "$preset" -S "$root" >/dev/null
  cmake --build --preset "$preset" -j2
  case "$preset" in
    bench) dir=$root/build/bench-release name="Release" ;;
    bench-native) dir=$root/build/bench-native name="Release -march=native" ;;
  esac
  files=()
  rm -f "$out/$preset"-primitives-*.json
  echo "run-benchmarks: $name, $rounds rounds of the primitives, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  for round in $(seq -w 1 "$rounds"); do
    "$dir/bin/quarn-bench" \
      --benchmark_filter="$primitives" \
      --benchmark_min_time="$min_time" \
      --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/$preset-primitives-$round.json" --benchmark_out_format=json \
      "${extra[@]}" >/dev/null
    files+=("$out/$preset-primitives-$round.json")
  done
  rm -f "$out/$preset"-elementary-*.json
  echo "run-benchmarks: $name, $elementary_rounds rounds of the elementary functions, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  for round in $(seq -w 1 "$elementary_rounds"); do
    "$dir/bin/quarn-bench" \
      --benchmark_filter='^(elementary_|fsDistance/quarn|wFromDistance/|pglRotateZ/|normalizeDet/)' \
      --benchmark_min_time="$min_time" \
      --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/$preset-elementary-$round.json" --benchmark_out_format=json \
      "${extra[@]}" >/dev/null
    files+=("$out/$preset-elementary-$round.json")
  done
  rm -f "$out/$preset"-predicates-*.json
  echo "run-benchmarks: $name, $predicate_rounds rounds of the exact predicates, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  for round in $(seq -w 1 "$predicate_rounds"); do
    "$dir/bin/quarn-bench" \
      --benchmark_filter='^predicate_' \
      --benchmark_min_time="$min_time" \
      --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/$preset-predicates-$round.json" --benchmark_out_format=json \
      "${extra[@]}" >/dev/null
    files+=("$out/$preset-predicates-$round.json")
  done
  rm -f "$out/$preset"-batch-*.json
  echo "run-benchmarks: $name, $batch_rounds rounds of the batch operations, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
  for round in $(seq -w 1 "$batch_rounds"); do
    "$dir/bin/quarn-bench" \
      --benchmark_filter='^batch_' \
      --benchmark_min_time="$batch_min_time" \
      --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/$preset-batch-$round.json" --benchmark_out_format=json \
      "${extra[@]}" >/dev/null
    files+=("$out/$preset-batch-$round.json")
  done
  runs+=(--run "$name=$(IFS=,; echo "${files[*]}")")
done
python3 "$root/scripts/bench-report.py" "${runs[@]}" --markdown "$out/ratios.md" --svg-dir "$out"
if [ "$docs" -eq 1 ]; then
  python3 "$root/scripts/bench-report.py" "${runs[@]}" --svg-dir "$root/docs" \
    --docs "$root/docs/performance.md" >/dev/null
  echo "run-benchmarks: docs/performance.md and its plots rewritten"
fi
