#!/usr/bin/env python3
"""Ratio tables and throughput plots from quarn-bench's JSON output.

    scripts/bench-report.py --run "Release=build/bench-results/bench-primitives.json,..." \\
        --run "Release -march=native=build/bench-results/bench-native-primitives.json,..." \\
        [--markdown OUT.md] [--svg-dir DIR] [--docs docs/performance.md]

Each --run names one flag set and the JSON files of its benchmark runs,
separated by commas. The script
prints, per run, the time of each primitive of quarn beside Eigen and glm and
the ratio quarn / faster peer, the inverse against quarn's own mul, and the
batch operations' bandwidth beside memcpy. --svg-dir writes one plot of
throughput against cloud size per run; --docs replaces the generated part of
docs/performance.md (between its "generated" markers) with the tables and
links to the plots. Standard library only.
"""

import argparse
import collections
import json
import math
import os
import re
import statistics
import sys

# Primitive -> (target ratio or None, note). A ratio is quarn / faster peer.
PRIMITIVES = [
    ("normalize", 1.0),
    ("dot", 1.0),
    ("mul", 1.0),
    ("apply", 1.0),
    ("det", 1.0),
    ("transpose", 1.0),
    ("inverse", None),
    ("fsDistance", None),
    ("cordicInvSqrt", None),
    ("simdNormalize3", None),
    ("simdDot4", None),
]
INVERSE_TARGET = 35.0  # inverse / quarn's own mul
BATCH_OPS = ["apply", "normalize", "cartesian3", "fsDistance"]
BATCH_TARGET_POINTS = 4 * 1024 * 1024
BATCH_TARGET = 0.8  # batch apply bandwidth / memcpy bandwidth


def load(path):
    """name -> {"time": median ns, "bps": median bytes/s, "counters": {...}}."""
    with open(path) as f:
        data = json.load(f)
    samples = collections.defaultdict(list)
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        if b.get("error_occurred"):
            continue
        name = re.sub(r"/real_time$", "", b.get("run_name", b["name"]))
        samples[name].append(b)
    out = {}
    for name, runs in samples.items():
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[runs[0].get("time_unit", "ns")]
        entry = {"time": statistics.median(r["real_time"] * scale for r in runs),
                 "repetitions": len(runs)}
        if "bytes_per_second" in runs[0]:
            entry["bps"] = statistics.median(r["bytes_per_second"] for r in runs)
        counters = {}
        for key, value in runs[0].items():
            if key not in ("name", "run_name", "run_type", "repetitions", "repetition_index",
                           "threads", "iterations", "real_time", "cpu_time", "time_unit",
                           "bytes_per_second", "family_index", "per_family_instance_index",
                           "aggregate_name", "aggregate_unit", "label", "error_occurred",
                           "error_message") and isinstance(value, (int, float)):
                counters[key] = value
        entry["counters"] = counters
        out[name] = entry
    return data.get("context", {}), out


def fmt_time(ns):
    if ns >= 1000:
        return f"{ns / 1000:.2f} µs"
    if ns >= 10:
        return f"{ns:.1f} ns"
    return f"{ns:.2f} ns"


def primitive_rows(results):
    rows = []
    for op, target in PRIMITIVES:
        ours = results.get(f"{op}/quarn")
        if ours is None:
            continue
        peers = {lib: results[f"{op}/{lib}"]["time"]
                 for lib in ("eigen", "glm", "std") if f"{op}/{lib}" in results}
        best_lib = min(peers, key=peers.get) if peers else None
        ratio = ours["time"] / peers[best_lib] if best_lib else None
        rows.append({"op": op, "ours": ours["time"], "peers": peers, "best": best_lib,
                     "ratio": ratio, "target": target,
                     "iterations": ours["counters"].get("iterations")})
    return rows


def verdict(ratio, target, at_most=True):
    if target is None or ratio is None:
        return ""
    ok = ratio <= target if at_most else ratio >= target
    return "met" if ok else "**missed**"


