#!/usr/bin/env bash
# Shows that the kernel fuzz target catches wrong results: each of nine
# one-line changes that make an operation compute a wrong result is applied,
# one at a time, to a scratch copy of the tree (build/fuzz-mutants/tree; the
# working tree is never touched), the fuzz target is built and run, and the
# time until it reports the difference is printed. A change that is not
# caught within the time limit fails the script. A run of the unchanged tree
# comes first, to show that the target reports nothing there.
#   scripts/check-fuzz-mutants.sh [--no-seeds] [--zero-fill] [seconds, default 60]
# --no-seeds starts every run from an empty corpus instead of the seeds.
# --zero-fill makes the target read zeros where an input ends, instead of its
# ordinary values, so that the fuzzer alone has to find every number.
# Takes about 2 minutes, most of it the builds and the control run; not part
# of CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seeds=yes
zero_fill=no
while [ $# -gt 0 ]; do
  case $1 in
    --no-seeds) seeds=no ;;
    --zero-fill) zero_fill=yes ;;
    *) break ;;
  esac
  shift
done
limit=${1:-60}
control_seconds=${CONTROL_SECONDS:-30}

scratch=$root/build/fuzz-mutants
tree=$scratch/tree
mkdir -p "$tree"

# The tracked and untracked (not ignored) files of the working tree, as they
# are now, beside the build of an earlier run. Copies keep their times, so an
# unchanged file is not rebuilt.
find "$tree" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} +
(
  cd "$root"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do
      [ -e "$file" ] && printf '%s\0' "$file"  # not deleted meanwhile
    done |
    xargs -0 cp --parents --preserve=timestamps -t "$tree"
)

# One-line changes: name, file, a text that comes before the line, the line,
# and what replaces it.
names=()
files=()
anchors=()
olds=()
news=()
mutant() {
  names+=("$1")
  files+=("$2")
  anchors+=("$3")
  olds+=("$4")
  news+=("$5")
}
mutant "mul computes b*a" include/quarn/kernel/pgl4.hpp \
  "static constexpr PGL4 mul(PGL4 a, PGL4 b)" \
  "return detail::mulVectors(a, b);" \
  "return detail::mulVectors(b, a);"
mutant "det negated" include/quarn/kernel/pgl4.hpp \
  "const double minor_3 =" \
  "return ((d[0] * minor_0 - d[4] * minor_1) + d[8] * minor_2) - d[12] * minor_3;" \
  "return -(((d[0] * minor_0 - d[4] * minor_1) + d[8] * minor_2) - d[12] * minor_3);"
mutant "apply uses the transpose" include/quarn/kernel/pgl4.hpp \
  "constexpr HomVec4 apply(HomVec4 v) const noexcept" \
  "return detail::applyVectors(*this, v);" \
  "return detail::applyVectors(transpose(), v);"
mutant "fsDistance halved" src/kernel/distance.cpp \
  "double fsDistance(HomVec4 a, HomVec4 b)" \
  "return std::acos(cos_theta);" \
  "return std::acos(cos_theta) / 2.0;"
mutant "cartesian3 ignores w" src/kernel/hom_vec4.cpp \
  "std::array<double, 3> HomVec4::cartesian3()" \
  "return {x / w, y / w, z / w};" \
  "return {x, y, z};"
mutant "inverse skips its iterations" src/kernel/inverse.cpp \
  "PGL4 result;" \
  "if (max_iter != 0) {" \
  "if (max_iter == 0) {"
mutant "computeProjector returns the identity" src/kernel/operators.cpp \
  "PGL4 computeProjector(PGL4 jc, double delta)" \
  "return pi_lambda;" \
  "return i4;"
mutant "wFromDistance uses sin" src/kernel/distance.cpp \
  "double wFromDistance(double s_meters, double R_meters)" \
  "return std::cos(q);" \
  "return std::sin(q);"
mutant "SSE2 batch normalize tail leaves w undivided" src/kernel/batch.cpp \
  "const __m128d fallback_zw" \
  "out[i] = in[i].normalize();" \
  "out[i] = in[i].normalize(), out[i].w = in[i].w;"

