#!/usr/bin/env python3
"""Ratio tables and throughput plots from quarn-bench's JSON output.

    scripts/bench-report.py --run "Release=round-01.json,...,round-30.json,batch.json" \\
        --run "Release -march=native=..." \\
        [--markdown OUT.md] [--svg-dir DIR] [--docs docs/performance.md]

Each --run names one flag set and the JSON files of its benchmark runs,
separated by commas. Each file of primitives is one round: every benchmark
ran once in it, in random order, so quarn and a peer measured in the same
file are paired. The script prints, per run, the CPU time of each primitive
of quarn beside Eigen and glm with its spread, the per-round ratio to the
fastest peer and to the fastest peer that computes quarn's bits (the
benchmark program checks that, counter same_as_<operation>), quarn's own
ratios (inverseReport against inverse), the exact predicates beside CGAL's
filtered orientation and plain floating-point evaluations, and the batch
operations' bandwidth beside memcpy. --svg-dir writes one plot of throughput against cloud size
per run; --docs replaces the generated part of docs/performance.md (between
its "generated" markers) with the tables and links to the plots. Standard
library only.
"""

import argparse
import collections
import json
import math
import os
import re
import statistics
import sys

# Operation -> (benchmark family of its peers, target). Targets:
#   "same": at most 1.0x the fastest peer that computes quarn's bits;
#   ("eigen", r): at most r times Eigen's time; None: shown, no target.
PRIMITIVES = [
    ("normalize", "normalize", "same"),
    ("dot", "dot", "same"),
    ("mul", "mul", "same"),
    ("apply", "apply", "same"),
    ("det", "det", "same"),
    ("transpose", "transpose", "same"),
    ("adjugate", "inverse", ("eigen", 1.0)),
    ("closedFormInverse", "inverse", ("eigen", 1.0)),
    ("inverse", "inverse", None),
    ("fsDistance", "fsDistance", None),
    ("cordicInvSqrt", "cordicInvSqrt", None),
    ("simdNormalize3", "simdNormalize3", None),
    ("simdDot4", "simdDot4", None),
]
PEERS = [("eigen", "Eigen"), ("glm", "glm")]
# quarn against itself: (numerator, denominator, target)
OWN_RATIOS = [("inverseReport", "inverse", 1.05), ("inverse", "mul", 35.0)]
# The transform builders (bench/transforms_bench.cpp), each against glm's.
TRANSFORMS = ["rotateX", "rotateAxis", "fromQuaternion", "quaternionFromRotation",
              "eulerZYXIntrinsic", "perspective", "perspectiveZO", "frustum", "orthographic",
              "lookAt", "compose", "decomposeAffine"]
TRANSFORM_TARGET = 1.1  # quarn's time / glm's
BATCH_OPS = ["apply", "normalize", "cartesian3", "fsDistance"]
BATCH_TARGET_POINTS = 4 * 1024 * 1024
BATCH_TARGET = 0.8  # batch apply bandwidth / memcpy bandwidth
# Batch fsDistance, whose arc cosines run in vector lanes, against memcpy.
BATCH_DISTANCE_TARGET = 0.8


# ---- Loading -------------------------------------------------------------------


def load(paths):
    """name -> [sample], a sample being a dict with the keys round, cpu, real
    (both in ns), bps (bytes per second, batch only) and counters."""
    samples = collections.defaultdict(list)
    contexts = []
    for index, path in enumerate(paths):
        with open(path) as f:
            data = json.load(f)
        contexts.append((os.path.basename(path), data.get("context", {})))
        for b in data["benchmarks"]:
            if b.get("run_type") == "aggregate" or b.get("error_occurred"):
                continue
            name = re.sub(r"/real_time$", "", b.get("run_name", b["name"]))
            scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b.get("time_unit", "ns")]
            counters = {k: v for k, v in b.items()
                        if (k.startswith("same_as_") or k == "newton_schulz_iterations")
                        and isinstance(v, (int, float))}
            samples[name].append({
                "round": (index, b.get("repetition_index", 0)),
                "cpu": b["cpu_time"] * scale,
                "real": b["real_time"] * scale,
                "bps": b.get("bytes_per_second"),
                "counters": counters,
            })
    return samples, contexts


