#!/usr/bin/env bash
# Builds the test suites for other platforms and runs them there, under an
# emulator, through CTest (which starts each program, GoogleTest's discovery
# included, under the toolchain's CMAKE_CROSSCOMPILING_EMULATOR):
# - aarch64 Linux and i686 Linux (SSE2), with Debian's cross compilers, under
#   qemu-user: the kernel and scale suites, on aarch64 the self-check
#   executable's named checks and catalogue and its frame's tests, the fuzz
#   replays that need no MPFR or GMP, the refusal of flush-to-zero, and
#   on i686 the compile tests (its SSE2 flags);
# - Windows x86-64 with MinGW-w64, under Wine: the kernel and scale suites
#   (the self-check executable and its frame are POSIX only).
# The tests that compare with MPFR or GMP are left out: the targets have
# neither (the build says so). Each target is built in the tree where
# scripts/check-determinism.sh builds its quarn-digest (build/determinism/
# <target>, same compiler flags), so after that script only the tests are
# compiled. The packages it needs are installed when missing (as root, as CI
# runs).
#   scripts/check-platform-suites.sh [TARGET...]   (aarch64, i686, windows;
#                                                   default: all three)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/determinism
mkdir -p "$out"
jobs=$(nproc)

# Each target: its name, the tree of check-determinism.sh it shares, the
# toolchain file and the packages it needs.
declare -A trees=([aarch64]=aarch64-O3 [i686]=i686-O2 [windows]=windows-O2)
declare -A optimisation=([aarch64]=-O3 [i686]=-O2 [windows]=-O2)
declare -A toolchains=([aarch64]=aarch64-linux-gnu [i686]=i686-linux-gnu
  [windows]=x86_64-w64-mingw32)
declare -A packages=([aarch64]="qemu-user g++-aarch64-linux-gnu"
  [i686]="qemu-user g++-i686-linux-gnu" [windows]="g++-mingw-w64-x86-64-posix wine64")

# What each target builds and runs: the test programs (CTest runs only the
# tests of the programs built, through their labels) and the tests that are
# not GoogleTest programs, by name. The compile tests (each compiles headers
# with the cross compiler, which is slow) run for i686 only, whose SSE2 flags
# they check. The frame's tests, slow under emulation, run on aarch64 only.
declare -A programs=(
  [aarch64]="quarn_kernel_tests quarn_scale_tests quarn_frame_tests quarn_frame_fixture
    quarn-fuzz-replay-command_line quarn-fuzz-replay-server_request
    quarn-fuzz-replay-server_lines quarn-digest quarn_flush_subnormals_preload quarn-selfcheck"
  [i686]="quarn_kernel_tests quarn_scale_tests quarn-fuzz-replay-command_line
    quarn-fuzz-replay-server_request quarn-fuzz-replay-server_lines quarn-digest
    quarn_flush_subnormals_preload"
  [windows]="quarn_kernel_tests quarn_scale_tests"
)
declare -A labels=(
  [aarch64]='^(quarn_kernel_tests|quarn_scale_tests|quarn_frame_tests|named_check)$'
  [i686]='^(quarn_kernel_tests|quarn_scale_tests)$'
  [windows]='^(quarn_kernel_tests|quarn_scale_tests)$'
)
declare -A named_tests=(
  [aarch64]='^(fuzz\.replay\..*|quarn-(digest|selfcheck)\.refuses_flushed_subnormals|quarn-selfcheck\.catalogue_output)$'
  [i686]='^(fuzz\.replay\..*|quarn-digest\.refuses_flushed_subnormals|pglFromHomogeneous\..*|PGL4\.constant_index_out_of_bounds_fails_to_compile|headers\..*)$'
)

status=0
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(aarch64 i686 windows)
for name in "${targets[@]}"; do
  if [ -z "${trees[$name]:-}" ]; then
    echo "platform suites: unknown target $name (aarch64, i686, windows)" >&2
    exit 2
  fi
  # shellcheck disable=SC2086  # one word per package
  "$root/scripts/install-missing.sh" ${packages[$name]}
  dir=$out/${trees[$name]}
  # As check-determinism.sh links: Linux programs dynamically (qemu finds the
  # target's libraries through -L), Windows ones statically (the toolchain's
  # -static, so that Wine needs no MinGW DLL).
  linking=()
  [ "$name" = windows ] || linking=(-DCMAKE_EXE_LINKER_FLAGS=)
  read -r -d '' -a build_targets <<<"${programs[$name]}" || true
  start=$SECONDS
  # The configuration of check-determinism.sh's tree, with the tests on;
  # GoogleTest is built from its sources for the target.
  if ! { cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DQUARN_WERROR=ON \
    -DQUARN_BUILD_TESTS=ON -DQUARN_BUILD_SELFCHECK=OFF -DQUARN_BUILD_EXAMPLES=OFF \
    -DQUARN_BUILD_WEB_EXAMPLE=OFF -DQUARN_BUILD_DIGEST=ON \
    -DQUARN_GOOGLETEST_SOURCE_DIR=/usr/src/googletest \
    --toolchain "$root/cmake/toolchains/${toolchains[$name]}.cmake" \
    -DCMAKE_CXX_FLAGS="${optimisation[$name]}" "${linking[@]}" &&
    cmake --build "$dir" -j "$jobs" --target "${build_targets[@]}"; } >"$out/$name-suites.log" 2>&1; then
    cat "$out/$name-suites.log" >&2
    echo "platform suites: $name does not build" >&2
    status=1
    continue
  fi
  built=$SECONDS
  if [ "$name" = windows ]; then
    # One Wine server for the whole run, in the tree's prefix (the toolchain
    # file's): each test then starts in about a second, not several.
    WINEPREFIX=$dir/wine WINEDEBUG=-all /usr/lib/wine/wineserver -p
    # The first programs of a fresh server, started side by side, now and
    # then never end: one program first, then the tests one at a time, each
    # with a shorter limit than the native one.
    WINEPREFIX=$dir/wine WINEDEBUG=-all timeout 300 /usr/lib/wine/wine64 \
      "$dir/bin/quarn_scale_tests.exe" --gtest_list_tests >/dev/null 2>&1 || true
    ctest_options=(-j 1 --timeout 120)
  else
    ctest_options=(-j "$jobs")
  fi
  if ! ctest --test-dir "$dir" --output-on-failure "${ctest_options[@]}" --no-tests=error \
    -L "${labels[$name]}" >"$out/$name-ctest.log" 2>&1; then
    cat "$out/$name-ctest.log" >&2
    echo "platform suites: $name fails" >&2
    status=1
  fi
  if [ "$name" != windows ] && ! ctest --test-dir "$dir" --output-on-failure -j 1 \
    --no-tests=error -R "${named_tests[$name]}" >>"$out/$name-ctest.log" 2>&1; then
    cat "$out/$name-ctest.log" >&2
    echo "platform suites: $name fails" >&2
    status=1
  fi
  if [ "$name" = windows ]; then
    WINEPREFIX=$dir/wine /usr/lib/wine/wineserver -k || true
  fi
  skipped=$(grep -c "\*\*\*Skipped" "$out/$name-ctest.log" || true)
  echo "platform suites: $name: $(grep -h "^[0-9]*% tests passed" "$out/$name-ctest.log" |
    tr '\n' ' ')(${skipped} skipped; build $((built - start)) s, tests $((SECONDS - built)) s)"
done
exit $status
