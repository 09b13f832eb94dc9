#!/usr/bin/env python3
"""Measures the whole game where a phone feels it and writes docs/performance.md.

    python3 bench/performance_report.py [--baseline OTHER/rubout] [--build build/default] [--quick]

Every figure comes from real runs of the game binary (or of the benchmark programs of the same
build), repeated and reduced to the median; with --baseline the same runs of another build of
the game (main before a change, say) are made side by side in the same session, so the two
columns share the machine's state. Processor time is the child's own (user + system, every
thread), resident memory its peak (ru_maxrss), both read from wait4.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(binary, args, data_dir):
    """Runs the game once; returns (wall s, cpu s, peak RSS MB, stdout)."""
    shutil.rmtree(data_dir, ignore_errors=True)
    start = time.perf_counter()
    proc = subprocess.Popen([binary, "--headless", "--data-dir", data_dir] + args,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    out = proc.stdout.read()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{binary} {' '.join(args)} exited with status {code}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, out


def median_runs(binary, args, repeats, tmp):
    runs = [run(binary, args, os.path.join(tmp, "data")) for _ in range(repeats)]
    return tuple(statistics.median(r[i] for r in runs) for i in range(3)) + (runs[-1][3],)


def measure(binary, tmp, repeats, quick):
    m = {}
    boot = ["--scene", "Boot"]
    # Start-up: the first frame drawn, and level 1 playable (its start is tracked at frame 23).
    for gpu, tag in ((True, "gpu"), (False, "null")):
        dev = [] if gpu else ["--no-gpu"]
        m[f"first_frame_{tag}"] = median_runs(binary, boot + dev + ["--frames", "1"], repeats, tmp)[0] * 1000
        m[f"level1_{tag}"] = median_runs(binary, boot + dev + ["--frames", "24"], repeats, tmp)[0] * 1000
    # Idle game frames: the processor time of the frames between two run lengths, all after
    # level 1 is on screen, taken pairwise (so start-up noise cancels) and reduced to the median.
    sizes = ["540x960"] if quick else ["540x960", "1080x1920"]
    for gpu, tag in ((False, "null"), (True, "gpu")):
        for size in (["540x960"] if not gpu else sizes):
            dev = ([] if gpu else ["--no-gpu"]) + ["--size", size]
            a, b = (30, 90) if gpu else (300, 6300)
            data = os.path.join(tmp, "data")
            pairs = [(run(binary, boot + dev + ["--frames", str(b)], data)[1] -
                      run(binary, boot + dev + ["--frames", str(a)], data)[1]) / (b - a) * 1e6
                     for _ in range(repeats if gpu else max(5, repeats))]
            m[f"idle_{tag}_{size}"] = statistics.median(pairs)  # µs
    # Rubbing frames: level 1 played by the automatic player, minus the start-up, per frame.
    for size in sizes:
        dev = ["--size", size]
        start = median_runs(binary, boot + dev + ["--frames", "24"], 1 if not quick else 1, tmp)
        played = median_runs(binary, boot + dev + ["--autoplay", "1"], 1, tmp)
        frames = int(re.search(r"won\s+(\d+) frames", played[3]).group(1))
        m[f"rubbing_gpu_{size}"] = (played[1] - start[1]) / frames * 1000  # ms
        m[f"rss_level1_gpu_{size}"] = start[2]
    # Memory after 300 levels, null device (the GPU run would take hours on a software rasteriser).
    if not quick:
        m["rss_300_null"] = run(binary, boot + ["--no-gpu", "--autoplay", "300"], os.path.join(tmp, "data"))[2]
        m["rss_level1_null"] = median_runs(binary, boot + ["--no-gpu", "--frames", "24"], 1, tmp)[2]
    # What a package carries: the stripped binary (assets are the build's, the same for both).
    stripped = os.path.join(tmp, "stripped")
    subprocess.run(["strip", "-o", stripped, binary], check=True)
    m["binary_mb"] = os.path.getsize(stripped) / 1e6
    return m


def stage_loads(build, quick):
    """The stage-load benchmark of this build, medians in ms by case."""
    program = os.path.join(build, "bench", "bench_stage_load")
    levels = "1|25" if quick else "1|10|25|40"
    out = subprocess.run([program, f"--benchmark_filter=BM_StageLoadFromDisk/({levels})/",
                          "--benchmark_format=json", "--benchmark_min_time=0.2"],
                         check=True, capture_output=True, text=True).stdout
    cases = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        case = b["label"].split()[1]
        cases.setdefault(case, []).append(b["real_time"])
    return {c: (min(v), max(v)) for c, v in cases.items()}


def empty_frame_us(build):
    """The engine's empty headless frame (bench_core), processor time, µs."""
    out = subprocess.run([os.path.join(build, "bench", "bench_core"), "--benchmark_filter=BM_EmptyHeadlessFrame",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            return b["cpu_time"] / 1000.0
    return None


def assets_mb(build):
    total = 0
    for folder in (os.path.join(ROOT, "assets"), os.path.join(build, "assets")):
        for d, _, files in os.walk(folder):
            for f in files:
                if not f.endswith(".svg"):
                    total += os.path.getsize(os.path.join(d, f))
    return total / 1e6


def fmt(v, unit, digits=0):
    return "–" if v is None else f"{v:.{digits}f} {unit}"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    p.add_argument("--baseline", help="another build's game binary, measured side by side")
    p.add_argument("--repeats", type=int, default=3)
    p.add_argument("--quick", action="store_true", help="fewer cases (540x960 only, no 300-level soak)")
    p.add_argument("--out", default=os.path.join(ROOT, "docs", "performance.md"))
    a = p.parse_args()
    binary = os.path.join(a.build, "rubout")
    with tempfile.TemporaryDirectory(prefix="rubout-perf-") as tmp:
        ours = measure(binary, tmp, a.repeats, a.quick)
        base = measure(a.baseline, tmp, a.repeats, a.quick) if a.baseline else {}
        loads = stage_loads(a.build, a.quick)
        empty = empty_frame_us(a.build)
    g = lambda d, k: d.get(k)
    rows = []
    def row(what, key, unit, goal, digits=0):
        rows.append(f"| {what} | {fmt(g(base, key), unit, digits)} | {fmt(g(ours, key), unit, digits)} | {goal} |")
    def span(case):
        lo, hi = loads.get(case, (None, None))
        return "–" if lo is None else f"{lo:.1f}–{hi:.1f} ms"
    rows.append(f"| stage load, art decoded by the load itself (what every load did before the cache) | | {span('cold')} | |")
    rows.append(f"| stage load, cold, decoding started a frame earlier (the game's case) | | {span('cold_in_game')} | ≤ 16 ms |")
    rows.append(f"| stage load, art prefetched while the win played | | {span('prefetched')} | ≤ 3 ms |")
    rows.append(f"| stage load, art still in use | | {span('warm')} | ≤ 3 ms |")
    row("idle game frame, null device, processor time", "idle_null_540x960", "µs", "≤ 1.5× an empty frame", 1)
    if empty:
        ratio = lambda d: "–" if "idle_null_540x960" not in d else f"{d['idle_null_540x960'] / empty:.0f}×"
        rows.append(f"| ... in empty engine frames ({empty * 1000:.0f} ns, bench_core) | {ratio(base)} | {ratio(ours)} | ≤ 1.5× |")
    for size in ("540x960", "1080x1920"):
        row(f"idle game frame, GPU {size}, processor time", f"idle_gpu_{size}", "µs", "≤ 10 ms" if size != "540x960" else "")
        row(f"rubbing frame, GPU {size}, processor time", f"rubbing_gpu_{size}", "ms", "", 1)
        row(f"peak resident memory, GPU {size}, level 1 on screen", f"rss_level1_gpu_{size}", "MB", "≤ 120 MB" if size != "540x960" else "")
    row("peak resident memory, null device, level 1", "rss_level1_null", "MB", "")
    row("peak resident memory, null device, after 300 levels", "rss_300_null", "MB", "")
    for tag in ("gpu", "null"):
        row(f"launch to first frame, `--scene Boot`, {tag}", f"first_frame_{tag}", "ms", "≤ 100 ms" if tag == "gpu" else "")
        row(f"launch to level 1 playable, `--scene Boot`, {tag}", f"level1_{tag}", "ms", "≤ 150 ms" if tag == "gpu" else "")
    row("stripped game binary", "binary_mb", "MB", "", 2)
    rows.append(f"| assets a package carries (authored data and the build's art and sound, no SVG) | | {assets_mb(a.build):.1f} MB | binary + assets ≤ 10 MB |")
    cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"],
                         capture_output=True, text=True).stdout.strip()
    doc = f"""# Performance

Where a phone feels the game: stage loads, idle and rubbing frames, memory, start-up and the size
of what a package carries. "GPU" is the offscreen device on Mesa's software rasteriser (the
closest we have to a phone's GPU budget); "null" the device that draws nothing. Figures are
medians of {a.repeats} runs on a shared, noisy machine ({cpu}, {os.cpu_count()} threads); the two
columns were measured side by side in one session. Processor time is the whole process (every
thread), so work moved to the decoding workers still counts in it.

Regenerate (a Release or RelWithDebInfo build, the baseline being another build's `rubout`):

```sh
python3 bench/performance_report.py --baseline /path/to/main/build/default/rubout
```

| what | before (baseline) | now | goal |
|---|---|---|---|
""" + "\n".join(rows) + """

How each is measured:

- **Stage loads** — `bench/bench_stage_load` loads real stages (levels 1, 10, 25 and 40) from the
  files on disk, template and art, including the upload to the GPU, on the calling (main)
  thread: with nothing decoded, with the decoding started one frame (1/60 s) before the load as
  an addressable load does, with the art prefetched while the win played, and with the art still
  in use. The span is over the levels.
- **Idle frames** — the processor time of `rubout --headless --scene Boot --frames N` for two
  values of N after level 1 is on screen (300 and 6300 on the null device, 30 and 90 on the
  GPU), divided by the frames between them, pair by pair; the empty engine frame is
  `bench_core`'s `BM_EmptyHeadlessFrame`.
- **Rubbing frames** — the processor time of `--scene Boot --autoplay 1` (level 1 rubbed out by
  the automatic player) minus that of the start-up, per frame played.
- **Memory** — the peak resident set of the same runs; after 300 levels on the null device.
- **Start-up** — the wall time of `--scene Boot --frames 1` (first frame drawn) and
  `--frames 24` (level 1 starts in frame 23).
- **Package** — the game binary stripped, and the files a package takes from `assets/` and the
  build's generated assets.
"""
    with open(a.out, "w") as f:
        f.write(doc)
    print(doc)


if __name__ == "__main__":
    main()