def quartiles(values):
    values = sorted(values)
    if len(values) == 1:
        return values[0], values[0], values[0]
    q1, q2, q3 = statistics.quantiles(values, n=4, method="inclusive")
    return q1, q2, q3


def time_stats(samples):
    return quartiles([s["cpu"] for s in samples])


def paired_ratios(ours, theirs):
    """quarn / peer within each round both ran in."""
    by_round = {s["round"]: s["cpu"] for s in theirs}
    return [s["cpu"] / by_round[s["round"]] for s in ours if s["round"] in by_round]


def rounds_of(results):
    """The rounds of the primitives: the commonest sample count (a few benchmarks,
    such as fsDistance/quarn, also run in the elementary functions' rounds)."""
    counts = collections.Counter(len(v) for k, v in results.items()
                                 if not k.startswith(("batch_", "elementary_", "predicate_")))
    return counts.most_common(1)[0][0] if counts else 0



# ---- Formatting ------------------------------------------------------------------


def fmt_ns(ns):
    if ns >= 1000:
        return f"{ns / 1000:.2f} µs"
    if ns >= 10:
        return f"{ns:.1f} ns"
    return f"{ns:.2f} ns"


def fmt_time(stats):
    q1, median, q3 = stats
    spread = (q3 - q1) / 2 / median * 100 if median else 0.0
    return f"{fmt_ns(median)} ±{spread:.1f} %"


def fmt_ratio(ratios):
    q1, median, q3 = quartiles(ratios)
    return f"{median:.2f}× [{q1:.2f}, {q3:.2f}]", median


def verdict(ratio, target, at_most=True):
    ok = ratio <= target if at_most else ratio >= target
    return "met" if ok else "**missed**"


# ---- Primitive tables ------------------------------------------------------------


def primitive_rows(results):
    rows = []
    for op, family, target in PRIMITIVES:
        ours = results.get(f"{op}/quarn")
        if not ours:
            continue
        peers = {}
        for lib in ("eigen", "glm", "std"):
            peer = results.get(f"{family}/{lib}")
            if peer:
                same = peer[0]["counters"].get(f"same_as_{op}", 0.0) == 1.0
                peers[lib] = {"samples": peer, "stats": time_stats(peer), "same": same}
        rows.append({"op": op, "ours": ours, "stats": time_stats(ours), "peers": peers,
                     "target": target,
                     "iterations": ours[0]["counters"].get("newton_schulz_iterations")})
    return rows


def fastest(peers, only_same=False):
    chosen = {lib: p for lib, p in peers.items() if p["same"] or not only_same}
    if not chosen:
        return None
    return min(chosen, key=lambda lib: chosen[lib]["stats"][1])


def primitive_table(results):
    lines = ["| operation | quarn | Eigen | glm | quarn ÷ fastest peer "
             "| quarn ÷ fastest peer with quarn's bits | target |",
             "|---|---:|---:|---:|---:|---:|---|"]
    for row in primitive_rows(results):
        op, peers = row["op"], row["peers"]
        cells = [fmt_time(row["stats"])]
        for lib, _ in PEERS:
            if op == "cordicInvSqrt" and lib == "eigen":
                lib = "std"  # 1.0 / std::sqrt(x) stands in the Eigen column
            p = peers.get(lib)
            cells.append(fmt_time(p["stats"]) + (" ≡" if p["same"] else "") if p else "")
        label = dict(PEERS + [("std", "1/std::sqrt")])
        best = fastest(peers)
        if best:
            text, _ = fmt_ratio(paired_ratios(row["ours"], peers[best]["samples"]))
            cells.append(f"{text} {label[best]}")
        else:
            cells.append("")
        best_same = fastest(peers, only_same=True)
        same_ratio = None
        if best_same:
            text, same_ratio = fmt_ratio(paired_ratios(row["ours"], peers[best_same]["samples"]))
            cells.append(f"{text} {label[best_same]}")
        else:
            cells.append("none has them")
        target = row["target"]
        if target == "same":
            goal = "≤ 1.0× same-bits peer: "
            goal += verdict(same_ratio, 1.0) if same_ratio is not None else "no such peer"
        elif isinstance(target, tuple):
            lib, limit = target
            _, ratio = fmt_ratio(paired_ratios(row["ours"], peers[lib]["samples"]))
            goal = f"≤ {limit:.1f}× {label[lib]}'s inverse: {verdict(ratio, limit)}"
        else:
            goal = "—"
        name = op
        if op == "inverse" and row["iterations"]:
            name += f" (Newton–Schulz, {row['iterations']:.1f} iterations on average)"
        if op in ("adjugate", "closedFormInverse"):
            name += " (peers: their inverse)"
        lines.append(f"| {name} | " + " | ".join(cells) + f" | {goal} |")
    return "\n".join(lines)


