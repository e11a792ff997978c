#!/usr/bin/env bash
# The Python package: installs what it needs from Debian's archive when
# missing, builds it with the preset python, runs its tests (pytest, through
# ctest), installs it into a scratch root and imports it from there, then
# runs the Python benchmark (bench/python/python_bench.py) with a short
# example; --no-bench skips the benchmark.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bench=1
if [ "${1:-}" = "--no-bench" ]; then
  bench=0
fi

# The Debian packages serve /usr/bin/python3; the build finds it even when
# another python3 comes first on PATH.
need=()
for pkg in python3-dev python3-numpy python3-pybind11 pybind11-dev python3-dask \
  python3-distributed python3-pytest; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

cmake --preset python
cmake --build --preset python
ctest --preset python

# cmake --install puts the package into the interpreter's site-packages; a
# DESTDIR staging root shows that it is complete on its own.
stage=$root/build/python-install-check
rm -rf "$stage"
DESTDIR=$stage cmake --install build/python-build --component python
package=$(find "$stage" -path '*/quarn/__init__.py' -printf '%h\n')
python=$(sed -n 's/^Python_EXECUTABLE:FILEPATH=//p' build/python-build/CMakeCache.txt)
(cd "$stage" && PYTHONPATH=$(dirname "$package") "$python" -c "
import sys, quarn, quarn.dask
assert quarn.__file__.startswith(sys.argv[1]), quarn.__file__
print('install: quarn', quarn.__version__, 'imports from', sys.argv[1])
" "$package")

if [ "$bench" = 1 ]; then
  # An optimised BLAS beside numpy's (Debian's reference BLAS), unpacked into
  # the build tree and loaded by one child process only: nothing on the
  # system changes.
  blas_args=()
  blas_root=$root/build/python-bench/openblas
  if [ ! -e "$blas_root/usr/lib/x86_64-linux-gnu/openblas-pthread/libblas.so.3" ]; then
    mkdir -p "$blas_root"
    (cd "$root/build/python-bench" && rm -f ./*.deb &&
      { apt-get download libopenblas0-pthread >/dev/null 2>&1 ||
        { apt-get update -qq && apt-get download libopenblas0-pthread >/dev/null 2>&1; }; } &&
      dpkg-deb -x libopenblas0-pthread_*.deb "$blas_root") ||
      echo "python bench: OpenBLAS not available, numpy's own BLAS only"
  fi
  blas_dir=$blas_root/usr/lib/x86_64-linux-gnu/openblas-pthread
  if [ -e "$blas_dir/libblas.so.3" ]; then
    blas_args=(--blas-dir "$blas_dir")
  fi
  PYTHONPATH=$root/build/python "$python" bench/python/python_bench.py \
    --example-points "${PYTHON_BENCH_EXAMPLE_POINTS:-16Mi}" "${blas_args[@]}" \
    --json "$root/build/python-bench/results.json"
fi