def primitive_table(runs):
    names = [name for name, _ in runs]
    lines = ["| operation | " + " | ".join(
        f"{n}: quarn | {n}: Eigen | {n}: glm | {n}: ratio" for n in names) + " | target |",
        "|---|" + "---:|---:|---:|---:|" * len(names) + "---|"]
    all_rows = [dict((r["op"], r) for r in primitive_rows(res)) for _, res in runs]
    for op, target in PRIMITIVES:
        cells = []
        present = False
        for rows in all_rows:
            r = rows.get(op)
            if r is None:
                cells += ["", "", "", ""]
                continue
            present = True
            eigen = r["peers"].get("eigen")
            glm = r["peers"].get("glm")
            if op == "cordicInvSqrt":
                # Its counterpart is 1.0 / std::sqrt(x) (and glm::inversesqrt).
                eigen = r["peers"].get("std")
            ratio = f"{r['ratio']:.2f}×" if r["ratio"] is not None else ""
            mark = verdict(r["ratio"], target)
            cells += [fmt_time(r["ours"]), fmt_time(eigen) if eigen else "",
                      fmt_time(glm) if glm else "", f"{ratio} {mark}".strip()]
        if not present:
            continue
        label = op
        if op == "inverse":
            its = next((rows[op]["iterations"] for rows in all_rows if op in rows), None)
            if its:
                label += f" ({its:.1f} iterations)"
        if op == "cordicInvSqrt":
            label += " (Eigen column: 1/std::sqrt)"
        lines.append(f"| {label} | " + " | ".join(cells) +
                     f" | {'≤ ' + format(target, '.1f') + '×' if target else '—'} |")
    # The inverse against our own product.
    cells = []
    for _, res in runs:
        inv, mul = res.get("inverse/quarn"), res.get("mul/quarn")
        if inv and mul:
            r = inv["time"] / mul["time"]
            cells.append(f"{r:.1f}× {verdict(r, INVERSE_TARGET)}")
        else:
            cells.append("")
    lines.append("| inverse / quarn's mul | " +
                 " | ".join(f" | | | {c}" for c in cells) + f" | ≤ {INVERSE_TARGET:.0f}× |")
    return "\n".join(lines)


def batch_series(results, op):
    """library -> sorted [(points, bytes/s)]"""
    series = collections.defaultdict(list)
    prefix = f"batch_{op}/"
    for name, entry in results.items():
        if not name.startswith(prefix) or "bps" not in entry:
            continue
        lib, points = name[len(prefix):].rsplit("/", 1)
        series[lib].append((int(points), entry["bps"]))
    for lib in series:
        series[lib].sort()
    return series


def gbs(v):
    return f"{v / 1e9:.1f}"


def batch_table(runs):
    out = []
    for run_name, res in runs:
        copy = dict(batch_series(res, "copy").get("memcpy", []))
        sizes = sorted(copy)
        if not sizes:
            continue
        out.append(f"\n**{run_name}** — GB/s (bytes read + bytes written), by cloud size in points:\n")
        out.append("| operation / library | " + " | ".join(human(s) for s in sizes) + " |")
        out.append("|---|" + "---:|" * len(sizes))
        out.append("| copy / memcpy | " + " | ".join(gbs(copy[s]) for s in sizes) + " |")
        for op in BATCH_OPS:
            series = batch_series(res, op)
            for lib in sorted(series, key=lambda l: (l != "quarn", not l.startswith("quarn"), l)):
                d = dict(series[lib])
                out.append(f"| {op} / {lib} | " +
                           " | ".join(gbs(d[s]) if s in d else "" for s in sizes) + " |")
        apply = dict(batch_series(res, "apply").get("quarn", []))
        if BATCH_TARGET_POINTS in apply and BATCH_TARGET_POINTS in copy:
            r = apply[BATCH_TARGET_POINTS] / copy[BATCH_TARGET_POINTS]
            out.append(f"\nBatch apply over {human(BATCH_TARGET_POINTS)} points: "
                       f"{r:.2f}× the bandwidth of memcpy "
                       f"(target ≥ {BATCH_TARGET}×: {verdict(r, BATCH_TARGET, at_most=False)}).")
    return "\n".join(out)


def human(points):
    for unit, size in (("Mi", 1 << 20), ("Ki", 1 << 10)):
        if points >= size and points % size == 0:
            return f"{points // size} {unit}"
    return str(points)


# ---- SVG ---------------------------------------------------------------------

COLOURS = {"memcpy": "#000000", "quarn": "#d62728", "quarn-avx512": "#ff7f0e",
           "quarn-avx2": "#bcbd22", "quarn-sse2": "#8c564b", "quarn-portable": "#7f7f7f",
           "quarn-streamed": "#e377c2", "eigen": "#1f77b4", "eigen-lazy": "#17becf",
           "glm": "#2ca02c"}


