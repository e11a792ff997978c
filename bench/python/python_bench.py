#!/usr/bin/env python3
"""quarn from Python beside numpy, and the example's cluster throughput.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/python_bench.py \\
        [--points 4Mi] [--repeat 21] [--example-points 32Mi] [--example-repeat 3] \\
        [--blas-dir DIR ...] [--json FILE]

Over one cloud of --points points (an (N, 4) float64 array, 128 MiB at 4 Mi):

- quarn.apply(m, points, out=out), and the allocating quarn.apply(m, points);
- numpy.copyto(out, points): a plain copy of the same bytes, the bound of any
  pass over the cloud;
- numpy's points @ m.T (numpy.matmul into out), which runs the BLAS numpy
  is linked to: an optimised one (OpenBLAS, MKL) uses fused multiply-adds
  and its own order of summation, so its bits differ from quarn's; the
  reference BLAS, Debian's default, sums like quarn. The script counts the
  points whose bits differ, for numpy's BLAS and, in a child process, for
  the libblas.so.3 in each --blas-dir (as the library path of that process).

- quarn.orient over four (N, 4) clouds of --orient-quadruples rows (10^6)
  beside a Python loop of scalar quarn.orient calls on HomVec4 points over
  the same quadruples: time per quadruple and the ratio (target: the batch
  at least 20 times faster).

Bandwidth counts the bytes read and written, 2 x 32 bytes per point. Each
measurement is repeated --repeat times, the candidates taking turns, and the
median is shown, since other processes share the machine.

Then the example examples/python/transform_cloud.py runs on a two-worker
LocalCluster over --example-points points (0 skips it), with both of its
methods, and its throughput is shown in total and per worker beside one
in-memory quarn.apply call.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np

import quarn

ROOT = Path(__file__).resolve().parents[2]
GIB = float(1 << 30)


def parse_count(text):
    for suffix, factor in {"Ki": 1 << 10, "Mi": 1 << 20, "Gi": 1 << 30}.items():
        if text.endswith(suffix):
            return int(text[: -len(suffix)]) * factor
    return int(text)


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def differing_points(a, b):
    """Rows of a and b that differ in the bits of any coordinate."""
    return int(np.count_nonzero((a.view(np.uint64) != b.view(np.uint64)).any(axis=1)))


def make_cloud(points_count):
    rng = np.random.default_rng(42)
    points = rng.normal(scale=100.0, size=(points_count, 4))
    points[:, 3] = 1.0
    m = quarn.translate(1.5, -2.0, 0.25) @ quarn.rotate_z(0.3) @ quarn.scale(2.0, 0.5, 1.25)
    m.set(3, 0, 1e-3)
    return points, m


def loaded_blas():
    """The BLAS library this process has mapped (numpy loads it)."""
    with open("/proc/self/maps") as maps:
        names = {line.split()[-1] for line in maps if "blas" in line.split()[-1].lower()}
    libs = sorted(n for n in names if "libblas" in n) or sorted(names)
    return libs[0] if libs else "unknown"


def bench_matmul(points_count, repeat):
    """numpy's points @ m.T: its bandwidth, and the points whose bits differ
    from quarn.apply."""
    points, m = make_cloud(points_count)
    mt = np.ascontiguousarray(m.to_rows().T)
    blas = np.zeros_like(points)
    np.matmul(points, mt, out=blas)
    seconds = [timed(lambda: np.matmul(points, mt, out=blas)) for _ in range(repeat)]
    return {
        "blas": loaded_blas(),
        "bytes_per_second": 2 * points.nbytes / statistics.median(seconds),
        "points_differing": differing_points(quarn.apply(m, points), blas),
    }


def bench_matmul_with(blas_dir, points_count, repeat):
    """bench_matmul in a child process whose libblas.so.3 comes from blas_dir."""
    env = dict(os.environ, LD_LIBRARY_PATH=str(blas_dir), OPENBLAS_NUM_THREADS="1")
    done = subprocess.run(
        [sys.executable, __file__, "--matmul-only", "--points", str(points_count),
         "--repeat", str(repeat)],
        env=env, capture_output=True, text=True, check=True,
    )
    return json.loads(done.stdout)


def bench_apply(points_count, repeat):
    points, m = make_cloud(points_count)
    out = np.zeros_like(points)
    copy = np.zeros_like(points)
    candidates = {
        "quarn.apply(m, points, out=out)": lambda: quarn.apply(m, points, out=out),
        "quarn.apply(m, points)": lambda: quarn.apply(m, points),
        "numpy.copyto(out, points)": lambda: np.copyto(copy, points),
    }
    for call in candidates.values():  # warm up
        call()
    seconds = {name: [] for name in candidates}
    for _ in range(repeat):
        for name, call in candidates.items():
            seconds[name].append(timed(call))

    nbytes = 2 * points.nbytes
    results = {name: nbytes / statistics.median(s) for name, s in seconds.items()}
    ratio = results["quarn.apply(m, points, out=out)"] / results["numpy.copyto(out, points)"]
    return {
        "points": points_count,
        "batch_path": quarn._quarn._batch_path(),
        "bytes_per_second": results,
        "apply_over_copyto": ratio,
    }


def bench_orient(quadruples, loop_quadruples, repeat):
    """quarn.orient over (N, 4) clouds beside a Python loop of scalar calls
    on HomVec4 points, per quadruple; the loop runs over the first
    loop_quadruples and must give the same answers."""
    rng = np.random.default_rng(7)
    clouds = rng.normal(size=(4, quadruples, 4))
    clouds[..., 3] = 1.0
    batch = quarn.orient(*clouds)
    batch_seconds = statistics.median(timed(lambda: quarn.orient(*clouds)) for _ in range(repeat))
    points = [[quarn.HomVec4(p) for p in cloud[:loop_quadruples]] for cloud in clouds]
    answers = []

    def loop():
        answers.clear()
        orient = quarn.orient
        for a, b, c, d in zip(*points):
            answers.append(orient(a, b, c, d))

    loop_seconds = statistics.median(timed(loop) for _ in range(3))
    assert answers == batch[:loop_quadruples].tolist()
    batch_ns = 1e9 * batch_seconds / quadruples
    loop_ns = 1e9 * loop_seconds / loop_quadruples
    return {"quadruples": quadruples, "loop_quadruples": loop_quadruples,
            "batch_ns_per_quadruple": batch_ns, "loop_ns_per_quadruple": loop_ns,
            "speedup": loop_ns / batch_ns}


def bench_example(points_count, repeat):
    sys.path.insert(0, str(ROOT / "examples" / "python"))
    import transform_cloud

    figures = {}
    for method in ("direct", "dask-array"):
        with tempfile.TemporaryDirectory() as directory:
            figures[method] = transform_cloud.run(
                points_count, 1 << 22, directory, method, workers=2, repeat=repeat, progress=False
            )
    return figures


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("--points", type=parse_count, default=4 << 20)
    parser.add_argument("--repeat", type=int, default=21)
    parser.add_argument("--orient-quadruples", type=parse_count, default=10**6)
    parser.add_argument("--example-points", type=parse_count, default=32 << 20)
    parser.add_argument("--example-repeat", type=int, default=3)
    parser.add_argument("--blas-dir", action="append", default=[],
                        help="a directory holding another libblas.so.3 to compare")
    parser.add_argument("--json", help="also write the figures to this file")
    parser.add_argument("--matmul-only", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.matmul_only:
        print(json.dumps(bench_matmul(args.points, args.repeat)))
        return 0

    print(f"load average at start: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    apply = bench_apply(args.points, args.repeat)
    print(f"\n{apply['points']} points ({apply['points'] * 32 / GIB:.3f} GiB in, as much out), "
          f"batch path {apply['batch_path']}, median of {args.repeat}; "
          f"bytes read and written per second:")
    for name, rate in apply["bytes_per_second"].items():
        print(f"  {name:38s} {rate / GIB:7.2f} GiB/s")
    print(f"quarn.apply with out= / numpy.copyto: {apply['apply_over_copyto']:.2f}")

    orient = bench_orient(args.orient_quadruples, args.orient_quadruples, args.repeat)
    print(f"\nquarn.orient on {orient['quadruples']} quadruples of (N, 4) clouds: "
          f"{orient['batch_ns_per_quadruple']:.1f} ns per quadruple; a Python loop of scalar "
          f"calls on HomVec4 points: {orient['loop_ns_per_quadruple']:.0f} ns per call; "
          f"{orient['speedup']:.0f}x (target >= 20x)")

    matmul = [bench_matmul(args.points, args.repeat)]
    matmul += [bench_matmul_with(d, args.points, args.repeat) for d in args.blas_dir]
    print("\nnumpy.matmul(points, m.T, out=out), by BLAS library:")
    for f in matmul:
        differing = f["points_differing"]
        print(f"  {f['blas']}\n    {f['bytes_per_second'] / GIB:7.2f} GiB/s; bits differ from "
              f"quarn.apply in {differing} of {args.points} points "
              f"({100.0 * differing / args.points:.1f} %)")

    figures = {"apply": apply, "orient": orient, "matmul": matmul}
    if args.example_points > 0:
        example = bench_example(args.example_points, args.example_repeat)
        figures["example"] = example
        print(f"\nexample, {args.example_points} points ({args.example_points * 32 / GIB:.2f} "
              f"GiB) on a LocalCluster of 2 workers, median of {args.example_repeat}; "
              "cloud bytes per second:")
        for method, f in example.items():
            print(f"  {method:11s} {f['cluster_bytes_per_second'] / GIB:6.2f} GiB/s, "
                  f"{f['cluster_bytes_per_second_per_worker'] / GIB:6.2f} GiB/s per worker; "
                  f"in memory {f['memory_bytes_per_second'] / GIB:6.2f} GiB/s "
                  f"({f['memory_out_bytes_per_second'] / GIB:.2f} with out=); "
                  f"ratio {f['ratio']:.2f}; bits identical: "
                  + ("yes" if f["identical"] else "NO"))
        if not all(f["identical"] for f in example.values()):
            return 1
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
