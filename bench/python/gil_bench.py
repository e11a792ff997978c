#!/usr/bin/env python3
"""How much a second Python thread progresses while quarn's element-wise
functions run over arrays, against its progress alone.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/gil_bench.py \\
        [--count 10000000] [--repeat 3] [--json FILE]

A ticker thread counts loop iterations. Its rate while the main thread
sleeps is the idle rate; its rate during each call (out= given, float64
arguments of --count values; order_chaos_angle and apply over --count / 4
points, apply's in float32) over the idle rate is the share the call
leaves it. A call that keeps the GIL leaves it a few per cent (what the
switch interval allows); one that releases the GIL leaves it what the
machine's second core gives (target: at least 40 %). numpy's np.cos over
the same values is shown beside. Each figure is the median of --repeat
runs, with the range.
"""

import argparse
import json
import statistics
import sys
import threading
import time

import numpy as np

import quarn


class Ticker:
    def __init__(self):
        self.count = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        while not self.stop.is_set():
            self.count += 1

    def rate_during(self, call):
        start_count, start = self.count, time.perf_counter()
        call()
        return (self.count - start_count) / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--count", type=int, default=10_000_000)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--json")
    args = parser.parse_args()

    rng = np.random.default_rng(5)
    x = rng.uniform(0.0, 1.0, args.count)
    y = rng.uniform(0.5, 1.0, args.count)
    out = np.empty(args.count)
    out2 = np.empty(args.count)
    x32 = x.astype(np.float32)
    x32_out = np.empty_like(x32)
    planet = quarn.PlanetScale.etheria()
    rows = args.count // 4
    cloud = x.reshape(rows, 4)
    cloud32 = cloud.astype(np.float32)
    cloud32_out = np.empty_like(cloud32)
    m = quarn.rotate_z(0.5)
    calls = {
        "quarn.w_from_distance": lambda: quarn.w_from_distance(x, 5838400.0, out=out),
        "quarn.s_from_w": lambda: quarn.s_from_w(x, 5838400.0, out=out),
        "quarn.cordic_inv_sqrt": lambda: quarn.cordic_inv_sqrt(x, out=out),
        "quarn.null_fluid_density": lambda: quarn.null_fluid_density(x, out=out),
        "quarn.operational_time": lambda: quarn.operational_time(x, 2.0, y, out=out),
        "PlanetScale.w_from_distance": lambda: planet.w_from_distance(x, out=out),
        "PlanetScale.distance_from_w": lambda: planet.distance_from_w(x, out=out),
        "quarn.order_chaos_angle": lambda: quarn.order_chaos_angle(cloud, out=out[:rows]),
        "quarn.apply float32": lambda: quarn.apply(m, cloud32, out=cloud32_out),
        "quarn.cos": lambda: quarn.cos(x, out=out),
        "quarn.sincos": lambda: quarn.sincos(x, out=(out, out2)),
        "quarn.acos": lambda: quarn.acos(x, out=out),
        "quarn.atan2": lambda: quarn.atan2(x, y, out=out),
        "quarn.inv_fourth_root": lambda: quarn.inv_fourth_root(y, out=out),
        "quarn.cos float32": lambda: quarn.cos(x32, out=x32_out),
        "numpy.cos": lambda: np.cos(x, out=out),
    }
    # The GIL changes hands within 0.1 ms, as in the tests' helper, so that
    # the share shows the call and not the default 5 ms switch interval.
    sys.setswitchinterval(1e-4)
    ticker = Ticker()
    ticker.thread.start()
    results = {}
    try:
        for name, call in calls.items():
            shares, times = [], []
            for _ in range(args.repeat):
                idle = ticker.rate_during(lambda: time.sleep(0.2))
                start = time.perf_counter()
                busy = ticker.rate_during(call)
                times.append(time.perf_counter() - start)
                shares.append(busy / idle)
            results[name] = {"share": shares, "seconds": times}
            print(f"{name:30s} {1e3 * statistics.median(times):8.1f} ms  second thread "
                  f"{100 * statistics.median(shares):5.1f} % of idle "
                  f"({100 * min(shares):.0f}-{100 * max(shares):.0f} %)")
    finally:
        ticker.stop.set()
        ticker.thread.join()
    if args.json:
        with open(args.json, "w", encoding="utf-8") as f:
            json.dump({"count": args.count, "results": results}, f, indent=1)


if __name__ == "__main__":
    main()
