#!/usr/bin/env bash
# Compiles the benchmark program (preset "bench": Release, warnings as errors)
# without running it, so that the benchmarks keep building as the library
# changes. Eigen 3.4, glm, CGAL and Google Benchmark are installed when
# missing.
# scripts/run-benchmarks.sh runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
for pkg in libeigen3-dev libglm-dev libcgal-dev libbenchmark-dev cmake ninja-build g++; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq && apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

cmake --preset bench >/dev/null
cmake --build --preset bench
echo "bench: quarn-bench builds"
