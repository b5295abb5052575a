#!/usr/bin/env python3
"""Prints the benchmark results of one run as the table of ratios."""

import glob
import json
import os
import platform
import sys

BUDGET_US = 1e6 / 120


def load(path):
    with open(path) as f:
        data = json.load(f)
    # Repeated runs report aggregates; the median stands for the run.
    benches = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") != "median":
                continue
            benches[b["run_name"]] = b
        else:
            benches.setdefault(b["name"], b)
    return data["context"], benches


def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def program_rows(path):
    """The real program in Xvfb (bench/program.sh): its peak at each size and,
    at the default size, the cores its threads keep busy in play."""
    if not os.path.exists(path):
        return []
    with open(path) as f:
        runs = json.load(f)["runs"]
    rows = []
    for r in runs:
        size = f"{r['width']}x{r['height']}"
        if "error" in r:
            rows.append((f"peak memory, program in Xvfb, {size}", "-", r["error"], "-"))
            continue
        pixels_mib = r["width"] * r["height"] * 4 / 2**20
        rows.append((f"peak memory, program in Xvfb, {size}",
                     f"{r['peak_kib'] / 1024:.1f} MiB",
                     f"resident {r['title_rss_kib'] / 1024:.1f} MiB at the title",
                     f"pixel buffer {pixels_mib:.1f} MiB"))
    for r in runs:
        if "error" not in r and (r["width"], r["height"]) == (1280, 800):
            others = r["other_threads_pct"]
            # The program starts one thread of its own, the simulation.
            name = "simulation thread" if len(others) == 1 else "other threads"
            shares = ", ".join(f"{p:.0f} %" for p in others)
            rows.append(("processor, program in Xvfb, 1280x800, in play",
                         f"{(r['main_thread_pct'] + sum(others)) / 100:.1f} cores",
                         f"main thread {r['main_thread_pct']:.0f} %, {name} {shares}", "-"))
    return rows


def main(results):
    rows = []
    context = None
    # The 1280x800 paint and frame with 100 enemies, for the present rows.
    floor = None
    frame = None
    world = os.path.join(results, "world.json")
    if os.path.exists(world):
        context, benches = load(world)
        for n in (10, 50, 100):
            b = benches.get(f"BM_Step/{n}/manual_time")
            if b:
                t = us(b)
                rows.append((f"step, {n} enemies", f"{t:.1f} µs",
                             f"{t / BUDGET_US * 100:.2f} % of 1/120 s",
                             f"{BUDGET_US / t:.0f} steps per budget"))
        for w, h in ((1280, 800), (1920, 1080)):
            p = benches.get(f"BM_Paint/{w}/{h}")
            if p and (w, h) == (1280, 800):
                floor = us(p)
            if p:
                rows.append((f"bare paint, {w}x{h}", f"{us(p):.0f} µs", "1 × paint",
                             f"{1e6 / us(p):.0f} fps"))
            for n in (10, 100):
                b = benches.get(f"BM_Draw/{w}/{h}/{n}")
                if b:
                    t = us(b)
                    if (w, h, n) == (1280, 800, 100):
                        frame = t
                    rows.append((f"frame, {w}x{h}, {n} enemies", f"{t / 1000:.2f} ms",
                                 f"{b['of_paint']:.1f} × paint ({b['paint_us']:.0f} µs)",
                                 f"{1e6 / t:.0f} fps"))
                # Frames in play, drawn in turn without and with the outlines
                # across the frame's edge masked.
                e = benches.get(f"BM_DrawAcrossTheEdge/{w}/{h}/{n}")
                if e:
                    rows.append((f"frame in play, {w}x{h}, {n} enemies, edge outlines plain → masked",
                                 f"{e['before_us'] / 1000:.2f} → {e['after_us'] / 1000:.2f} ms",
                                 f"{e['after_of_before']:.3f} × before",
                                 f"{e['across_edge']:.1f} outlines across the edge"))
    for path in sorted(glob.glob(os.path.join(results, "present-*.json"))):
        driver = os.path.basename(path)[len("present-"):-len(".json")]
        _, benches = load(path)
        b = benches.get("BM_Present/1280/800/real_time")
        if b and not b.get("error_occurred"):
            t = us(b)
            ratio = f"{t / floor:.1f} × paint" if floor else "-"
            rows.append((f"present 1280x800, {driver}", f"{t:.0f} µs", ratio,
                         f"{1e6 / t:.0f} fps"))
            if frame:
                loop = frame + t
                rows.append((f"frame + present, 1280x800, 100 enemies, {driver}",
                             f"{loop / 1000:.2f} ms", f"{loop / floor:.1f} × paint",
                             f"{1e6 / loop:.0f} fps"))
        else:
            message = b.get("error_message", "not run") if b else "not run"
            rows.append((f"present 1280x800, {driver}", "-", message, "-"))
    memory = os.path.join(results, "memory.json")
    if os.path.exists(memory):
        _, benches = load(memory)
        b = benches.get("BM_LongRun/iterations:1")
        if b:
            rows.append((f"peak memory, {b['sim_minutes']:.0f} simulated minutes",
                         f"{b['peak_rss_MiB']:.1f} MiB",
                         f"resident {b['rss_start_MiB']:.1f} → {b['rss_end_MiB']:.1f} MiB",
                         f"spread {b['rss_spread_MiB'] * 1024:.0f} KiB after minute 1"))
    rows += program_rows(os.path.join(results, "program.json"))

    headers = ("measure", "time or size", "ratio", "rate")
    widths = [max(len(r[i]) for r in rows + [headers]) for i in range(4)]
    line = lambda r: "| " + " | ".join(c.ljust(widths[i]) for i, c in enumerate(r)) + " |"
    print()
    print(line(headers))
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print(line(r))
    print()
    print(f"machine: {cpu_model()}, {os.cpu_count()} cores, benchmarks pinned to one;"
          " times are medians of 5 repetitions; the program's rows are one run each, not pinned")
    if context:
        print(f"run: {context.get('date', '')}, {context.get('mhz_per_cpu', '?')} MHz reported")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "build-bench/results")
