#!/usr/bin/env bash
# The Python package: installs what it needs from Debian's archive when
# missing; builds the developers' preset python (the module in build/python
# and the C++ reference tool the tests compare with); installs the package
# with pip into a fresh virtual environment and builds its wheel, with no
# download; runs the Python tests and the examples against that
# installation; uninstalls it; then runs the Python benchmark
# (bench/python/python_bench.py) with a short example, the share of a
# second thread during the element-wise functions (bench/python/gil_bench.py)
# and the builders beside scipy (bench/python/builders_bench.py). --no-bench skips the
# benchmarks.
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
  python3-distributed python3-pytest python3-venv python3-pip python3-setuptools python3-wheel \
  python3-mypy python3-scipy; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}"
fi

cmake --preset python
cmake --build --preset python

# A fresh environment that sees Debian's numpy, pybind11 and dask, as a
# user's would; pip finds every build and run requirement there and
# downloads nothing.
venv=$root/build/python-venv
rm -rf "$venv" "$root/build/python-wheel"
/usr/bin/python3 -m venv --system-site-packages "$venv"
python=$venv/bin/python
"$python" -m pip install --no-build-isolation --no-index --disable-pip-version-check -q .
# The wheel reuses the compiled module of the installation above.
"$python" -m pip wheel --no-build-isolation --no-index --no-deps --disable-pip-version-check -q \
  -w "$root/build/python-wheel" .
ls "$root"/build/python-wheel/quarn-*.whl

# The tests import the installed package: nothing of the sources is on the
# path, and test_package.py checks that it is pip's installation.
tests=(
  env -C "$root/tests/python" PYTHONDONTWRITEBYTECODE=1 QUARN_EXPECT_PIP_INSTALL=1
  QUARN_REFERENCE_TOOL="$root/build/python-build/bin/quarn-python-reference"
  "$python" -m pytest -q -p no:cacheprovider
)
# The type checks take a minute of one core on their own: beside the rest.
"${tests[@]}" test_typing.py >"$root/build/python-typing.log" 2>&1 &
typing=$!
"${tests[@]}" --ignore=test_typing.py
for method in direct dask-array; do
  "$python" examples/python/transform_cloud.py --points 200000 --chunk-points 30000 \
    --method "$method" --no-progress --dir "$root/build/python-example"
done
"$python" examples/python/typed_survey.py
status=0
wait "$typing" || status=$?
cat "$root/build/python-typing.log"
[ "$status" -eq 0 ]

"$python" -m pip uninstall -y -q quarn
if (cd / && "$python" -c 'import quarn' 2>/dev/null); then
  echo "check-python: quarn still imports after pip uninstall" >&2
  exit 1
fi
echo "python: installed, tested and uninstalled with pip"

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
  PYTHONPATH=$root/build/python /usr/bin/python3 bench/python/python_bench.py \
    --example-points "${PYTHON_BENCH_EXAMPLE_POINTS:-16Mi}" "${blas_args[@]}" \
    --json "$root/build/python-bench/results.json"
  # What a second Python thread keeps during the element-wise functions on
  # 10^7 values (about 15 s).
  PYTHONPATH=$root/build/python /usr/bin/python3 bench/python/gil_bench.py \
    --count "${PYTHON_BENCH_GIL_VALUES:-10000000}" --repeat 3 \
    --json "$root/build/python-bench/gil.json"
  # The builders of transforms beside scipy's Rotation: 2^18 rotations here
  # (about 10 s); PYTHON_BENCH_ROTATIONS=1Mi for the documented figures.
  PYTHONPATH=$root/build/python /usr/bin/python3 bench/python/builders_bench.py \
    --count "${PYTHON_BENCH_ROTATIONS:-256Ki}" --repeat 5 \
    --json "$root/build/python-bench/builders.json"
fi
