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

status=0
for target in "${targets[@]}"; do
  work=$root/build/fuzz-work/$target
  rm -rf "$work" && mkdir -p "$work"
  echo "fuzz: $target for ${seconds}s"
  if ! "$root/build/fuzz/bin/quarn-fuzz-$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$root/fuzz/regressions/$target/" \
      "$work" "$root/fuzz/corpus/$target" 2>"$work.log"; then
    tail -n 40 "$work.log" >&2
    for crash in "$root/fuzz/regressions/$target"/*; do
      [ "$(basename "$crash")" = .gitkeep ] && continue
      echo "fuzz: $target kept $crash:" >&2
      od -A x -t x1z "$crash" | head -n 20 >&2
    done
    status=1
  else
    grep -E '^(stat::number_of_executed_units|Done)' "$work.log" || true
  fi
done
exit $status
