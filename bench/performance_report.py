#!/usr/bin/env python3
"""Measures the whole game where a phone feels it and writes docs/performance.md.

    python3 bench/performance_report.py [--baseline OTHER/rubout] [--build build/default] [--quick]

Every figure comes from real runs of the game binary (or of the benchmark programs of the same
build), repeated and reduced to the median; with --baseline the same runs of another build of
the game (main before a change, say) are made side by side in the same session, so the two
columns share the machine's state. Processor time is the child's own (user + system, every
thread), peak resident memory its ru_maxrss, both read from wait4; resident memory at a given
level is read from /proc/PID/smaps while the game plays on. The full run takes about an hour
(most of it the 300 levels on the GPU device); --quick leaves out the 1080x1920 cases and the
300-level runs.
"""
import argparse
import collections
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import textwrap
import time
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ENV = dict(os.environ, RUBOUT_PING_ADDRESS="127.0.0.1")  # the connectivity check stays on this machine
SIZES = ("540x960", "1080x1920")
SLOW_FRAME_MS = 33.0
# The soak: 300 levels, each sampled as it is won. One level's sample depends on its stage's art
# and on how far the next stage's decoding has got, so growth is judged on the medians of two
# windows that hold the same stages: a lap of 60 levels after the first lap, and the last lap.
SOAK_LEVELS = list(range(1, 301))
SOAK_WINDOWS = ((61, 120), (241, 300))
# Mappings of the graphics driver's code: Mesa's software rasteriser and the LLVM it compiles
# shaders with. A phone's driver lives in the system, not in the game's share of memory.
DRIVER_LIBRARIES = ("libLLVM", "swrast_dri", "libgallium", "libglapi", "libEGL_mesa", "libGLX_mesa", "libdrm")


