#!/usr/bin/env bash
# shellcheck disable=SC2016  # "$1" in a replacement is apply-mutant.pl's group
# Shows that the project's own checks catch wrong results: each mutant below
# makes one operation compute a wrong result; it is applied, one at a time,
# to a scratch copy of the tree (build/mutants/tree; the working tree is never
# touched), the checks named for it are built and run, and every one of them
# must report the difference. Before the mutants, the unchanged tree must pass
# every check. A mutant that no longer applies (the code it is keyed on has
# changed), that does not build, or that a check misses fails the script,
# naming it.
#
#   scripts/check-mutants.sh [--list] [--only=SUBSTRING] [--no-seeds] [--zero-fill]
#
# --list prints the mutants and their checks; --only runs the mutants whose
# name holds SUBSTRING; --no-seeds starts the fuzzer from an empty corpus
# instead of the seeds, so that it has to find every input itself;
# --zero-fill makes the fuzz target read zeros where an input ends, instead
# of its ordinary values, so that the fuzzer alone has to find every number.
# FUZZ_SECONDS (default 20) bounds each fuzzer run on a mutant,
# CONTROL_SECONDS (default 10) the fuzzer's run on the unchanged tree.
#
# Mutants are keyed on constructs the code keeps, not on whole lines: a
# definition (function or table) and, inside it, a pattern, a statement put
# first, or the n-th number (scripts/mutants/apply-mutant.pl).
#
# Checks:
#   fuzz                 the kernel fuzz target (quarn-fuzz-kernel), with the
#                        seed corpus, until it reports a difference
#   fuzz:predicates      the exact predicates' fuzz target
#                        (quarn-fuzz-predicates) likewise
#   oracle:FUNCTION:N    quarn-elementary-check on N arguments of FUNCTION
#                        against MPFR: it must find a misrounded result
#   tests:PROGRAM:FILTER the GoogleTest program on the tests FILTER names
#   proofs:SUBSTRING     scripts/check-proofs.sh on the instances whose name
#                        holds SUBSTRING: a proof must fail, or the script
#                        must find that a constant it reads is gone
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
list=no
only=
seeds=yes
zero_fill=no
while [ $# -gt 0 ]; do
  case $1 in
    --list) list=yes ;;
    --only=*) only=${1#--only=} ;;
    --no-seeds) seeds=no ;;
    --zero-fill) zero_fill=yes ;;
    *)
      echo "check-mutants: unknown argument $1" >&2
      exit 2
      ;;
  esac
  shift
done
fuzz_seconds=${FUZZ_SECONDS:-20}
control_seconds=${CONTROL_SECONDS:-10}
apply=$root/scripts/mutants/apply-mutant.pl

names=()
files=()
edits=()  # the arguments of apply-mutant.pl after FILE, separated by \x1f
checks=()
# mutant NAME "CHECK..." FILE SCOPE EDIT ARGS...
mutant() {
  names+=("$1")
  checks+=("$2")
  files+=("$3")
  local IFS=$'\x1f'
  shift 3
  edits+=("$*")
}

# --- Points, transforms and distances (include/quarn/kernel, src/kernel).
mutant "mul computes b*a" "fuzz" include/quarn/kernel/pgl4.hpp \
  'static constexpr PGL4 mul\(' \
  replace '\bmulVectors\(\s*a\s*,\s*b\s*\)' 'mulVectors(b, a)'
mutant "det negated" "fuzz" include/quarn/kernel/pgl4.hpp \
  'constexpr double det\(\) const' \
  replace 'return\s+([^;]*);(?=\s*$)' 'return -($1);'
mutant "apply uses the transpose" "fuzz" include/quarn/kernel/pgl4.hpp \
  'constexpr HomVec4 apply\(HomVec4 v\) const' \
  replace '\bapplyVectors\(\s*\*this\s*,' 'applyVectors(transpose(),'
mutant "cartesian3 ignores w" "fuzz" src/kernel/hom_vec4.cpp \
  'HomVec4::cartesian3\(\) const' \
  replace '\{\s*x\s*/\s*w\s*,\s*y\s*/\s*w\s*,\s*z\s*/\s*w\s*\}' '{x, y, z}'