def own_ratio_table(runs):
    names = [name for name, _ in runs]
    lines = ["| ratio | " + " | ".join(names) + " | target |",
             "|---|" + "---:|" * len(names) + "---|"]
    for num, den, target in OWN_RATIOS:
        cells = []
        for _, res in runs:
            a, b = res.get(f"{num}/quarn"), res.get(f"{den}/quarn")
            if a and b:
                text, ratio = fmt_ratio(paired_ratios(a, b))
                cells.append(f"{text} {verdict(ratio, target)}")
            else:
                cells.append("")
        lines.append(f"| {num} ÷ {den} | " + " | ".join(cells) + f" | ≤ {target:g}× |")
    return "\n".join(lines)


# ---- Elementary functions -------------------------------------------------------

# Each elementary benchmark walks a pool of this many arguments per iteration.
ELEMENTARY_POOL = 4096


# Benchmarks that walk a pool of ELEMENTARY_POOL arguments per iteration.
POOLED = ("elementary_", "wFromDistance/", "pglRotateZ/")


def per_call(stats, name):
    pool = ELEMENTARY_POOL if name.startswith(POOLED) else 1
    return tuple(v / pool for v in stats)


# Targets of quarn's time: sin and cos against the faster of glibc and LLVM
# libc in the same round, the others against glibc.
ELEMENTARY_TARGETS = {
    "elementary_cos": (1.0, True),
    "elementary_sin": (1.0, True),
    "elementary_sincos": (1.0, True),
    "elementary_acos": (0.75, False),
    "elementary_atan2": (0.7, False),
    "elementary_invFourthRoot": (0.6, False),
}

# The operations built on the functions, against the same steps with the C
# library's functions: at most as slow.
OPERATIONS = ("fsDistance", "wFromDistance", "pglRotateZ", "normalizeDet")
OPERATION_TARGET = 1.0


def transform_table(results):
    lines = ["| builder | quarn | glm | quarn ÷ glm | target |", "|---|---:|---:|---:|---|"]
    for op in TRANSFORMS:
        ours, glm = results.get(f"{op}/quarn"), results.get(f"{op}/glm")
        if not ours or not glm:
            continue
        text, ratio = fmt_ratio(paired_ratios(ours, glm))
        lines.append(f"| {op} | {fmt_time(time_stats(ours))} | {fmt_time(time_stats(glm))} "
                     f"| {text} | ≤ {TRANSFORM_TARGET}×: {verdict(ratio, TRANSFORM_TARGET)} |")
    return "\n".join(lines) if len(lines) > 2 else ""


def elementary_table(results):
    names = sorted({k.rpartition("/")[0] for k in results if k.startswith("elementary_")},
                   key=lambda n: ELEMENTARY_ORDER.index(n.split()[0])
                   if n.split()[0] in ELEMENTARY_ORDER else 99)
    if not names:
        return ""
    lines = ["| function, arguments | quarn | glibc | LLVM libc | quarn ÷ glibc | "
             "quarn ÷ LLVM libc | target |",
             "|---|---:|---:|---:|---:|---:|---|"]
    for base in names:
        ours, glibc = results.get(f"{base}/quarn"), results.get(f"{base}/glibc")
        llvm = results.get(f"{base}/llvmlibc")
        if not ours or not glibc:
            continue
        cells = [fmt_time(per_call(time_stats(ours), base + "/")),
                 fmt_time(per_call(time_stats(glibc), base + "/")),
                 fmt_time(per_call(time_stats(llvm), base + "/")) if llvm else ""]
        text, ratio = fmt_ratio(paired_ratios(ours, glibc))
        llvm_text, llvm_ratio = fmt_ratio(paired_ratios(ours, llvm)) if llvm else ("", None)
        target, against_faster = ELEMENTARY_TARGETS.get(base.split()[0], (1.0, False))
        if against_faster and llvm_ratio is not None:
            # Met when quarn is at most as slow as the faster peer: the larger
            # of the two ratios decides.
            goal = f"≤ {target:g}× the faster: {verdict(max(ratio, llvm_ratio), target)}"
        else:
            goal = f"≤ {target:g}× glibc: {verdict(ratio, target)}"
        label = base[len("elementary_"):]
        lines.append(f"| {label} | " + " | ".join(cells) + f" | {text} | {llvm_text} | {goal} |")
    lines += ["", "| operation | quarn | with the C library's functions | quarn ÷ before | "
              "target |", "|---|---:|---:|---:|---|"]
    for op in OPERATIONS:
        now, before = results.get(f"{op}/quarn"), results.get(f"{op}/quarn-libm")
        if now and before:
            text, ratio = fmt_ratio(paired_ratios(now, before))
            lines.append(f"| {op} | {fmt_time(per_call(time_stats(now), op + '/'))} | "
                         f"{fmt_time(per_call(time_stats(before), op + '/'))} | {text} | "
                         f"≤ {OPERATION_TARGET:g}×: {verdict(ratio, OPERATION_TARGET)} |")
    return "\n".join(lines)


