#!/usr/bin/env python3
"""quarn's correctly rounded functions over arrays beside numpy's own.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/elementary_bench.py \\
        [--count 10000000] [--repeat 11] [--json FILE]

Over --count float64 values (10^7: 80 MB), for each function:

- quarn's vectorised function with out= (the batch form, GIL released);
- the C++ scalar function called once per element in a C++ loop (the same
  module, quarn._quarn._cr_scalar_loop*), the baseline of the batch form;
- numpy's own function with out=: numpy.cos, numpy.sin, numpy.arccos,
  numpy.arctan2 and x ** -0.25 (numpy.power), which are not correctly
  rounded.

Arguments: uniform in [-10, 10] for cos and sin, [-1, 1] for acos, y and x in
[-10, 10] for atan2, 2^u with u uniform in [-20, 20] for x^(-1/4). Each
measurement is repeated --repeat times, the candidates taking turns, and the
median is shown, since other processes share the machine. Targets: the batch
form at least 3 times faster than the scalar loop, and at most 2 times
numpy's time.
"""

import argparse
import json
import statistics
import time

import numpy as np

import quarn
from quarn import _quarn


def timed(call, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--count", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=11)
    parser.add_argument("--json", help="also write the medians (ns per element) here")
    args = parser.parse_args()

    rng = np.random.default_rng(1)
    n = args.count
    trig = rng.uniform(-10.0, 10.0, n)
    unit = rng.uniform(-1.0, 1.0, n)
    other = rng.uniform(-10.0, 10.0, n)
    positive = np.exp2(rng.uniform(-20.0, 20.0, n))
    out = np.zeros(n)  # written once, so that no candidate pays the page faults
    out2 = np.zeros(n)

    cases = {
        "cos": (
            lambda: quarn.cos(trig, out=out),
            lambda: _quarn._cr_scalar_loop("cos", trig, out),
            lambda: np.cos(trig, out=out),
            "np.cos",
        ),
        "sin": (
            lambda: quarn.sin(trig, out=out),
            lambda: _quarn._cr_scalar_loop("sin", trig, out),
            lambda: np.sin(trig, out=out),
            "np.sin",
        ),
        "sincos": (
            lambda: quarn.sincos(trig, out=(out, out2)),
            lambda: _quarn._cr_scalar_loop_sincos(trig, out, out2),
            lambda: (np.sin(trig, out=out), np.cos(trig, out=out2)),
            "np.sin + np.cos",
        ),
        "acos": (
            lambda: quarn.acos(unit, out=out),
            lambda: _quarn._cr_scalar_loop("acos", unit, out),
            lambda: np.arccos(unit, out=out),
            "np.arccos",
        ),
        "atan2": (
            lambda: quarn.atan2(other, trig, out=out),
            lambda: _quarn._cr_scalar_loop_atan2(other, trig, out),
            lambda: np.arctan2(other, trig, out=out),
            "np.arctan2",
        ),
        "inv_fourth_root": (
            lambda: quarn.inv_fourth_root(positive, out=out),
            lambda: _quarn._cr_scalar_loop("inv_fourth_root", positive, out),
            lambda: np.power(positive, -0.25, out=out),
            "x ** -0.25",
        ),
    }
    results = {}
    print(f"{n} float64 values, median of {args.repeat}, ns per element")
    print(f"{'function':17} {'quarn':>7} {'scalar':>7} {'numpy':>7}  batch/scalar  quarn/numpy")
    for name, (batch, scalar, peer, peer_name) in cases.items():
        times = {"quarn": [], "scalar": [], "numpy": []}
        for _ in range(args.repeat):
            times["quarn"] += timed(batch, 1)
            if scalar is not None:
                times["scalar"] += timed(scalar, 1)
            times["numpy"] += timed(peer, 1)
        med = {k: statistics.median(v) / n * 1e9 for k, v in times.items() if v}
        speedup = med["scalar"] / med["quarn"] if "scalar" in med else None
        ratio = med["quarn"] / med["numpy"]
        results[name] = dict(med, numpy_function=peer_name)
        scalar_text = f"{med['scalar']:7.2f}" if "scalar" in med else "      -"
        speedup_text = f"{speedup:5.2f}x {'met' if speedup >= 3 else 'MISSED'}" if speedup else "-"
        print(
            f"{name:17} {med['quarn']:7.2f} {scalar_text} {med['numpy']:7.2f}  "
            f"{speedup_text:12}  {ratio:5.2f}x {'met' if ratio <= 2 else 'MISSED'}"
        )
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