mutant "fsDistance halved" "fuzz" src/kernel/distance.cpp \
  'double fsDistance\(' \
  replace 'return\s+([^;]*);(?=\s*$)' 'return ($1) / 2.0;'
mutant "wFromDistance uses sin" "fuzz" src/kernel/distance.cpp \
  'double wFromDistance\(' \
  replace '\bcr::cos\(' 'cr::sin('
mutant "computeProjector returns the identity" "fuzz" src/kernel/operators.cpp \
  'PGL4 computeProjector\(' \
  replace 'return\s+([^;]*);(?=\s*$)' 'return PGL4::identity();'
mutant "SSE2 batch normalize tail leaves w undivided" "fuzz" src/kernel/batch.cpp \
  'void normalize\(const HomVec4\* in, HomVec4\* out, std::size_t n, bool stream\)' \
  replace 'out\[i\]\s*=\s*in\[i\]\.normalize\(\);' 'out[i] = in[i].normalize(), out[i].w = in[i].w;'

# --- The inverse family.
mutant "inverse stops after one iteration" "fuzz" src/kernel/inverse.cpp \
  'Iterated iterate\(' \
  replace 'while\s*\(\s*iterations\s*<\s*max_iter\s*\)' 'while (iterations < max_iter && iterations < 1)'
mutant "inverseReport converges on NaN" "fuzz" src/kernel/inverse.cpp \
  'InverseReport detail::inverseReportVectors\(' \
  replace 'r\.value\s*<\s*residual_bound\s*&&\s*!\s*r\.nan\b' 'r.value < residual_bound'
mutant "adjugate loses the sign of odd cofactors" "fuzz" include/quarn/kernel/adjugate.hpp \
  'inline Cofactors cofactorVectors\(' \
  replace 'odd\[j\]\s*=\s*F64x2\{\}\s*-\s*odd\[j\]' 'odd[j] = odd[j]'
mutant "closedFormInverse divides by |det|" "fuzz" include/quarn/kernel/adjugate.hpp \
  'inline PGL4 closedFormInverseVectors\(' \
  replace 'F64x2\s+d\{\s*cof\.det\s*,\s*cof\.det\s*\}' \
  'F64x2 d{__builtin_fabs(cof.det), __builtin_fabs(cof.det)}'

# --- The exact predicates: a vector filter whose bound is far too small, and
# the fixed-width integers of the exact evaluation losing a carry.
mutant "batch orient's one-weight filter bound 2^-56 too small" "fuzz:predicates" \
  src/kernel/exact/filter_lanes.hpp \
  'inline LaneVerdicts affineLanes\(' \
  replace '\bverdictsOf\(\s*det3\s*,\s*bound\s*,' 'verdictsOf(det3, mul(bound, splat(0x1p-56)),'
mutant "exact determinant: a sum loses its carries" "fuzz:predicates" \
  src/kernel/exact/fixed_integers.hpp \
  'constexpr FixedInt<N> sum\(' \
  replace 'carry\s*=\s*(static_cast<std::uint64_t>\(s\s*<\s*a\.limb\[i\]\))[^;]*;' 'carry = $1;'

# --- The correctly rounded functions (src/kernel/elementary), keyed on their
# table data, the error bounds given to the rounding test, and the
# reduction's index arithmetic.
mutant "sin/cos table: one entry off in its 30th bit" "oracle:cos:200000 oracle:sin:200000" \
  src/kernel/elementary/tables.cpp \
  'const double sin_cos_table\[' \
  literal 400 '(# * (1.0 + 0x1p-30))'
mutant "acos table: one entry off in its 30th bit" "oracle:acos:200000 fuzz" \
  src/kernel/elementary/tables.cpp \
  'const double asin_taylor_table\[' \
  literal 1024 '(# * (1.0 + 0x1p-30))'
mutant "atan table: one entry off in its 30th bit" "oracle:atan2:200000" \
  src/kernel/elementary/tables.cpp \
  'const double atan_table\[' \
  literal 600 '(# * (1.0 + 0x1p-30))'
