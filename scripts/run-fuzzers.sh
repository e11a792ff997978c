#!/usr/bin/env bash
# Builds the libFuzzer targets (clang++, ASan + UBSan) and runs each for a
# bounded time on a copy of its seed corpus. A crash input is kept in
# fuzz/regressions/<target>/, where the replay tests pick it up from then on.
#   FUZZ_SECONDS=60 scripts/run-fuzzers.sh [target]...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
seconds=${FUZZ_SECONDS:-60}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(command_line server_request server_lines kernel predicates)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# libFuzzer runs one process per target; run as many targets at once as there
# are processors, so the fuzzing time per target stays the same.
jobs=${FUZZ_JOBS:-$(nproc)}

fuzz_one() {
  local target=$1 work=$root/build/fuzz-work/$1
  rm -rf "$work" && mkdir -p "$work"
  if ! "$root/build/fuzz/bin/quarn-fuzz-$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$root/fuzz/regressions/$target/" \
      "$work" "$root/fuzz/corpus/$target" 2>"$work.log"; then
    {
      echo "fuzz: $target failed:"
      tail -n 40 "$work.log"
      for crash in "$root/fuzz/regressions/$target"/*; do
        if [ ! -e "$crash" ] || [ "$(basename "$crash")" = .gitkeep ]; then continue; fi
        echo "fuzz: $target kept $crash:"
        od -A x -t x1z "$crash" | head -n 20
      done
    } >"$work.report"
    return 1
  fi
  grep -E "^(stat::number_of_executed_units|Done)" "$work.log" | sed "s/^/fuzz: $target: /" >"$work.report" || true
}

declare -A pids=()
status=0
report() {
  local target=$1
  if ! wait "${pids[$target]}"; then
    cat "$root/build/fuzz-work/$target.report" >&2
    status=1
  else
    cat "$root/build/fuzz-work/$target.report"
  fi
}

running=()
for target in "${targets[@]}"; do
  if [ ${#running[@]} -ge "$jobs" ]; then
    report "${running[0]}"
    running=("${running[@]:1}")
  fi
  echo "fuzz: $target for ${seconds}s"
  fuzz_one "$target" &
  pids[$target]=$!
  running+=("$target")
done
for target in "${running[@]}"; do
  report "$target"
done
exit $status