ELEMENTARY_ORDER = ["elementary_cos", "elementary_sin", "elementary_sincos", "elementary_acos",
                    "elementary_atan2", "elementary_invFourthRoot"]


# ---- Exact predicates ------------------------------------------------------------

# Each predicate benchmark answers this many cases per iteration.
PREDICATE_CASES = 1024

# (row label, benchmark base, [(column label, library)], [(numerator, denominator,
# target, at_most)]): the ratios are per round, numerator time over denominator
# time; a target is checked as at most (or, with at_most False, at least).
PREDICATE_ROWS = [
    ("orient, ordinary points in [-1, 1)³", "predicate_orient_random",
     [("quarn", "quarn"), ("CGAL", "cgal"), ("det", "det"), ("batch", "quarn-batch")],
     [("quarn", "cgal", 1.0, True), ("quarn", "det", 1.5, True),
      ("quarn-scalar-loop", "quarn-batch", 2.0, False)]),
    ("orient, coplanar (rounded onto a plane)", "predicate_orient_coplanar",
     [("quarn", "quarn"), ("CGAL", "cgal"), ("det", "det"), ("batch", "quarn-batch")],
     [("quarn", "cgal", 0.5, True)]),
    ("orient, unit cube 2^20 from the origin", "predicate_orient_far",
     [("quarn", "quarn"), ("CGAL", "cgal"), ("det", "det"), ("batch", "quarn-batch")],
     [("quarn", "cgal", None, True), ("quarn-scalar-loop", "quarn-batch", None, False)]),
    ("orient, weights in [0.5, 2)", "predicate_orient_homogeneous",
     [("quarn", "quarn"), ("det", "det"), ("batch", "quarn-batch")],
     [("quarn", "det", None, True), ("quarn-scalar-loop", "quarn-batch", None, False)]),
    ("detSign, the same matrices", "predicate_detSign_homogeneous",
     [("quarn", "quarn")], []),
    ("side, weights in [0.5, 2)", "predicate_side_homogeneous",
     [("quarn", "quarn"), ("dot", "dot"), ("batch", "quarn-batch")],
     [("quarn", "dot", None, True)]),
    ("samePoint (half the pairs proportional)", "predicate_samePoint_homogeneous",
     [("quarn", "quarn"), ("isSamePoint", "isSamePoint")],
     [("quarn", "isSamePoint", None, True)]),
]
PREDICATE_NAMES = {"cgal": "CGAL", "det": "det", "dot": "dot", "isSamePoint": "isSamePoint",
                   "quarn-batch": "batch", "quarn-scalar-loop": "scalar"}