mutant "sin/cos reduction: the window of 2/pi one bit off" "oracle:sin:200000" \
  src/kernel/elementary/trig_reduction.hpp \
  'ReducedArgument reduceLarge\(' \
  replace '\bwindowOfTwoOverPi\(\s*([^,]+),' 'windowOfTwoOverPi(($1) + 1,'
mutant "rounding test 2^24 times too permissive" \
  "tests:quarn_elementary_tests:*HardArguments*" \
  src/kernel/elementary/rounding_test.hpp \
  'bool roundsUnambiguously\(' \
  prepend 'err = err * 0x1p-24;'
mutant "invFourthRoot: its error bound 2^40 too small" \
  "tests:quarn_elementary_tests:InvFourthRoot.FastPath* proofs:inv_fourth_root.fma" \
  src/kernel/elementary/inv_fourth_root.cpp \
  'bool fastPathDecides\(' \
  replace '\broot_error\b' '(root_error * 0x1p-40)'

# --- The machine-checked bounds (src/kernel/elementary/proofs): a bound
# given to the rounding test made too small, or a coefficient changed, in the
# source, without a new proof.
mutant "invFourthRoot: root_error 2^40 too small" "proofs:inv_fourth_root.fma" \
  src/kernel/elementary/inv_fourth_root.cpp \
  'namespace quarn_kernel::cr' \
  replace 'constexpr double root_error = 0x1p-100;' 'constexpr double root_error = 0x1p-140;'
mutant "atan2: relative_error 2^40 too small" "proofs:atan2.fma.pi_minus" \
  src/kernel/elementary/atan2.cpp \
  'namespace quarn_kernel::cr' \
  replace 'constexpr double relative_error = 0x1p-70;' 'constexpr double relative_error = 0x1p-110;'
mutant "sin/cos: kernel_error 2^40 too small" "proofs:sin_cos.fma.below_a0" \
  src/kernel/elementary/sin_cos.cpp \
  'namespace quarn_kernel::cr' \
  replace 'constexpr double kernel_error = Fma \? 0x1p-68' 'constexpr double kernel_error = Fma ? 0x1p-108'
mutant "acos near 1: near_one_error 2^40 too small" "proofs:acos.fma.z16" \
  src/kernel/elementary/acos.cpp \
  'namespace quarn_kernel::cr' \
  replace 'constexpr double near_one_error = 0x1\.6a09e667f3bcdp-67;' 'constexpr double near_one_error = 0x1.6a09e667f3bcdp-107;'
mutant "atan2: t^5's coefficient off in its 20th bit" "proofs:atan2.main.sollya" \
  src/kernel/elementary/atan2.cpp \
  'QUARN_CR_INLINE double atanOfRatio\(' \
  replace '0x1\.999999999999ap-3' '0x1.99999ap-3'
mutant "sin/cos: cos u's u^4 coefficient off in its 20th bit" "proofs:sin_cos.main.sollya" \
  src/kernel/elementary/sin_cos.cpp \
  'QUARN_CR_INLINE DoubleDouble kernel\(' \
  replace '0x1\.5555555555555p-5' '0x1.55555p-5'
mutant "sin/cos: sin u's u^5 coefficient off in its 20th bit" "proofs:sin_cos.main.sollya" \
  src/kernel/elementary/sin_cos.cpp \
  'QUARN_CR_INLINE DoubleDouble kernel\(' \
  replace '0x1\.1111111111111p-7' '0x1.11111p-7'
mutant "acos near 1: z^2's coefficient off in its 20th bit" "proofs:acos.main.sollya" \
  src/kernel/elementary/acos.cpp \
  'QUARN_CR_INLINE double acosImpl\(' \
  replace '0x1\.6db6db6db6db7p-5' '0x1.6db6dp-5'

if [ "$list" = yes ]; then
  for i in "${!names[@]}"; do
    printf '%-52s %-30s %s\n' "${names[$i]}" "${files[$i]}" "${checks[$i]}"
  done
  exit 0
fi

selected=()
for i in "${!names[@]}"; do
  [[ "${names[$i]}" == *"$only"* ]] && selected+=("$i")