def run(binary, args, data_dir):
    """Runs the game once; returns (wall s, cpu s, peak RSS MB, stdout)."""
    shutil.rmtree(data_dir, ignore_errors=True)
    start = time.perf_counter()
    proc = subprocess.Popen([binary, "--headless", "--data-dir", data_dir] + args, env=ENV,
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


def resident(pid):
    """Resident MB of a running process: total, graphics driver code, main heap, anonymous."""
    kb = collections.Counter()
    kind = "other"
    with open(f"/proc/{pid}/smaps") as maps:
        for line in maps:
            parts = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = parts[5] if len(parts) > 5 else ""
                kind = ("heap" if name == "[heap]" else
                        "driver" if any(lib in name for lib in DRIVER_LIBRARIES) else
                        "anonymous" if name == "" else "other")
            elif parts and parts[0] == "Rss:":
                kb[kind] += int(parts[1])
    mb = {k: v / 1024.0 for k, v in kb.items()}
    mb["total"] = sum(kb.values()) / 1024.0
    return mb


def resident_at_levels(binary, args, levels, tmp):
    """Plays max(levels) + 1 levels; the resident memory as each of `levels` is won."""
    data = os.path.join(tmp, "data")
    shutil.rmtree(data, ignore_errors=True)
    proc = subprocess.Popen([binary, "--headless", "--data-dir", data, "--log-level", "error",
                             "--autoplay", str(max(levels) + 1)] + args, env=ENV,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    samples, played = {}, 0
    for line in proc.stdout:
        if not line.startswith("level "):
            continue
        played += 1
        if played in levels:
            samples[played] = resident(proc.pid)
        if played == max(levels):
            break
    proc.kill()
    proc.wait()
    if len(samples) != len(levels):
        sys.exit(f"{binary} {' '.join(args)} stopped after {played} levels")
    return samples


def soak_medians(samples):
    """The median total resident MB over each of SOAK_WINDOWS, or None without every level of them."""
    if not samples or not all(level in samples for lo, hi in SOAK_WINDOWS for level in range(lo, hi + 1)):
        return None
    return tuple(statistics.median(samples[level]["total"] for level in range(lo, hi + 1))
                 for lo, hi in SOAK_WINDOWS)


def profiled_start(binary, args, tmp):
    """One run of --frames 24 with the start-up profile: (launch to first frame drawn ms, launch
    to the end of frame 23 ms, [ms of frames 1..23 after the first]). Launch is taken just before
    the process is made; the game prints the steady clock (CLOCK_MONOTONIC, as here) with its
    first-frame report, so neither the libraries' loading is left out nor the shutdown after the
    last frame counted in."""
    data = os.path.join(tmp, "data")
    shutil.rmtree(data, ignore_errors=True)
    env = dict(ENV, RUBOUT_PROFILE_STARTUP="1")
    launch = time.clock_gettime(time.CLOCK_MONOTONIC)
    proc = subprocess.run([binary, "--headless", "--data-dir", data, "--frames", "24"] + args,
                          env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if proc.returncode != 0:
        sys.exit(f"{binary} {' '.join(args)} exited with status {proc.returncode}")
    parsed = parse_start_profile(proc.stderr, launch)
    if parsed is None:
        sys.exit(f"{binary}: the start-up profile has no first frame or lacks frames 1-23")
    return parsed


def parse_start_profile(stderr, launch):
    """The start-up profile's lines read as profiled_start returns them. Each report line
    ("startup: TITLE at ...") comes before the phases it closes, so the phases listed under the
    first-frame report are the launch's own (already in its clock reading) and frame 1 starts with
    the phases of the next report. None without a first frame or any of frames 1-23."""
    first = None
    frames, since_last_frame = {}, 0.0
    after_first = False
    for line in stderr.splitlines():
        m = re.match(r"startup: first frame drawn at [0-9.]+ ms \(steady clock ([0-9.]+) s\)", line)
        if m:
            first = (float(m.group(1)) - launch) * 1000
            continue
        if first is not None and re.match(r"startup: \S", line):
            after_first = True
            continue
        m = re.match(r"startup:   (.*?) +([0-9.]+) ms$", line)
        if m and after_first:
            since_last_frame += float(m.group(2))
            f = re.fullmatch(r"frame (\d+)", m.group(1))
            if f:
                frames[int(f.group(1))] = since_last_frame
                since_last_frame = 0.0
    if first is None or any(k not in frames for k in range(1, 24)):
        return None
    per_frame = [frames[k] for k in range(1, 24)]
    return first, first + sum(per_frame), per_frame


def start_up(binary, args, repeats, tmp):
    """Medians over runs: first frame, level 1 playable, frames over 33 ms and the slowest."""
    runs = [profiled_start(binary, args, tmp) for _ in range(repeats)]
    slow = [sum(1 for f in r[2] if f > SLOW_FRAME_MS) for r in runs]
    return (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs),
            statistics.median(slow), statistics.median(max(r[2]) for r in runs))


def measure(binary, tmp, repeats, quick, gpu_soak):
    m = {}
    boot = ["--scene", "Boot"]
    sizes = SIZES[:1] if quick else SIZES
    # Start-up: the first frame drawn, and level 1 playable (its start is tracked at frame 23).
    for gpu, tag in ((True, "gpu"), (False, "null")):
        dev = [] if gpu else ["--no-gpu"]
        m[f"first_frame_{tag}"], m[f"level1_{tag}"], _, _ = start_up(binary, boot + dev, max(5, repeats), tmp)
    for size in sizes:
        _, _, m[f"slow_frames_{size}"], m[f"slowest_frame_{size}"] = start_up(
            binary, boot + ["--size", size], max(5, repeats), tmp)
        # The same frames paced as a display paces them (--pace; a build without it is left out):
        # what is slow only because the workers had a few milliseconds instead of a phone's frames.
        if "--pace" in subprocess.run([binary, "--help"], capture_output=True, text=True).stdout:
            _, _, m[f"slow_frames_paced_{size}"], m[f"slowest_frame_paced_{size}"] = start_up(
                binary, boot + ["--size", size, "--pace"], max(5, repeats), tmp)
    # Idle game frames: the processor time of the frames between two run lengths, all after
    # level 1 is on screen, taken pairwise (so start-up noise cancels) and reduced to the median.
    for gpu, tag in ((False, "null"), (True, "gpu")):
        for size in (sizes if gpu else SIZES[:1]):
            dev = ([] if gpu else ["--no-gpu"]) + ["--size", size]
            # The loading screen's fade into the start screen over level 1 (frames 21-32) redraws
            # the whole back buffer each frame and is no idle frame; on a GPU both runs go past it.
            a, b = (60, 528) if gpu else (300, 600300)
            data = os.path.join(tmp, "data")
            pairs = [(run(binary, boot + dev + ["--frames", str(b)], data)[1] -
                      run(binary, boot + dev + ["--frames", str(a)], data)[1]) / (b - a) * 1e6
                     for _ in range(repeats if gpu else max(5, repeats))]
            m[f"idle_{tag}_{size}"] = statistics.median(pairs)  # µs
    # Rubbing frames: level 1 played by the automatic player, minus the start-up, per frame.
    for size in sizes:
        dev = ["--size", size]
        start = median_runs(binary, boot + dev + ["--frames", "24"], 1, tmp)
        played = median_runs(binary, boot + dev + ["--autoplay", "1"], 1, tmp)
        frames = int(re.search(r"won\s+(\d+) frames", played[3]).group(1))
        m[f"rubbing_gpu_{size}"] = (played[1] - start[1]) / frames * 1000  # ms
        m[f"rss_level1_gpu_{size}"] = start[2]
    # Resident memory as levels are won: level 1 on each device, 300 levels on the null device
    # (seconds) and, unless left out, on the GPU device at 540x960 (most of an hour on llvmpipe).
    for size in sizes:
        # The run of the median total: one reading swings with how far the next stage's art has
        # got (decoded, or uploaded ahead) when it is taken.
        runs = [resident_at_levels(binary, ["--size", size], [1], tmp)[1]
                for _ in range(max(3, repeats))]
        m[f"mem_level1_gpu_{size}"] = sorted(runs, key=lambda r: r["total"])[len(runs) // 2]
    if quick:
        m["mem_null"] = resident_at_levels(binary, ["--no-gpu"], [1], tmp)
    else:
        m["mem_null"] = resident_at_levels(binary, ["--no-gpu"], SOAK_LEVELS, tmp)
        if gpu_soak:
            m["mem_gpu_soak"] = resident_at_levels(binary, ["--size", "540x960"], SOAK_LEVELS, tmp)
    stripped = os.path.join(tmp, "stripped")
    subprocess.run(["strip", "-o", stripped, binary], check=True)
    m["binary_mb"] = os.path.getsize(stripped) / 1e6
    return m


def bench_json(build, program, args):
    out = subprocess.run([os.path.join(build, "bench", program), "--benchmark_format=json"] + args,
                         check=True, capture_output=True, text=True).stdout
    return json.loads(out)["benchmarks"]


def stage_loads(build, quick):
    """The stage-load benchmark of this build: (case, art set) -> (min, max) of the level medians, ms."""
    levels = "1|25" if quick else "1|10|25|40"
    cases = {}
    for b in bench_json(build, "bench_stage_load", [f"--benchmark_filter=BM_StageLoadFromDisk/level:({levels})/",
                                                    "--benchmark_min_time=0.2"]):
        if b.get("aggregate_name") != "median":
            continue
        label = b["label"].split()
        cases.setdefault((label[1], label[-1]), []).append(b["real_time"])
    return {c: (min(v), max(v)) for c, v in cases.items()}


def frames_bench(build, quick):
    """bench_frame: (device, mode, width) -> (real ms, process cpu ms), and the GPU memory note."""
    widths = "540" if quick else "(540|1080)"
    res, note = {}, None
    for b in bench_json(build, "bench_frame", [f"--benchmark_filter=BM_GameFrame/.*/width:{widths}/|BM_GpuMemoryInfo"]):
        if b["name"].startswith("BM_GpuMemoryInfo"):
            note = b.get("label")
            continue
        if b.get("aggregate_name") != "median":
            continue
        mode, size, device = b["label"].split()
        res[(device, mode, size)] = (b["real_time"], b["cpu_time"])
    return res, note


def empty_frame_us(build):
    """The engine's empty headless frame (bench_core), processor time, µs."""
    for b in bench_json(build, "bench_core", ["--benchmark_filter=BM_EmptyHeadlessFrame"]):
        if b.get("aggregate_name") == "median":
            return b["cpu_time"] / 1000.0
    return None


def preference_writes(build):
    """bench_preferences: a SetInt, and a frame with one set committed to disk (µs, medians)."""
    res = {}
    for b in bench_json(build, "bench_preferences", ["--benchmark_filter=^(BM_SetInt|BM_FrameWithOneSet)/"]):
        if b.get("aggregate_name") == "median":
            res[b["run_name"].split("/")[0]] = b["real_time"] / 1000.0 if b["time_unit"] == "ns" else b["real_time"]
    return res


# ---- what a package carries -----------------------------------------------------------------------

# Libraries a phone has in its system (the C library, the maths library, the GLES driver...):
# everything else the binary needs travels in the package.
PHONE_SYSTEM = ("libc.so", "libm.so", "libdl.so", "libpthread.so", "librt.so", "ld-linux", "linux-vdso",
                "libz.so", "libGLES", "libEGL")
# Direct needs of the binary that a phone build leaves out: fontconfig finds desktop fonts; the
# game's own fonts are in its assets.
DESKTOP_ONLY = ("libfontconfig",)
# Libraries the carried ones bring with them on a phone build too (the font engine of SDL2_ttf,
# the Vorbis decoder under vorbisfile); the rest of Debian's dependency tree (X11, Wayland,
# PulseAudio, glib...) is the desktop's.
CARRIED_DEPENDENCIES = ("libfreetype", "libharfbuzz", "libvorbis.so", "libogg")


def library_sizes(binary):
    """(carried, left out) lists of (name, path, MB) from ldd and the binary's direct needs."""
    needed = re.findall(r"\[(.+?)\]", subprocess.run(["readelf", "-d", binary], capture_output=True,
                                                     text=True).stdout)
    resolved = {}
    for line in subprocess.run(["ldd", binary], capture_output=True, text=True).stdout.splitlines():
        m = re.match(r"\s*(\S+) => (\S+)", line)
        if m:
            resolved[m.group(1)] = os.path.realpath(m.group(2))
    carried, left = [], []
    for name, path in sorted(resolved.items()):
        size = os.path.getsize(path) / 1e6
        direct = name in needed
        if any(s in name for s in PHONE_SYSTEM):
            continue
        if (direct and not any(d in name for d in DESKTOP_ONLY)) or any(d in name for d in CARRIED_DEPENDENCIES):
            carried.append((name, path, size))
        else:
            left.append((name, path, size))
    return carried, left


def debian_package(path):
    # Debian's merged /usr: a library found under /usr/lib may be registered under /lib.
    for candidate in (path, re.sub(r"^/usr", "", path)):
        out = subprocess.run(["dpkg", "-S", candidate], capture_output=True, text=True).stdout
        if out:
            return out.split(":")[0]
    return "?"


def asset_sizes(build):
    """MB by kind of what the assembled asset root holds, and art per level in each set (KB)."""
    root = os.path.join(build, "assets")
    kinds = collections.Counter()
    per_level = {"2x": collections.Counter(), "1x": collections.Counter()}
    for d, _, files in os.walk(root):
        for f in files:
            path = os.path.join(d, f)
            rel = os.path.relpath(path, root)
            size = os.path.getsize(path)
            ext = os.path.splitext(f)[1].lower()
            if ext == ".png":
                art_set = "1x" if rel.startswith("1x" + os.sep) else "2x"
                kinds[f"art, {art_set} set (PNG)"] += size
                parts = rel.split(os.sep)
                folder = parts[2] if art_set == "1x" and len(parts) > 3 else parts[1] if len(parts) > 2 else ""
                if folder.startswith("level"):
                    per_level[art_set][folder] += size
            elif ext in (".wav", ".ogg"):
                kinds[f"sounds, {ext[1:].upper()}"] += size
            elif ext in (".ttf", ".otf"):
                kinds["fonts"] += size
            else:
                kinds["data, texts, shaders (JSON, GLSL)"] += size
    return {k: v / 1e6 for k, v in kinds.items()}, per_level


sys.path.insert(0, os.path.join(ROOT, "tools"))
import phone_assets  # noqa: E402  (tools/phone_assets.py: what a phone package of one art set holds)

# What an Android build links instead of Debian's C++ runtime: the NDK's libc++_shared.so. Debian's
# libc++ and libc++abi (LLVM 14, when installed) stand in for it; without them libstdc++ does.
LIBCXX = ("/usr/lib/llvm-14/lib/libc++.so.1", "/usr/lib/llvm-14/lib/libc++abi.so.1")


def phone_libraries(carried):
    """The libraries a phone build carries, (name, note, path, MB): the desktop binary's, with the
    C++ runtime swapped for libc++ and without libgcc_s (the NDK links its compiler runtime into
    each library)."""
    out = []
    for name, path, size in carried:
        if name.startswith("libgcc_s"):
            continue
        if name.startswith("libstdc++"):
            found = [f for f in LIBCXX if os.path.exists(f)]
            for f in found:
                out.append((os.path.basename(f), "stands in for the NDK's libc++_shared", f,
                            os.path.getsize(os.path.realpath(f)) / 1e6))
            if not found:
                out.append((name, "stands in for the NDK's libc++_shared", path, size))
            continue
        note = "a static library in a phone build (linked into libmain.so)" if name.startswith("libfmt") else ""
        out.append((name, note, path, size))
    return out


def deflated_mb(path):
    """A file deflated at zlib's highest level, as an APK holds a native library (minSdk 21)."""
    with open(path, "rb") as f:
        return len(zlib.compress(f.read(), 9)) / 1e6


def package_sizes(binary, root, tmp):
    """What a phone package weighs: today's count (binary, the desktop binary's libraries, the
    whole asset root raw) and, for a package of each art set, raw and as an APK stores it."""
    stripped = os.path.join(tmp, "stripped-package")
    subprocess.run(["strip", "-o", stripped, binary], check=True)
    carried, _ = library_sizes(binary)
    libs = phone_libraries(carried)
    files = phone_assets.asset_files(root)
    size = lambda names: sum(os.path.getsize(os.path.join(root, n)) for n in names) / 1e6
    m = {"binary": os.path.getsize(stripped) / 1e6, "binary_apk": deflated_mb(stripped),
         "desktop_libs": sum(s for _, _, s in carried), "libs": sum(l[3] for l in libs),
         "libs_apk": sum(deflated_mb(l[2]) for l in libs), "assets_all": size(files + ["manifest.json"])}
    m["old_total"] = m["binary"] + m["desktop_libs"] + m["assets_all"]
    # What ships: the phone asset roots the rubout_phone_assets target wrote beside the asset root
    # (the 2x one's art quantised), else the asset root's files as they would go into them.
    m["phone_roots"] = True
    for art_set in phone_assets.SETS:
        phone_root = os.path.join(os.path.dirname(root), "phone", art_set)
        if os.path.isfile(os.path.join(phone_root, "manifest.json")):
            base, chosen = phone_root, {f: f for f in phone_assets.asset_files(phone_root)}
            with open(os.path.join(phone_root, "manifest.json")) as f:
                manifest = f.read()
            art = [n for n in chosen if n.lower().endswith(".png")]
            m[f"art_{art_set}"] = sum(os.path.getsize(os.path.join(base, n)) for n in art) / 1e6
        else:
            base, chosen = root, phone_assets.package_files(files, art_set)
            manifest = phone_assets.manifest_text(chosen)
            m["phone_roots"] = False
        m[f"assets_{art_set}"] = sum(os.path.getsize(os.path.join(base, n)) for n in chosen.values()) / 1e6 \
            + len(manifest) / 1e6
        m[f"assets_{art_set}_apk"] = phone_assets.apk_bytes(chosen, base, [("manifest.json", manifest)]) / 1e6
        m[f"total_{art_set}"] = m["binary"] + m["libs"] + m[f"assets_{art_set}"]
        m[f"total_{art_set}_apk"] = m["binary_apk"] + m["libs_apk"] + m[f"assets_{art_set}_apk"]
    return m, libs


def quantised_art_error(package_build, compare):
    """What quantising cost the 2x phone package's art: rubout-png-compare's totals over every PNG
    of phone/2x against the asset root's file, the count of files that differ, or None."""
    phone_root = os.path.join(package_build, "phone", "2x")
    root = os.path.join(package_build, "assets")
    if not (os.path.isfile(compare) and os.path.isfile(os.path.join(phone_root, "manifest.json"))):
        return None
    names = [n for n in phone_assets.asset_files(phone_root) if n.lower().endswith(".png")]
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as listing:
        listing.writelines(f"{os.path.join(root, n)}\t{os.path.join(phone_root, n)}\n" for n in names)
        listing.flush()
        out = subprocess.run([compare, "--list", listing.name], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"performance_report: rubout-png-compare failed on the phone art: {out.stdout[-500:]}{out.stderr}")
    lines = [json.loads(line) for line in out.stdout.splitlines()]
    total = lines[-1]
    total["changed"] = sum(1 for l in lines[:-1] if any(l["max"]) or l["grid_flips"])
    return total


def package_report(a):
    """The package rows of the table and the "Package size" section, measured on the package
    build (`--package-build`, else build/package when it holds a game and its assets, else
    `--build`) and, with `--baseline-package-build`, on another for the baseline column."""
    package_build = a.package_build
    if not package_build:
        default_package = os.path.join(ROOT, "build", "package")
        ready = all(os.path.exists(os.path.join(default_package, f)) for f in ("rubout", "assets/manifest.json"))
        package_build = default_package if ready else a.build
    cache = os.path.join(package_build, "CMakeCache.txt")
    is_package = os.path.exists(cache) and "RUBOUT_PACK_ART:BOOL=ON" in open(cache).read()
    with tempfile.TemporaryDirectory(prefix="rubout-perf-") as tmp:
        pkg, phone_libs = package_sizes(os.path.join(package_build, "rubout"),
                                        os.path.join(package_build, "assets"), tmp)
        base_pkg = (package_sizes(os.path.join(a.baseline_package_build, "rubout"),
                                  os.path.join(a.baseline_package_build, "assets"), tmp)[0]
                    if a.baseline_package_build else {})
    package_assets, _ = asset_sizes(package_build)
    _, left = library_sizes(os.path.join(package_build, "rubout"))
    rows = []
    def pkg_row(what, keys, goal="", digits=1):
        cell = lambda d: " / ".join(fmt(d.get(k), "", digits).strip() for k in keys) + " MB" if d else ""
        rows.append(f"| {what} | {cell(base_pkg)} | {cell(pkg)} | {goal} | [package](#package-size) |")
    pkg_row("package binary, stripped: raw / as an APK holds it", ("binary", "binary_apk"), digits=2)
    pkg_row("libraries: the desktop binary's / a phone build's raw / as an APK holds them",
            ("desktop_libs", "libs", "libs_apk"))
    pkg_row("assets: both art sets raw / 2x package raw / 1x package raw", ("assets_all", "assets_2x", "assets_1x"))
    pkg_row("assets as an APK holds them: 2x package / 1x package", ("assets_2x_apk", "assets_1x_apk"))
    pkg_row("phone package, counted as before: binary + desktop libraries + both art sets, raw", ("old_total",))
    pkg_row("phone package of one art set, raw: 2x (screens ≥ 1080 wide) / 1x", ("total_2x", "total_1x"))
    pkg_row("**phone package of one art set, as an APK: 2x (screens ≥ 1080 wide) / 1x**",
            ("total_2x_apk", "total_1x_apk"), "≤ 10 MB")

    lib_lines = "\n".join(f"| {n} | {debian_package(p)} | {s:.2f} MB | {deflated_mb(p):.2f} MB | {note} |"
                          for n, note, p, s in phone_libs)
    left_lines = ", ".join(f"{n} ({s:.1f} MB)" for n, _, s in sorted(left, key=lambda x: -x[2])[:12])
    asset_lines = "\n".join(f"| {k} | {v:.2f} MB |" for k, v in sorted(package_assets.items(), key=lambda x: -x[1]))
    if pkg.get("phone_roots"):
        asset_lines += "".join(f"\n| art, {s} set as its phone package holds it{' (quantised)' if s in phone_assets.QUANTISED_SETS else ''} "
                               f"| {pkg[f'art_{s}']:.2f} MB |" for s in phone_assets.SETS)
    phone_note = (f"The figures are of the phone asset roots as they ship (`{os.path.relpath(os.path.join(package_build, 'phone'), ROOT)}`, "
                  "written by the `rubout_phone_assets` target; what the Android project packs)." if pkg.get("phone_roots") else
                  "The figures are **estimated** from the asset root: there were no phone asset roots "
                  "(`rubout_phone_assets` not built), so the 2x art is not quantised as it ships.")
    phone_note = textwrap.fill(phone_note, 98, initial_indent="  ", subsequent_indent="  ").lstrip()
    error = quantised_art_error(package_build, os.path.join(a.build, "rubout-png-compare"))
    error_note = ""
    if error:
        channels = lambda values, digits: " / ".join(f"{v:.{digits}f}" for v in values)
        error_note = textwrap.fill(
            f"Over the {error['total']} PNGs of the 2x phone package ({error['changed']} differ from the original), "
            f"measured by rubout-png-compare: the largest difference per channel (R / G / B premultiplied, A) "
            f"{channels(error['max'], 0)} in 255ths, the mean {channels(error['mean'], 4)} (colour over the "
            f"pixels either image shows, alpha over all); {error['grid_flips']} of {error['pixels'] / 1e6:.0f} "
            f"million pixels are on the other side of the progress grids' alpha threshold than in the original, "
            + ("none of them a pixel a grid samples." if not error["grid_cells"] else
               f"and {error['grid_cells']} grid cells changed.")
,
            98, break_on_hyphens=False)
        error_note = "\n\n" + error_note
    section = f"""### Package size

What a phone package would carry, as an estimate from this machine, measured on
`{os.path.relpath(package_build, ROOT)}` ({"the package build, `tools/dev.sh package`: the art recompressed losslessly by optipng"
if is_package else "the benchmarked build: there was no package build, so the art is not recompressed and the binary not a Release one"}):

- **the binary**, stripped: this machine's amd64 build of the game (a Release build: -O2, every
  function in its own section for `--gc-sections`, link-time optimisation; CMakeLists.txt). A
  phone's is libmain.so, built by the NDK for arm64: not measurable here;
- **the libraries** the binary needs that a phone does not have (`ldd` on the binary, Debian's
  amd64 files): the desktop count takes them as the binary links them; a phone build's drops
  fontconfig (the game ships its fonts) and libgcc_s (the NDK links its compiler runtime in), and
  carries libc++ for libstdc++ ({'Debian' if all(os.path.exists(f) for f in LIBCXX) else 'for want of it, libstdc++'}'s
  size standing in for the NDK's libc++_shared). The list below is the phone build's; Debian's
  builds of SDL2 and the rest have every desktop feature in them, so a phone's are likely smaller;
- **the assets**: the asset root, in full (both art sets) and as the phone packages hold it, one
  art set each (`tools/phone_assets.py`: the 2x package for screens 1080 pixels wide or more,
  the 1x one for smaller ones, each with its own manifest; the Android project's two product
  flavours, docs/android.md). The 1x package plays on any screen (the loader takes the set it
  has). {phone_note}

"As an APK holds it": an APK is a zip; the Android asset packager stores PNG, OGG and WAV files
as they are and deflates the rest (data, shaders, fonts); with minSdk 21 the native libraries
are deflated too. The figures deflate at zlib's highest level (Python's zipfile); the store's
download may be smaller still, and one APK an ABI (the project's ABI splits) carries the
libraries once.

| library (phone build) | Debian package | raw | deflated | |
|---|---|---|---|---|
{lib_lines}

Left out (a phone has them, or only the desktop needs them): {left_lines}{', ...' if len(left) > 12 else ''}.

| assets (both sets) | size |
|---|---|
{asset_lines}

The sounds ship as OGG Vorbis, the short effects too (tools/synth/clips.h): an APK stores audio
as it is, and as WAV the effects took 1.39 MB. The PNGs come from rsvg-convert, recompressed
in the package build by optipng (one trial, rows unfiltered, zlib level 9: a quarter smaller,
the decoded pixels the same; CMakeLists.txt, `RUBOUT_PACK_ART`). The 2x phone package's PNGs are
then quantised to palettes of at most 256 colours with alpha (pngquant at quality {phone_assets.QUALITY_FLOOR} or
better, then optipng again; tools/phone_assets.py): half the size, still PNG. Each file is kept
only when rubout-png-compare finds it within {phone_assets.MAX_ERROR}/255 of the original in every channel
(colour premultiplied, as blended) and every cell of the erasing's progress grids unchanged; the
others ship lossless. The 1x package keeps its art lossless.{error_note}

"""
    return rows, section


# ---- the document ---------------------------------------------------------------------------------

def fmt(v, unit, digits=0):
    return "–" if v is None else f"{v:.{digits}f} {unit}"


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    p.add_argument("--baseline", help="another build's game binary, measured side by side")
    p.add_argument("--package-build", help="the build whose binary and asset root the package figures "
                   "weigh (default: build/package when it holds both, made by tools/dev.sh package, else --build)")
    p.add_argument("--baseline-package-build", help="the same for the baseline column")
    p.add_argument("--package-only", action="store_true",
                   help="only measure the package and print its rows and section (seconds; writes nothing)")
    p.add_argument("--repeats", type=int, default=3)
    p.add_argument("--quick", action="store_true", help="fewer cases (540x960 only, no 300-level runs)")
    p.add_argument("--no-gpu-soak", action="store_true", help="leave out the 300 levels on the GPU device")
    p.add_argument("--gpu-soak-only", metavar="OUT.json",
                   help="only play the 300 levels on the GPU device and write the samples to OUT.json")
    p.add_argument("--gpu-soak-json", metavar="IN.json",
                   help="take the 300 GPU levels from an earlier --gpu-soak-only run instead of playing them")
    p.add_argument("--out", default=os.path.join(ROOT, "docs", "performance.md"))
    a = p.parse_args()
    binary = os.path.join(a.build, "rubout")
    if a.gpu_soak_only:
        with tempfile.TemporaryDirectory(prefix="rubout-perf-") as tmp:
            samples = resident_at_levels(binary, ["--size", "540x960"], SOAK_LEVELS, tmp)
        with open(a.gpu_soak_only, "w") as f:
            json.dump(samples, f, indent=1)
        return
    if a.package_only:
        rows, section = package_report(a)
        print("\n".join(rows) + "\n\n" + section)
        return
    gpu_soak = not a.no_gpu_soak and not a.gpu_soak_json
    with tempfile.TemporaryDirectory(prefix="rubout-perf-") as tmp:
        loads = stage_loads(a.build, a.quick)
        frames, gpu_memory_note = frames_bench(a.build, a.quick)
        empty = empty_frame_us(a.build)
        prefs = preference_writes(a.build)
        ours = measure(binary, tmp, a.repeats, a.quick, gpu_soak)
        base = measure(a.baseline, tmp, a.repeats, a.quick, gpu_soak) if a.baseline else {}
    if a.gpu_soak_json:
        with open(a.gpu_soak_json) as f:
            ours["mem_gpu_soak"] = {int(k): v for k, v in json.load(f).items()}
    assets, per_level = asset_sizes(a.build)
    package_rows, package_section = package_report(a)

    rows = []
    def row(what, key, unit, goal, digits=0, how=""):
        rows.append(f"| {what} | {fmt(base.get(key), unit, digits)} | {fmt(ours.get(key), unit, digits)} | {goal} | {how} |")
    def plain(what, now, goal, how):
        rows.append(f"| {what} | | {now} | {goal} | {how} |")
    def span(case, art_set):
        lo, hi = loads.get((case, art_set), (None, None))
        return "–" if lo is None else f"{lo:.1f}–{hi:.1f} ms"
    for art_set, size in (("1x", "540x960"), ("2x", "1080x1920")):
        if a.quick and art_set == "2x":
            continue
        plain(f"stage load, cold, decoded by the load itself, {size} ({art_set} art)", span("cold", art_set), "",
              "[stage loads](#stage-loads)")
        plain(f"stage load, cold, decoding started a frame earlier (the game's case), {size} ({art_set} art)",
              span("cold_in_game", art_set), "≤ 16 ms", "[stage loads](#stage-loads)")
        plain(f"stage load, art prefetched while the win played, {size} ({art_set} art)", span("prefetched", art_set),
              "≤ 3 ms", "[stage loads](#stage-loads)")
        plain(f"stage load, warm (art still in use), {size} ({art_set} art)", span("warm", art_set), "≤ 3 ms",
              "[stage loads](#stage-loads)")
    for size in SIZES:
        if f"slow_frames_{size}" in ours:
            row(f"frames over 33 ms from the second frame to level 1 playable, GPU {size}", f"slow_frames_{size}",
                "", "0", 0, "[start-up](#start-up)")
            row(f"... the slowest of them, GPU {size}", f"slowest_frame_{size}", "ms", "", 0, "[start-up](#start-up)")
        if f"slow_frames_paced_{size}" in ours:
            row(f"... over 33 ms with the frames paced at 60 Hz (`--pace`), GPU {size}",
                f"slow_frames_paced_{size}", "", "", 0, "[start-up](#start-up)")
            row(f"... the slowest of the paced frames, GPU {size}", f"slowest_frame_paced_{size}", "ms", "", 0,
                "[start-up](#start-up)")
    row("idle game frame, null device, processor time", "idle_null_540x960", "µs", "≤ 1.5× an empty frame", 1,
        "[idle frames](#idle-and-rubbing-frames)")
    if empty:
        ratio = lambda d: "–" if "idle_null_540x960" not in d else f"{d['idle_null_540x960'] / empty:.0f}×"
        rows.append(f"| ... in empty engine frames ({empty * 1000:.0f} ns, bench_core) | {ratio(base)} | {ratio(ours)} "
                    f"| ≤ 1.5× | [idle frames](#idle-and-rubbing-frames) |")
    for size in SIZES:
        if f"idle_gpu_{size}" not in ours:
            continue
        row(f"idle game frame, GPU {size}, processor time (whole game)", f"idle_gpu_{size}", "µs",
            "≤ 10 ms" if size != "540x960" else "", 0, "[idle frames](#idle-and-rubbing-frames)")
        row(f"rubbing frame, GPU {size}, processor time (whole game, level 1)", f"rubbing_gpu_{size}", "ms", "", 1,
            "[rubbing frames](#idle-and-rubbing-frames)")
    for size in SIZES:
        idle, rub, naive = (frames.get(("gpu", m, size)) for m in ("idle", "rubbing", "naive_eraser"))
        if not rub or not naive:
            continue
        plain(f"erasing scene frame, GPU {size}: idle / rubbing / naive eraser (real time to glFinish)",
              f"{idle[0]:.1f} / {rub[0]:.1f} / {naive[0]:.1f} ms", "", "[naive eraser](#rubbing-against-a-naive-eraser)")
        plain(f"**rubbing frame / naive eraser frame, GPU {size}**", f"{rub[0] / naive[0]:.2f} "
              f"(processor time {rub[1] / naive[1]:.2f})", "≤ 0.33", "[naive eraser](#rubbing-against-a-naive-eraser)")
    for size in SIZES:
        idle, rub, naive = (frames.get(("null", m, size)) for m in ("idle", "rubbing", "naive_eraser"))
        if rub and naive:
            plain(f"erasing scene frame, null device {size}: idle / rubbing / naive eraser",
                  f"{idle[0] * 1000:.1f} / {rub[0] * 1000:.1f} / {naive[0] * 1000:.1f} µs", "",
                  "[naive eraser](#rubbing-against-a-naive-eraser)")
    for size in SIZES:
        if f"rss_level1_gpu_{size}" not in ours:
            continue
        row(f"peak resident memory, GPU {size}, level 1 on screen", f"rss_level1_gpu_{size}", "MB",
            "≤ 120 MB" if size != "540x960" else "", 0, "[memory](#memory)")
        key = f"mem_level1_gpu_{size}"
        mem = lambda d, part: d[key].get(part) if key in d else None
        rows.append(f"| resident memory after level 1, GPU {size}: all / without the driver's code | "
                    f"{fmt(mem(base, 'total'), 'MB')} / {fmt(mem(base, 'total') and mem(base, 'total') - mem(base, 'driver'), 'MB')} | "
                    f"{fmt(mem(ours, 'total'), 'MB')} / {fmt(mem(ours, 'total') - mem(ours, 'driver'), 'MB')} | "
                    f"{'≤ 120 MB' if size != '540x960' else ''} | [memory](#memory) |")
    for level in (1, 50, 300):
        for tag, key in (("null device", "mem_null"), ("GPU 540x960", "mem_gpu_soak")):
            if key in ours and level in ours[key]:
                pick = lambda d: d[key][level]["total"] if key in d and level in d[key] else None
                rows.append(f"| resident memory after {'level 1' if level == 1 else f'{level} levels'}, {tag} | "
                            f"{fmt(pick(base), 'MB')} | {fmt(pick(ours), 'MB')} | "
                            f" | [memory](#memory) |")
    (a_lo, a_hi), (b_lo, b_hi) = SOAK_WINDOWS
    for tag, key in (("null device", "mem_null"), ("GPU 540x960", "mem_gpu_soak")):
        if soak_medians(ours.get(key)):
            shown = lambda d: (lambda m: f"{m[0]:.0f} / {m[1]:.0f} MB ({(m[1] - m[0]) / m[0] * 100:+.1f} %)"
                               if m else "")(soak_medians(d.get(key)))
            rows.append(f"| median resident memory, levels {a_lo}–{a_hi} / {b_lo}–{b_hi} (the same stages), {tag} | "
                        f"{shown(base)} | {shown(ours)} | ≤ +5 % | [memory](#memory) |")
    plain("GPU (driver) memory", "cannot be read" if gpu_memory_note and "cannot" in gpu_memory_note else
          (gpu_memory_note or "–"), "", "[memory](#memory)")
    for tag in ("gpu", "null"):
        row(f"launch to first frame, `--scene Boot`, {tag}", f"first_frame_{tag}", "ms",
            "≤ 100 ms" if tag == "gpu" else "", 0, "[start-up](#start-up)")
        row(f"launch to level 1 playable, `--scene Boot`, {tag}", f"level1_{tag}", "ms",
            "≤ 150 ms" if tag == "gpu" else "", 0, "[start-up](#start-up)")
    if prefs:
        plain("a preference write: SetInt / a frame with one set committed to disk",
              f"{prefs.get('BM_SetInt', 0):.2f} / {prefs.get('BM_FrameWithOneSet', 0):.0f} µs", "≤ 20 µs (SetInt)",
              "[preferences](#a-preference-write)")
    row("stripped game binary (the benchmarked build)", "binary_mb", "MB", "", 2, "[package](#package-size)")
    rows += package_rows

    lvl = lambda s: max(per_level[s].items(), key=lambda x: x[1]) if per_level[s] else ("–", 0)
    big2, big1 = lvl("2x"), lvl("1x")
    art_sets = (f"Largest level art: {big2[0]} at {big2[1] / 1024:.0f} KB (2x set), {big1[0]} at "
                f"{big1[1] / 1024:.0f} KB (1x set); all level art {sum(per_level['2x'].values()) / 1e6:.1f} MB (2x) "
                f"and {sum(per_level['1x'].values()) / 1e6:.1f} MB (1x).")
    mem_lines = []
    for size in SIZES:
        key = f"mem_level1_gpu_{size}"
        if key in ours:
            m = ours[key]
            mem_lines.append(f"| GPU {size} | {m['total']:.0f} MB | {m.get('driver', 0):.0f} MB | "
                             f"{m.get('anonymous', 0):.0f} MB | {m.get('heap', 0):.0f} MB | {m.get('other', 0):.0f} MB |")
    if "mem_null" in ours:
        m = ours["mem_null"][1]
        mem_lines.append(f"| null 540x960 | {m['total']:.0f} MB | {m.get('driver', 0):.0f} MB | "
                         f"{m.get('anonymous', 0):.0f} MB | {m.get('heap', 0):.0f} MB | {m.get('other', 0):.0f} MB |")
    cpu = subprocess.run(["sh", "-c", "grep -m1 'model name' /proc/cpuinfo | cut -d: -f2"],
                         capture_output=True, text=True).stdout.strip()
    soak_note = ("measured in this run" if gpu_soak else
                 "measured in a separate run, `--gpu-soak-only FILE`, read back with `--gpu-soak-json FILE`"
                 if a.gpu_soak_json else "left out of this run")
    command = "python3 bench/performance_report.py" + (" --quick" if a.quick else "") + \
              (" --no-gpu-soak" if a.no_gpu_soak else "") + (" --gpu-soak-json FILE" if a.gpu_soak_json else "")
    doc = f"""# Performance

Where a phone feels the game: stage loads, idle and rubbing frames, memory, start-up and the size
of what a package carries. "GPU" is the offscreen device on Mesa's software rasteriser (llvmpipe,
the closest we have to a phone's GPU budget); "null" the device that draws nothing. Figures are
medians of {a.repeats} runs on a shared, noisy machine ({cpu}, {os.cpu_count()} threads), measured
{time.strftime('%Y-%m-%d', time.gmtime())}; the two columns were measured side by side in one
session. Processor time is the whole process (every thread: llvmpipe's rasteriser threads and the
decoding workers included).

Regenerate this page (a Release or RelWithDebInfo build with the benchmarks; the baseline, when
given, is another build's `rubout`):

```sh
{command} [--baseline /path/to/main/build/default/rubout]
```

| what | before (baseline) | now | goal | how |
|---|---|---|---|---|
""" + "\n".join(rows) + f"""

## How each is measured

### Stage loads

`bench/bench_stage_load` loads real stages (levels {'1 and 25' if a.quick else '1, 10, 25 and 40'}) from the files on disk,
template and art, including the upload to the GPU, on the calling (main) thread: with nothing
decoded, with the decoding started one frame (1/60 s) before the load as an addressable load
does, with the art prefetched while the win played (decoded by the workers, then uploaded by the
win's frames a million pixels a frame, as the game does), and with the art still in use. The span
is over the levels. On a 540x960 back buffer the device gets the 1x art set, on 1080x1920 the 2x set
(see [art sets](#art-sets)).

### Idle and rubbing frames

- **Idle, whole game** — the processor time of `rubout --headless --scene Boot --frames N` for two
  values of N after level 1 is on screen under the start screen (300 and 600,300 on the null
  device: a shorter run leaves the idle frames within the clock's resolution of the processor
  time; 60 and 528 on the GPU: past the loading screen's fade into the start screen, frames
  21-32, each of which redraws the whole back buffer, and over three turns of the tutorial
  hand, the one thing that moves),
  divided by the frames between them, pair by pair; the empty engine frame is `bench_core`'s
  `BM_EmptyHeadlessFrame`.
- **Rubbing, whole game** — the processor time of `--scene Boot --autoplay 1` (level 1 rubbed
  out by the automatic player) less that of the start-up (`--frames 24`), per frame played.

### Rubbing against a naive eraser

`bench/bench_frame` builds the erasing gameplay as the game scene has it (the erasing rig: both
cameras, the brush emitter, the pointer, `ErasingLogic`) with one 4 x 4 unit erasable object, and
times, in one program: the idle frame (no finger), the rubbing frame (a finger sweeping the
object a tenth of a unit a frame) and the yardstick — the idle frame plus what a naive eraser
adds to it: a full-resolution RGBA mask on the processor, the brush (1.2 units across) stamped into
it, the whole mask uploaded with `glTexSubImage2D` and drawn over the back buffer. Each frame ends
with `glFinish`, so the rasteriser's work is in its real time. Null and offscreen device, 540x960
and 1080x1920. The goal is a rubbing frame of at most a third of the naive one.

### Memory

- **Peak** — ru_maxrss of `--scene Boot --frames 24` (level 1 on screen).
- **After level N** — `/proc/PID/smaps` read as `--autoplay` reports level N won, while the game
  plays on (level 1 on a GPU: the run of the median total of three); 300 levels on the GPU device take most of an hour on llvmpipe
  ({soak_note}). One level's figure swings by several MB with its stage's art and with how far
  the next stage's decoding has got when it is read (levels 50 and 300 are different stages), so
  growth is judged on the **medians** over levels 61–120 and 241–300: the game has 60 levels a lap
  and plays the same sequence in every lap after the first. `bench/bench_soak` is the same soak as
  a standalone program (exit status 1 when those medians grow more than 5 %).
- **GPU memory** — `bench_frame`'s `BM_GpuMemoryInfo` asks the driver through
  GL_NVX_gpu_memory_info or GL_ATI_meminfo. Here: "{gpu_memory_note or '–'}". On llvmpipe the
  textures' driver copies live in the process's own anonymous memory, so they are in the resident
  figures below.

Where the resident memory goes after level 1 (the game's share is what a phone would count; the
driver's code is Mesa's llvmpipe and LLVM, which a phone's GPU driver does not put in the game):

| device | all | driver code (llvmpipe, LLVM) | anonymous (textures: ours and the driver's copies, render targets, big buffers) | main heap | other (our code, libraries, fonts) |
|---|---|---|---|---|---|
""" + "\n".join(mem_lines) + f"""

What the anonymous memory holds: on the GPU each texture lives once in the driver (llvmpipe keeps
it in the process's memory, as a phone's shared-memory GPU does in the system's), and its decoded
processor copy is dropped after the upload (`Texture::Upload`) unless it is readable or made at run
time; the null device keeps every texture's pixels (it has nowhere else to keep them). Art off
screen gives its copies up on a GPU (`TextureCache::EndFrame`, once a frame): a texture not drawn
since it was loaded (a panel not opened yet) its decoded pixels after 120 frames, one drawn before
(a screen left) its GPU copy after 1,800; either is read again from its file when drawn. The boot
and start screens let theirs go as they close, the stage's art stays while it plays (the win
reveals some of it at once), and the result panel's decodes on a worker while the win plays. The
next stage's art decoded while the win plays waits in the cache's workers' results (a 96 MB
budget) until its load claims it. The back buffer is full-screen RGBA (8.3 MB at 1080x1920),
the erasing marks one full-screen R8 target (2.1 MB). The glyph atlas pages are one byte a
texel (a 2048 x 2048 page is 4.2 MB on each side). The erasing progress grids sample each erasable
sprite once per stage from the pixels its texture was decoded to (`Tools::DuplicateTexture`; read
back from the GPU, through a target of its own that goes with the copy, only for half-resolution
art or art already uploaded) and keep only the 256 cells they sample. The sounds are kept as
16-bit samples, one channel for a mono clip; the two long clips (the music, the loading tune)
keep only their file's bytes and are decoded a little ahead of where they play, and with no audio
device (headless) no clip is decoded at all. llvmpipe also holds the draws it has binned until they
are rasterised: the scene renderer flushes them at the end of every frame, as a window's swap
would (without it they piled up to some 150 MB more at 1080x1920 within a few levels).

### Start-up

`RUBOUT_PROFILE_STARTUP=1 rubout --headless --scene Boot --frames 24` (level 1 starts in frame
23), medians of {max(5, a.repeats)} runs: launch to first frame drawn is the steady clock the
game prints with its first-frame report less the one read just before the process was made (so
the loading of the libraries counts, the shutdown after the last frame does not); level 1
playable adds the profile's phases after the first frame up to the end of frame 23 (the phases
listed under the first-frame report are the launch's own, already in its figure); a frame's time
is the profile's phases since the previous frame's end. Headless frames are not paced: they
follow each other as fast as they run, so work a worker started in frame 1 has only a few
milliseconds of wall time before frame 19 wants it, where a phone's 60 Hz frames would give it
300 ms; the frames over 33 ms here are the pessimistic figure. The paced rows run the same start
with `--pace` (a frame starts no sooner than a 60 Hz display would show it; the game's clock
stays virtual): a frame slow there is slow on its own work, not for want of the workers' time.
(Before, the report took the wall time of whole runs of k frames, shutdown included, and frame k
as run k less run k − 1, which a busy machine could make negative.)

### A preference write

`bench/bench_preferences`: `BM_SetInt` (a set, kept in memory) and `BM_FrameWithOneSet` (one set
and the frame's commit: one flush to an SQLite file under /tmp, durable against power loss).

{package_section}### Art sets

The build rasterises each SVG twice (CMakeLists.txt, `ART_SOURCES`, with rsvg-convert): the 2x
set at 200 pixels per world unit (`assets/art/...png` in the asset root) and the 1x set at 100
(`assets/1x/art/...png`), one texel to a pixel of a 540x960 back buffer. The loader
(`engine::ArtFileOf`) gives a GPU device whose back buffer is under 1080 wide the 1x file, and
falls back to the 2x file when there is no 1x one; 1080 wide and more, and the null device (whose
progress grids sample the art and whose trace is the reference), get the 2x set. A 1x texture
has an art scale of 0.5, so its sprites keep the 2x set's rectangle and world size: the game
looks the same, only blurrier or sharper. {art_sets}
A phone package carries one of the two sets (by its screen; see [package](#package-size)); where
it carries only the 1x set, the loader takes the 1x file on any device.
"""
    # Figures the helpers measured by hand stay below the marker, as they were.
    marker = "<!-- Written by hand below this line: bench/performance_report.py keeps it as it is. -->"
    kept = ""
    if os.path.exists(a.out):
        with open(a.out) as f:
            old = f.read()
        if marker in old:
            kept = old[old.index(marker) + len(marker):]
    doc += "\n" + marker + kept
    with open(a.out, "w") as f:
        f.write(doc)
    print(doc)


if __name__ == "__main__":
    main()