def predicate_table(results):
    if not any(k.startswith("predicate_") for k in results):
        return ""
    lines = ["| predicate, input | quarn | CGAL | plain floating point | batch | ratios, "
             "median [quartiles] over the rounds |",
             "|---|---:|---:|---:|---:|---|"]
    for label, base, columns, ratios in PREDICATE_ROWS:
        if not results.get(f"{base}/quarn"):
            continue
        cells = {}
        for column, lib in columns:
            samples = results.get(f"{base}/{lib}")
            if samples:
                q1, median, q3 = time_stats(samples)
                cells[column] = fmt_time(tuple(v / PREDICATE_CASES for v in (q1, median, q3)))
        plain = cells.get("det") or cells.get("dot") or cells.get("isSamePoint") or ""
        texts = []
        for num, den, target, at_most in ratios:
            a, b = results.get(f"{base}/{num}"), results.get(f"{base}/{den}")
            if not a or not b:
                continue
            text, ratio = fmt_ratio(paired_ratios(a, b))
            name = f"{PREDICATE_NAMES.get(num, num)} ÷ {PREDICATE_NAMES.get(den, den)}"
            if target is None:
                texts.append(f"{name} {text}")
            else:
                sign = "≤" if at_most else "≥"
                texts.append(f"{name} {text} ({sign} {target:g}×: "
                             f"{verdict(ratio, target, at_most)})")
        lines.append(f"| {label} | {cells.get('quarn', '')} | {cells.get('CGAL', '')} | {plain} "
                     f"| {cells.get('batch', '')} | {'; '.join(texts)} |")
    return "\n".join(lines)


# ---- Batch tables ----------------------------------------------------------------


def batch_series(results, op):
    """library -> sorted [(points, median bytes/s, repetitions)]"""
    series = collections.defaultdict(list)
    prefix = f"batch_{op}/"
    for name, samples in results.items():
        if not name.startswith(prefix):
            continue
        values = [s["bps"] for s in samples if s["bps"]]
        if not values:
            continue
        lib, points = name[len(prefix):].rsplit("/", 1)
        series[lib].append((int(points), statistics.median(values), len(values)))
    for lib in series:
        series[lib].sort()
    return series


def gbs(v):
    return f"{v / 1e9:.1f}"


def human(points):
    for unit, size in (("Mi", 1 << 20), ("Ki", 1 << 10)):
        if points >= size and points % size == 0:
            return f"{points // size} {unit}"
    return str(points)


def batch_table(run_name, res):
    copy = {p: v for p, v, _ in batch_series(res, "copy").get("memcpy", [])}
    sizes = sorted(copy)
    if not sizes:
        return ""
    out = [f"\n**{run_name}**: GB/s (bytes read + bytes written), by cloud size in points:\n",
           "| operation / library | " + " | ".join(human(s) for s in sizes) + " |",
           "|---|" + "---:|" * len(sizes),
           "| copy / memcpy | " + " | ".join(gbs(copy[s]) for s in sizes) + " |"]
    for op in BATCH_OPS:
        series = batch_series(res, op)
        for lib in sorted(series, key=lambda l: (l != "quarn", not l.startswith("quarn"), l)):
            d = {p: v for p, v, _ in series[lib]}
            out.append(f"| {op} / {lib} | " +
                       " | ".join(gbs(d[s]) if s in d else "" for s in sizes) + " |")
    copied = res.get(f"batch_copy/memcpy/{BATCH_TARGET_POINTS}")
    for op, what, target in (("apply", "points", BATCH_TARGET),
                             ("fsDistance", "point pairs", BATCH_DISTANCE_TARGET)):
        ours = res.get(f"batch_{op}/quarn/{BATCH_TARGET_POINTS}")
        if ours and copied:
            by_round = {s["round"]: s["bps"] for s in copied}
            ratios = [s["bps"] / by_round[s["round"]] for s in ours if s["round"] in by_round]
            q1, r, q3 = quartiles(ratios)
            out.append(f"\nBatch {op} over {human(BATCH_TARGET_POINTS)} {what}: "
                       f"{r:.2f}× [{q1:.2f}, {q3:.2f}] the bandwidth of memcpy in the same round "
                       f"(target ≥ {target}×: {verdict(r, target, at_most=False)}).")
    return "\n".join(out)


def batch_rounds(res):
    counts = {n for op in BATCH_OPS + ["copy"] for s in batch_series(res, op).values()
              for _, _, n in s}
    return sorted(counts)


def batch_spread(res):
    """Half the interquartile range over the rounds, relative to the median,
    of every cell of the batch table: (median, largest), in per cent."""
    spreads = []
    for name, samples in res.items():
        values = [s["bps"] for s in samples if s["bps"]]
        if name.startswith("batch_") and len(values) > 1:
            q1, median, q3 = quartiles(values)
            spreads.append((q3 - q1) / 2 / median * 100)
    if not spreads:
        return None
    return statistics.median(spreads), max(spreads)