done
[ ${#selected[@]} -gt 0 ] || {
  echo "check-mutants: no mutant's name holds '$only'" >&2
  exit 2
}

scratch=$root/build/mutants
tree=$scratch/tree
build=$tree/build/mutants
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
# The files that an earlier run changed may have objects built from a mutant
# that are newer than the files copied back: they are rebuilt.
mutated=$scratch/mutated-files
if [ -f "$mutated" ]; then
  sort -u "$mutated" | while IFS= read -r file; do touch "$tree/$file"; done
fi

if [ "$zero_fill" = yes ]; then
  echo fuzz/fuzz_kernel.cpp >>"$mutated"
  perl "$apply" "$tree/fuzz/fuzz_kernel.cpp" 'double next\(\)' \
    replace 'return\s+ordinary\[[^;]*;' 'return 0.0 * ordinary[filler_];'
  perl "$apply" "$tree/fuzz/fuzz_kernel.cpp" 'std::size_t choice\(' \
    replace 'exhausted\(\)\s*\?\s*otherwise\s*:' 'otherwise * 0 +'
  touch "$tree/fuzz/fuzz_kernel.cpp"
fi

# One build for every check: clang++ (libFuzzer needs it), optimised, with
# the fuzzer's coverage instrumentation but no sanitizer, which finding a
# wrong result does not need.
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=fuzzer-no-link \
  -DQUARN_WERROR=OFF -DQUARN_BUILD_FUZZERS=ON -DQUARN_BUILD_TESTS=ON -DQUARN_BUILD_SELFCHECK=OFF \
  -DQUARN_BUILD_DIGEST=OFF -DQUARN_BUILD_EXAMPLES=OFF -DQUARN_BUILD_WEB_EXAMPLE=OFF >/dev/null

# The build targets a list of checks needs.
targets_of() {
  local check list
  read -r -a list <<<"$1"
  for check in "${list[@]}"; do
    case $check in
      fuzz) echo quarn-fuzz-kernel ;;
      fuzz:predicates) echo quarn-fuzz-predicates ;;
      oracle:*) echo quarn-elementary-check ;;
      proofs:*) ;;
      tests:*)
        check=${check#tests:}
        echo "${check%%:*}"
        ;;
    esac
  done | sort -u
}

# Builds what the checks $1 need; leaves the seconds it took in $built.
built=0
build() {
  local start end targets
  start=$(date +%s.%N)
  targets=$(targets_of "$1")
  if [ -z "$targets" ]; then
    built=0.0  # the proofs need no build
    return 0
  fi
  # shellcheck disable=SC2086
  cmake --build "$build" --target $targets >"$scratch/build.log" 2>&1 || {
    tail -n 30 "$scratch/build.log" >&2
    return 1
  }
  end=$(date +%s.%N)
  built=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f", b - a }')
}

