#!/usr/bin/env bash
# Builds quarn-bench with g++ twice, with the default Release flags (preset
# "bench") and with -march=native (preset "bench-native"), runs both, and
# prints the tables of quarn / peer time ratios and batch bandwidths. The
# JSON output, the tables and one plot per run land in build/bench-results.
#
#   scripts/run-benchmarks.sh [--docs] [--quick] [-- extra quarn-bench options]
#
#   --docs    also rewrite the generated part of docs/performance.md and its
#             plots (docs/batch-throughput-*.svg)
#   --quick   one short repetition per benchmark, to try the pipeline
#
# Eigen 3.4, glm and Google Benchmark are installed with apt-get when missing
# (as root, or through sudo). Take measurements on an otherwise idle machine:
# the script prints the load average before each run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/bench-results

docs=0
# The primitives take nanoseconds and run often; the batches move up to a
# gigabyte per call.
primitive_repetitions=15
batch_repetitions=5
min_time=0.1
extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --docs) docs=1 ;;
    --quick) primitive_repetitions=1 batch_repetitions=1 min_time=0.02 ;;
    --) shift; extra=("$@"); break ;;
    *) echo "run-benchmarks: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

missing=()
for package in libeigen3-dev libglm-dev libbenchmark-dev; do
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
runs=()
for preset in bench bench-native; do
  cmake --preset "$preset" -S "$root" >/dev/null
  cmake --build --preset "$preset" -j2
  case "$preset" in
    bench) dir=$root/build/bench-release name="Release" ;;
    bench-native) dir=$root/build/bench-native name="Release -march=native" ;;
  esac
  files=()
  for part in primitives batch; do
    if [ "$part" = primitives ]; then
      filter='^(normalize|dot|mul|apply|det|transpose|inverse|fsDistance|cordicInvSqrt|simdNormalize3|simdDot4)/'
      repetitions=$primitive_repetitions
    else
      filter='^batch_'
      repetitions=$batch_repetitions
    fi
    echo "run-benchmarks: $name, $part, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
    "$dir/bin/quarn-bench" \
      --benchmark_filter="$filter" \
      --benchmark_repetitions="$repetitions" \
      --benchmark_min_time="$min_time" \
      --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out/$preset-$part.json" --benchmark_out_format=json \
      "${extra[@]}" >"$out/$preset-$part.txt"
    files+=("$out/$preset-$part.json")
  done
  runs+=(--run "$name=$(IFS=,; echo "${files[*]}")")
done
python3 "$root/scripts/bench-report.py" "${runs[@]}" --markdown "$out/ratios.md" --svg-dir "$out"
if [ "$docs" -eq 1 ]; then
  python3 "$root/scripts/bench-report.py" "${runs[@]}" --svg-dir "$root/docs" \
    --docs "$root/docs/performance.md" >/dev/null
  echo "run-benchmarks: docs/performance.md and its plots rewritten"
fi