# Replaces the first occurrence of $MUTANT_OLD after $MUTANT_ANCHOR in the
# file, which is then newer than every object built from it.
apply_change() {
  MUTANT_ANCHOR=$2 MUTANT_OLD=$3 MUTANT_NEW=$4 perl -0777 -pi -e '
    my $from = index($_, $ENV{MUTANT_ANCHOR});
    die "anchor not found\n" if $from < 0;
    my $at = index($_, $ENV{MUTANT_OLD}, $from);
    die "line not found\n" if $at < 0;
    substr($_, $at, length $ENV{MUTANT_OLD}) = $ENV{MUTANT_NEW};
  ' "$1"
  touch "$1"
}

restore() {
  cp "$root/$1" "$tree/$1"
  touch "$tree/$1"
}

build() {
  cmake --build "$tree/build/fuzz" --target quarn-fuzz-kernel >"$scratch/build.log" 2>&1 || {
    tail -n 30 "$scratch/build.log" >&2
    return 1
  }
}

# Runs the fuzz target for at most $1 seconds; prints the seconds it ran,
# the executions, and what it reported.
fuzz() {
  local work=$scratch/corpus log=$scratch/fuzz.log corpora=()
  rm -rf "$work" "$scratch/crash-"* && mkdir -p "$work"
  corpora=("$work")
  [ "$seeds" = yes ] && corpora+=("$tree/fuzz/corpus/kernel")
  local start end status=0
  start=$(date +%s.%N)
  "$tree/build/fuzz/bin/quarn-fuzz-kernel" -max_total_time="$1" -timeout=10 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$scratch/" "${corpora[@]}" >"$log" 2>&1 || status=$?
  end=$(date +%s.%N)
  local runs found
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  found=$(sed -n 's/^kernel differs from its independent computation: //p' "$log" | head -n 1)
  printf '%s\t%s\t%s\t%s\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
    "${runs:-?}" "$status" "${found:-}"
}

if [ "$zero_fill" = yes ]; then
  apply_change "$tree/fuzz/fuzz_kernel.cpp" "class Input" \
    "return ordinary[filler_++ % std::size(ordinary)];" "return 0.0 * ordinary[filler_];"
  apply_change "$tree/fuzz/fuzz_kernel.cpp" "class Input" \
    "return exhausted() ? otherwise : byte() % limit;" "return otherwise * 0 + byte() % limit;"
fi

echo "mutants: configuring the scratch tree $tree"
(cd "$tree" && cmake --preset fuzz >/dev/null)
build

echo "mutants: unchanged tree for ${control_seconds}s"
IFS=$'\t' read -r seconds runs status found < <(fuzz "$control_seconds")
if [ "$status" != 0 ]; then
  echo "mutants: the unchanged tree fails: $found" >&2
  exit 1
fi
printf '  clean after %s runs in %.1f s\n' "$runs" "$seconds"

printf '%-46s %10s %10s  %s\n' mutant seconds runs "caught by"
missed=0
for i in "${!names[@]}"; do
  file=${files[$i]}
  apply_change "$tree/$file" "${anchors[$i]}" "${olds[$i]}" "${news[$i]}"
  if ! build; then
    echo "mutants: ${names[$i]} does not build" >&2
    restore "$file"
    exit 1
  fi
  IFS=$'\t' read -r seconds runs status found < <(fuzz "$limit")
  restore "$file"
  if [ "$status" = 0 ] || [ -z "$found" ]; then
    printf '%-46s %10s %10s  NOT CAUGHT\n' "${names[$i]}" "-" "$runs"
    missed=$((missed + 1))
  else
    printf '%-46s %10.1f %10s  %s\n' "${names[$i]}" "$seconds" "$runs" "$found"
  fi
done
restore fuzz/fuzz_kernel.cpp
build
[ "$missed" = 0 ] || {
  echo "mutants: $missed not caught within ${limit}s" >&2
  exit 1
}