# ---- SVG ---------------------------------------------------------------------------

COLOURS = {"memcpy": "#000000", "quarn": "#d62728", "quarn-avx512": "#ff7f0e",
           "quarn-avx2": "#bcbd22", "quarn-sse2": "#8c564b", "quarn-portable": "#7f7f7f",
           "quarn-streamed": "#e377c2", "eigen": "#1f77b4", "eigen-lazy": "#9467bd",
           "glm": "#2ca02c"}
OTHER_COLOUR = "#17becf"
CHAR_WIDTH = 6.6  # a generous estimate of the width of one character at 11 px


def svg_plot(title, res):
    ops = [op for op in BATCH_OPS if batch_series(res, op)]
    copy = batch_series(res, "copy").get("memcpy", [])
    panel_w, panel_h = 450, 300
    margin_l, margin_r, margin_t, margin_b = 70, 40, 40, 50
    cols = 2
    rows = (len(ops) + cols - 1) // cols
    width = cols * panel_w
    all_series = {}
    for op in ops:
        s = batch_series(res, op)
        s["memcpy"] = copy
        all_series[op] = s
    libs = sorted({lib for s in all_series.values() for lib in s},
                  key=lambda l: (l != "memcpy", l != "quarn", l.startswith("quarn-"), l))

    # The legend, laid out in rows as wide as the picture, each entry as wide
    # as its label needs.
    legend, x, y = [], 20.0, 0
    for lib in libs:
        label = "memcpy (the same bytes copied)" if lib == "memcpy" else lib
        entry_w = 30 + len(label) * CHAR_WIDTH + 24
        if x + entry_w > width - 10 and x > 20:
            x, y = 20.0, y + 1
        legend.append((lib, label, x, y))
        x += entry_w
    legend_rows = (legend[-1][3] + 1) if legend else 0
    height = 30 + rows * panel_h + 20 + legend_rows * 18 + 10

    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<rect width="{width}" height="{height}" fill="white"/>',
             f'<text x="{width / 2}" y="20" text-anchor="middle" font-size="14">{esc(title)}: '
             f'throughput of the batch operations against cloud size</text>']
    xs = sorted({p for s in all_series.values() for v in s.values() for p, _, _ in v})
    # Bandwidths span two orders of magnitude (the arc cosine of fsDistance
    # against a copy in the L1 cache): a logarithmic axis shows them all.
    values = [b / 1e9 for s in all_series.values() for v in s.values() for _, b, _ in v]
    ymin = 10 ** math.floor(math.log10(min(values)))
    ymax = 10 ** math.ceil(math.log10(max(values)))
    ticks = [m * 10 ** e for e in range(int(math.log10(ymin)), int(math.log10(ymax)) + 1)
             for m in (1, 2, 5) if ymin <= m * 10 ** e <= ymax]
    for index, op in enumerate(ops):
        ox = (index % cols) * panel_w
        oy = 30 + (index // cols) * panel_h
        x0, x1 = ox + margin_l, ox + panel_w - margin_r
        y0, y1 = oy + panel_h - margin_b, oy + margin_t
        lx0, lx1 = math.log2(xs[0]), math.log2(xs[-1])

        def px(p):
            return x0 + (math.log2(p) - lx0) / (lx1 - lx0) * (x1 - x0)

        def py(v):
            return y0 - (math.log10(v) - math.log10(ymin)) / \
                (math.log10(ymax) - math.log10(ymin)) * (y0 - y1)

        parts.append(f'<text x="{(x0 + x1) / 2}" y="{y1 - 12}" text-anchor="middle" '
                     f'font-size="13">batch {op}</text>')
        parts.append(f'<line x1="{x0}" y1="{y0}" x2="{x1}" y2="{y0}" stroke="black"/>')
        parts.append(f'<line x1="{x0}" y1="{y0}" x2="{x0}" y2="{y1}" stroke="black"/>')
        for p in xs:
            parts.append(f'<line x1="{px(p):.1f}" y1="{y0}" x2="{px(p):.1f}" y2="{y0 + 4}" '
                         'stroke="black"/>')
            parts.append(f'<text x="{px(p):.1f}" y="{y0 + 16}" text-anchor="middle">'
                         f'{human(p)}</text>')
        for v in ticks:
            parts.append(f'<line x1="{x0}" y1="{py(v):.1f}" x2="{x1}" y2="{py(v):.1f}" '
                         'stroke="#dddddd"/>')
            parts.append(f'<text x="{x0 - 6}" y="{py(v) + 4:.1f}" text-anchor="end">{v:g}</text>')
        parts.append(f'<text x="{(x0 + x1) / 2}" y="{y0 + 34}" text-anchor="middle">'
                     'points in the cloud</text>')
        parts.append(f'<text x="{ox + 14}" y="{(y0 + y1) / 2}" text-anchor="middle" '
                     f'transform="rotate(-90 {ox + 14} {(y0 + y1) / 2})">'
                     'GB/s (bytes read + written)</text>')
        for lib, series in sorted(all_series[op].items(), key=lambda kv: kv[0] != "memcpy"):
            if not series:
                continue
            colour = COLOURS.get(lib, OTHER_COLOUR)
            dash = ' stroke-dasharray="5,3"' if lib.startswith("quarn-") else ""
            width_px = 2.5 if lib in ("quarn", "memcpy") else 1.5
            points = " ".join(f"{px(p):.1f},{py(b / 1e9):.1f}" for p, b, _ in series)
            parts.append(f'<polyline fill="none" stroke="{colour}" stroke-width="{width_px}"'
                         f'{dash} points="{points}"/>')
    ly = 30 + rows * panel_h + 20
    for lib, label, x, row in legend:
        y = ly + row * 18
        colour = COLOURS.get(lib, OTHER_COLOUR)
        dash = ' stroke-dasharray="5,3"' if lib.startswith("quarn-") else ""
        parts.append(f'<line x1="{x:.1f}" y1="{y}" x2="{x + 24:.1f}" y2="{y}" stroke="{colour}" '
                     f'stroke-width="2.5"{dash}/>')
        parts.append(f'<text x="{x + 30:.1f}" y="{y + 4}">{esc(label)}</text>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


# ---- Main --------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--run", action="append", required=True,
                        help="NAME=FILE.json,...: one flag set's name and its benchmark runs")
    parser.add_argument("--markdown", help="also write the tables to this file")
    parser.add_argument("--svg-dir", help="write batch-throughput-<run>.svg plots here")
    parser.add_argument("--docs", help="replace the generated part of this markdown page")
    args = parser.parse_args()

    runs, contexts = [], []
    for spec in args.run:
        name, _, paths = spec.rpartition("=")
        results, loads = load(paths.split(","))
        runs.append((name, results))
        contexts.append((name, loads))

    plots = []
    if args.svg_dir:
        os.makedirs(args.svg_dir, exist_ok=True)
        for name, res in runs:
            if not batch_series(res, "copy"):
                continue
            file = os.path.join(args.svg_dir, f"batch-throughput-{slug(name)}.svg")
            with open(file, "w") as f:
                f.write(svg_plot(name, res))
            plots.append((name, file))

    text = ["### Primitives: CPU time per call, and quarn's time over the peers'", ""]
    for name, res in runs:
        text += [f"**{name}**, {rounds_of(res)} rounds:", "", primitive_table(res), ""]
    text += ["Each round runs every benchmark once, for at least 50 ms, in random order; "
             "the rounds follow one another. A time is the median over the rounds, ± half the "
             "interquartile range. A ratio is the median of the per-round ratios (quarn's time "
             "over the peer's in the same round), with the interquartile range in brackets, "
             "and names the peer. ≡ marks a peer that rounds as quarn does: it gave quarn's "
             "bits on every one of 4096 ordinary inputs drawn like the timed ones (its sums "
             "start at their first term, not at +0.0, so where every term is -0.0 it gives "
             "-0.0 and quarn +0.0). The other peers sum in another order, use fused "
             "multiply-adds or multiply by a reciprocal. The peers of adjugate and "
             "closedFormInverse are Eigen's `Matrix4d::inverse()` and `glm::inverse`; "
             "cordicInvSqrt is compared with 1.0 / std::sqrt(x) (Eigen column) and "
             "glm::inversesqrt.", "",
             "### quarn against itself", "", own_ratio_table(runs), "",
             "### Transform builders beside glm", ""]
    for name, res in runs:
        table = transform_table(res)
        if table:
            text += [f"**{name}**, time per call:", "", table, ""]
    text += ["bench/transforms_bench.cpp: each builder and glm's equivalent on the same 64 "
             "argument sets (fromQuaternion against `mat4_cast(normalize(q))`, since quarn "
             "normalises; compose against `scale(translate(t) * mat4_cast(normalize(q)), s)`; "
             "decomposeAffine against `glm::decompose`). glm takes sin, cos and tan from "
             "the C library, quarn its correctly rounded sincos and atan2.", "",
             "### Correctly rounded elementary functions beside glibc and LLVM libc", ""]
    for name, res in runs:
        table = elementary_table(res)
        if table:
            text += [f"**{name}**, time per call:", "", table, ""]
    text += ["quarn's functions are correctly rounded; glibc's are not (it picks an FMA "
             "build of each at run time on this processor); LLVM libc's are, built for the "
             "baseline x86-64 by Debian. Each benchmark walks a pool of 4096 arguments and "
             "stores each result in an array, so independent calls overlap as in a loop over "
             "data. sin, cos and sincos are held to the faster of glibc and LLVM libc, the "
             "others to glibc. The operations are timed with quarn's functions and with the "
             "C library's in the same steps (glibc's sincos for pglRotateZ, "
             "pow(|det|, -1/4) for normalizeDet), with the target at most as slow.", "",
             "### Exact predicates", ""]
    for name, res in runs:
        table = predicate_table(res)
        if table:
            text += [f"**{name}**, time per call:", "", table, ""]
    text += ["Each benchmark answers the same 1024 cases (in the L1 cache) per iteration, one "
             "call each, and the batch forms all 1024 in one call; times are per case. CGAL is "
             "`Exact_predicates_inexact_constructions_kernel`'s `orientation` on the same points "
             "as `Point_3`; det is `PGL4::det` of the four points as columns, dot "
             "`HomVec4::dot`, isSamePoint the tolerance test with 1e-12. \"scalar ÷ batch\" "
             "divides the time of a loop of scalar calls by the batch call's on the same cases. "
             "Every quarn answer on the orient inputs is checked against CGAL's before the "
             "timing (counter same_as_cgal).", "",
             "### Batch operations: bandwidth beside memcpy"]
    for name, res in runs:
        text.append(batch_table(name, res))
    notes = []
    for name, res in runs:
        counts, spread = batch_rounds(res), batch_spread(res)
        if counts:
            note = f"{'/'.join(str(c) for c in counts)} rounds ({name}"
            if spread:
                note += (f"; half the interquartile range is {spread[0]:.0f} % of the median "
                         f"in the typical cell, {spread[1]:.0f} % at most")
            notes.append(note + ")")
    if notes:
        text.append("\nBatch bandwidths are medians over " + ", ".join(notes) +
                    ". Each round runs every batch benchmark once, in random order, "
                    "for at least 0.1 s.")
    for name, loads in contexts:
        context = loads[0][1]
        caches = ", ".join(f"L{c['level']} {c['size'] // 1024} KiB"
                           for c in context.get("caches", []) if c.get("type") != "Instruction")
        averages = [c.get("load_avg", [None])[0] for _, c in loads if c.get("load_avg")]
        span = (f"the 1-minute load average at the start of its {len(loads)} runs was "
                f"{min(averages):.2f} to {max(averages):.2f}" if averages else "")
        text.append(f"\n{name}: {context.get('num_cpus', '?')} CPUs at "
                    f"{context.get('mhz_per_cpu', '?')} MHz (as reported)"
                    f"{', ' + caches if caches else ''}; {span}.")
    body = "\n".join(text) + "\n"
    print(body)

    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(body)
    if args.docs:
        with open(args.docs) as f:
            page = f.read()
        begin, end = "<!-- generated: begin -->", "<!-- generated: end -->"
        if begin not in page or end not in page:
            sys.exit(f"{args.docs}: no {begin} ... {end} section to replace")
        figures = "".join(
            f"\n![Batch throughput, {name}]({os.path.relpath(file, os.path.dirname(args.docs))})\n"
            for name, file in plots)
        page = (page[:page.index(begin) + len(begin)] + "\n" + body + figures +
                page[page.index(end):])
        with open(args.docs, "w") as f:
            f.write(page)


if __name__ == "__main__":
    main()
