#!/usr/bin/env bash
# Machine-checked error bounds of the correctly rounded functions' fast paths
# (src/kernel/elementary/proofs): every Gappa script must prove its bound and
# every Sollya script must certify its approximation errors. The scripts are
# templates whose constants (coefficients, thresholds, the bounds given to
# the rounding test) are read from the C++ source by
# scripts/proofs/instantiate.py, so a change to one of them in the source is
# proven again, and fails here unless the proof still holds; a constant that
# can no longer be found fails too.
#
#   scripts/check-proofs.sh [--only=SUBSTRING] [--jobs=N] [--slow]
#
# --only checks the instances whose file name holds SUBSTRING; --slow adds
# the instances named slow.* (a minute or more each); --jobs runs N
# provers at once (default 2). The instances are written to build/proofs
# (PROOFS_DIR overrides it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
only=
jobs=2
slow=no
while [ $# -gt 0 ]; do
  case $1 in
    --only=*) only=${1#--only=} ;;
    --jobs=*) jobs=${1#--jobs=} ;;
    --slow) slow=yes ;;
    *)
      echo "check-proofs: unknown argument $1" >&2
      exit 2
      ;;
  esac
  shift
done

if ! command -v gappa >/dev/null || ! command -v sollya >/dev/null; then
  "$root/scripts/install-missing.sh" gappa sollya
fi

out=${PROOFS_DIR:-$root/build/proofs}
rm -rf "$out"
mkdir -p "$out/log"
start=$(date +%s.%N)

instances=()
for template in "$root"/src/kernel/elementary/proofs/*.sollya "$root"/src/kernel/elementary/proofs/*.g; do
  written=$(python3 "$root/scripts/proofs/instantiate.py" "$template" "$out") || {
    echo "check-proofs: cannot instantiate ${template#"$root"/}" >&2
    exit 1
  }
  while IFS= read -r file; do
    name=$(basename "$file")
    [[ $name == *"$only"* ]] || continue
    [[ $name == *.slow.* && $slow == no ]] && continue
    instances+=("$file")
  done <<<"$written"
done
[ ${#instances[@]} -gt 0 ] || {
  echo "check-proofs: no instance's name holds '$only'" >&2
  exit 2
}

# Runs one instance; prints "ok", or "FAILED" and the prover's complaint.
prove() {
  local file=$1 log
  log="$(dirname "$file")/log/$(basename "$file").log"
  local t0 t1 status=0
  t0=$(date +%s.%N)
  case $file in
    *.sollya)
      (cd "$(dirname "$file")" && sollya "$file" </dev/null) >"$log" 2>&1 || status=$?
      # Sollya warns instead of failing on what it cannot evaluate.
      if [ "$status" = 0 ] && { grep -q -e FAILED -e Warning -e rror "$log" || ! grep -q PROVED "$log"; }; then
        status=1
      fi
      ;;
    *.g)
      gappa "$file" >"$log" 2>&1 || status=$?
      # A hint whose two sides Gappa cannot show equal is used all the same,
      # with this warning: the proof would then rest on it.
      if [ "$status" = 0 ] && grep -q 'not trivially equal' "$log"; then
        status=1
      fi
      ;;
  esac
  t1=$(date +%s.%N)
  local seconds
  seconds=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
  if [ "$status" = 0 ]; then
    printf '  %-52s proved (%s s)\n' "$(basename "$file")" "$seconds"
  else
    printf '  %-52s FAILED (%s s)\n' "$(basename "$file")" "$seconds"
    grep -v -e '^Warning: the expression .* assumed to be nonzero' \
      -e '^Warning: maximum number of iterations' "$log" | sed 's/^/      /' | tail -n 8
  fi
}
export -f prove

echo "proofs: ${#instances[@]} instances, $jobs at a time"
# shellcheck disable=SC2016  # $1 is the instance, expanded by the inner bash
results=$(printf '%s\0' "${instances[@]}" | xargs -0 -n 1 -P "$jobs" bash -c 'prove "$1"' _)
printf '%s\n' "$results"
end=$(date +%s.%N)
seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
if grep -q FAILED <<<"$results"; then
  echo "proofs: $(grep -c FAILED <<<"$results") of ${#instances[@]} failed ($seconds s)" >&2
  exit 1
fi
echo "proofs: all ${#instances[@]} proved ($seconds s)"
