#!/usr/bin/env python3
"""quarn's builders of transforms from Python beside scipy's Rotation.

    PYTHONPATH=build/python /usr/bin/python3 bench/python/builders_bench.py \\
        [--count 1Mi] [--repeat 11] [--json FILE]

Builds --count rotations from arrays of angles, each way on the same angles:

- about one axis: quarn.rotate_z(angles), a stack (N, 4, 4), beside scipy's
  Rotation.from_euler("z", angles).as_matrix(), a stack (N, 3, 3);
- from three Euler angles: quarn.from_euler("ZYX", angles) beside
  Rotation.from_euler("ZYX", angles).as_matrix();
- from quaternions (scalar last): quarn.from_quaternion(q) beside
  Rotation.from_quat(q).as_matrix();
- the quaternion of each matrix: quarn.as_quaternion(m) beside
  Rotation.from_matrix(m).as_quat().

quarn writes 4x4 matrices, 16/9 the bytes of scipy's 3x3 ones, with
correctly rounded sines and cosines; scipy uses the C library's. The
candidates take turns --repeat times and the median is shown, since other
processes share the machine. Without scipy, only quarn's times are shown.
"""

import argparse
import json
import math
import os
import statistics
import sys
import time

import numpy as np

import quarn

try:
    from scipy.spatial.transform import Rotation
except ImportError:  # scipy is a benchmark peer only
    Rotation = None


def parse_count(text):
    for suffix, factor in {"Ki": 1 << 10, "Mi": 1 << 20}.items():
        if text.endswith(suffix):
            return int(text[: -len(suffix)]) * factor
    return int(text)


def timed(call):
    start = time.perf_counter()
    call()
    return time.perf_counter() - start


def cases(count):
    rng = np.random.default_rng(29)
    angle = rng.uniform(-math.pi, math.pi, size=count)
    angles = rng.uniform(-math.pi, math.pi, size=(count, 3))
    angles[:, 1] /= 2
    q = rng.normal(size=(count, 4))
    matrices = quarn.from_quaternion(q)
    blocks = np.ascontiguousarray(matrices[:, :3, :3])
    found = {
        "rotation about z": (lambda: quarn.rotate_z(angle),
                             lambda: Rotation.from_euler("z", angle).as_matrix()),
        "Euler angles ZYX": (lambda: quarn.from_euler("ZYX", angles),
                             lambda: Rotation.from_euler("ZYX", angles).as_matrix()),
        "from quaternions": (lambda: quarn.from_quaternion(q),
                             lambda: Rotation.from_quat(q).as_matrix()),
        "to quaternions": (lambda: quarn.as_quaternion(matrices),
                           lambda: Rotation.from_matrix(blocks).as_quat()),
    }
    return found


def main():
    parser = argparse.ArgumentParser(
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter
    )
    parser.add_argument("--count", type=parse_count, default=1 << 20)
    parser.add_argument("--repeat", type=int, default=11)
    parser.add_argument("--json", help="also write the figures to this file")
    args = parser.parse_args()

    print(f"load average at start: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    print(f"{args.count} rotations, median of {args.repeat} (ms); scipy "
          + ("present" if Rotation is not None else "absent"))
    figures = {"count": args.count, "repeat": args.repeat, "cases": {}}
    for name, (ours, theirs) in cases(args.count).items():
        candidates = {"quarn": ours}
        if Rotation is not None:
            candidates["scipy"] = theirs
        for call in candidates.values():  # warm up
            call()
        seconds = {who: [] for who in candidates}
        for _ in range(args.repeat):
            for who, call in candidates.items():
                seconds[who].append(timed(call))
        median = {who: statistics.median(s) for who, s in seconds.items()}
        spread = {who: (min(s), max(s)) for who, s in seconds.items()}
        line = f"  {name:18s} quarn {1e3 * median['quarn']:8.1f}"
        if "scipy" in median:
            ratio = median["quarn"] / median["scipy"]
            line += f"   scipy {1e3 * median['scipy']:8.1f}   quarn / scipy {ratio:.2f}"
        print(line)
        figures["cases"][name] = {"median_seconds": median, "range_seconds": spread}
    if args.json:
        with open(args.json, "w") as f:
            json.dump(figures, f, indent=2)
    return 0


if __name__ == "__main__":
    sys.exit(main())