def svg_plot(title, res):
    ops = [op for op in BATCH_OPS if batch_series(res, op)]
    copy = batch_series(res, "copy").get("memcpy", [])
    panel_w, panel_h = 430, 300
    margin_l, margin_r, margin_t, margin_b = 60, 20, 40, 50
    cols = 2
    rows = (len(ops) + cols - 1) // cols
    width = cols * panel_w
    height = rows * panel_h + 90
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'font-family="sans-serif" font-size="11">',
             f'<rect width="{width}" height="{height}" fill="white"/>',
             f'<text x="{width / 2}" y="20" text-anchor="middle" font-size="14">{esc(title)}: '
             f'throughput of the batch operations against cloud size</text>']
    all_series = {}
    for op in ops:
        s = batch_series(res, op)
        s["memcpy"] = copy
        all_series[op] = s
    xs = sorted({p for s in all_series.values() for v in s.values() for p, _ in v})
    # Bandwidths span two orders of magnitude (the arc cosine of fsDistance
    # against a copy in the L1 cache): a logarithmic axis shows them all.
    values = [b / 1e9 for s in all_series.values() for v in s.values() for _, b in v]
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
                     f'transform="rotate(-90 {ox + 14} {(y0 + y1) / 2})">GB/s</text>')
        for lib, values in sorted(all_series[op].items(), key=lambda kv: kv[0] != "memcpy"):
            if not values:
                continue
            colour = COLOURS.get(lib, "#9467bd")
            dash = ' stroke-dasharray="5,3"' if lib.startswith("quarn-") else ""
            width_px = 2.5 if lib in ("quarn", "memcpy") else 1.5
            points = " ".join(f"{px(p):.1f},{py(b / 1e9):.1f}" for p, b in values)
            parts.append(f'<polyline fill="none" stroke="{colour}" stroke-width="{width_px}"'
                         f'{dash} points="{points}"/>')
    # Legend.
    libs = sorted({lib for s in all_series.values() for lib in s},
                  key=lambda l: (l != "memcpy", l != "quarn", l))
    lx, ly = 20, height - 40
    for i, lib in enumerate(libs):
        x = lx + (i % 5) * (width - 40) / 5
        y = ly + (i // 5) * 16
        colour = COLOURS.get(lib, "#9467bd")
        dash = ' stroke-dasharray="5,3"' if lib.startswith("quarn-") else ""
        parts.append(f'<line x1="{x}" y1="{y}" x2="{x + 24}" y2="{y}" stroke="{colour}" '
                     f'stroke-width="2.5"{dash}/>')
        label = "memcpy (the same bytes copied)" if lib == "memcpy" else lib
        parts.append(f'<text x="{x + 30}" y="{y + 4}">{esc(label)}</text>')
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def slug(text):
    return re.sub(r"[^a-z0-9]+", "-", text.lower()).strip("-")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--run", action="append", required=True,
                        help="NAME=FILE.json: one benchmark run and its flag set's name")
    parser.add_argument("--markdown", help="also write the tables to this file")
    parser.add_argument("--svg-dir", help="write batch-throughput-<run>.svg plots here")
    parser.add_argument("--docs", help="replace the generated part of this markdown page")
    args = parser.parse_args()

    runs, contexts = [], []
    for spec in args.run:
        name, _, paths = spec.rpartition("=")
        results, loads = {}, []
        for path in paths.split(","):
            context, part = load(path)
            results.update(part)
            loads.append((os.path.basename(path), context))
        runs.append((name, results))
        contexts.append((name, loads))

    plots = []
    if args.svg_dir:
        os.makedirs(args.svg_dir, exist_ok=True)
        for name, res in runs:
            file = os.path.join(args.svg_dir, f"batch-throughput-{slug(name)}.svg")
            with open(file, "w") as f:
                f.write(svg_plot(name, res))
            plots.append((name, file))

    reps = {name: max((e["repetitions"] for e in res.values()), default=0) for name, res in runs}
    text = ["### Primitives: median time per call, and quarn / faster peer\n",
            primitive_table(runs), "",
            "Medians of " + ", ".join(f"{reps[n]} repetitions ({n})" for n, _ in runs) +
            ". The ratio divides quarn's time by the faster of Eigen and glm "
            "(for cordicInvSqrt: by the faster of 1.0 / std::sqrt(x) and glm::inversesqrt).",
            "", "### Batch operations: bandwidth beside memcpy", batch_table(runs)]
    for name, loads in contexts:
        context = loads[0][1]
        caches = ", ".join(f"L{c['level']} {c['size'] // 1024} KiB"
                           for c in context.get("caches", []) if c.get("type") != "Instruction")
        starts = "; ".join(
            f"{file}: {', '.join(f'{l:.2f}' for l in c.get('load_avg', []))}" for file, c in loads)
        text.append(f"\n{name}: {context.get('num_cpus', '?')} CPUs at "
                    f"{context.get('mhz_per_cpu', '?')} MHz (as reported)"
                    f"{', ' + caches if caches else ''}; load average at the start of "
                    f"{starts}.")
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