# Runs one check; prints the seconds it took, whether it found a difference
# (yes or no) and what it reported.
run_check() {
  local check=$1 seconds=$2 log=$scratch/check.log status=0 found=
  local start end
  start=$(date +%s.%N)
  case $check in
    fuzz)
      local work=$scratch/corpus corpora=()
      rm -rf "$work" "$scratch/crash-"* && mkdir -p "$work"
      corpora=("$work")
      [ "$seeds" = yes ] && corpora+=("$tree/fuzz/corpus/kernel")
      "$build/bin/quarn-fuzz-kernel" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
        -artifact_prefix="$scratch/" "${corpora[@]}" >"$log" 2>&1 || status=$?
      found=$(sed -n 's/^kernel differs from its independent computation: //p' "$log" | head -n 1)
      ;;
    fuzz:predicates)
      local work=$scratch/corpus-predicates
      rm -rf "$work" "$scratch/crash-"* && mkdir -p "$work"
      "$build/bin/quarn-fuzz-predicates" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=4096 -artifact_prefix="$scratch/" "$work" "$tree/fuzz/corpus/predicates" \
        >"$log" 2>&1 || status=$?
      found=$(sed -n 's/^\(.*\) differs from the exact answer: .*/\1 differs/p' "$log" | head -n 1)
      ;;
    oracle:*)
      local what=${check#oracle:}
      "$build/bin/quarn-elementary-check" --function="${what%%:*}" --count="${what#*:}" \
        --hardest=0 >"$log" 2>&1 || status=$?
      found=$(grep -m 1 -o '[1-9][0-9]* misrounded' "$log" || true)
      ;;
    proofs:*)
      PROOFS_DIR=$scratch/proofs "$tree/scripts/check-proofs.sh" --only="${check#proofs:}" \
        >"$log" 2>&1 || status=$?
      found=$(grep -m 1 -o -e '[^ ]* *FAILED' -e 'cannot instantiate .*' "$log" || true)
      found=$(tr -s ' ' <<<"$found")
      ;;
    tests:*)
      local what=${check#tests:}
      "$build/bin/${what%%:*}" --gtest_filter="${what#*:}" --gtest_brief=1 >"$log" 2>&1 || status=$?
      found=$(sed -n 's/^\[  FAILED  \] \([^ ]*\).*/\1 failed/p' "$log" | head -n 1)
      ;;
  esac
  end=$(date +%s.%N)
  local verdict=no
  [ "$status" != 0 ] && [ -n "$found" ] && verdict=yes
  if [ "$status" != 0 ] && [ -z "$found" ]; then
    found="stopped with status $status without naming a difference"
  fi
  printf '%s\t%s\t%s\n' "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$verdict" \
    "${found:-}"
}

# Every check of the selected mutants passes on the unchanged tree.
all_checks=$(for i in "${selected[@]}"; do printf '%s\n' "${checks[$i]}"; done | tr ' ' '\n' |
  sort -u | tr '\n' ' ')
echo "mutants: building the checks on the unchanged tree ($tree)"
build "$all_checks"
rm -f "$mutated"
[ "$zero_fill" = no ] || echo fuzz/fuzz_kernel.cpp >"$mutated"  # patched until the next run
echo "  built in $built s"
read -r -a control <<<"$all_checks"
for check in "${control[@]}"; do
  IFS=$'\t' read -r seconds verdict found < <(run_check "$check" "$control_seconds")
  if [ "$verdict" != no ] || [ -n "$found" ]; then
    echo "mutants: $check fails on the unchanged tree: $found" >&2
    exit 1
  fi
  printf '  %-44s clean (%.1f s)\n' "$check" "$seconds"
done

restore() {
  cp "$root/$1" "$tree/$1"
  touch "$tree/$1"
}

printf '%-50s %6s  %-24s %6s  %s\n' mutant build check run "what it reported"
missed=0
for i in "${selected[@]}"; do
  name=${names[$i]}
  file=${files[$i]}
  IFS=$'\x1f' read -r -a edit <<<"${edits[$i]}"
  echo "$file" >>"$mutated"
  if ! perl "$apply" "$tree/$file" "${edit[@]}" 2>"$scratch/apply.log"; then
    echo "mutants: \"$name\" cannot be applied to $file: $(cat "$scratch/apply.log")" >&2
    echo "mutants: the code it is keyed on has changed; update the mutant in $0" >&2
    exit 1
  fi
  touch "$tree/$file"
  if ! build "${checks[$i]}"; then
    restore "$file"
    echo "mutants: \"$name\" does not build" >&2
    exit 1
  fi
  read -r -a mutant_checks <<<"${checks[$i]}"
  for check in "${mutant_checks[@]}"; do
    IFS=$'\t' read -r seconds verdict found < <(run_check "$check" "$fuzz_seconds")
    label=$check
    [[ $check == tests:* ]] && label="tests:${check##*:}"
    if [ "$verdict" = yes ]; then
      printf '%-50s %6s  %-24s %6.1f  %s\n' "$name" "$built" "$label" "$seconds" "$found"
    else
      printf '%-50s %6s  %-24s %6s  NOT CAUGHT %s\n' "$name" "$built" "$label" - "$found"
      missed=$((missed + 1))
    fi
    built=
  done
  restore "$file"
done
[ "$missed" = 0 ] || {
  echo "mutants: $missed of the checks above missed their mutant" >&2
  exit 1
}
echo "mutants: every mutant caught by every check named for it"
