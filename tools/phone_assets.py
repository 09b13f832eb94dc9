#!/usr/bin/env python3
"""The asset root of a phone package: one art set, chosen by the screen, with its own manifest.

    python3 tools/phone_assets.py ASSET_ROOT OUT_FOLDER          # writes OUT_FOLDER/1x and /2x
    python3 tools/phone_assets.py ASSET_ROOT OUT_FOLDER --set 2x # one of them

A build's asset root (build/<preset>/assets) holds the art twice: the full set (art/...png, 200
px per world unit) and the half-resolution set (1x/art/...png, 100 px) that a back buffer under
1080 wide draws with. A phone package needs only the set of its screen:

- 2x, for screens 1080 pixels wide or more: everything but the 1x/ folder;
- 1x, for smaller screens: the 1x/ folder in place of every full-set file it has a half-resolution
  copy of (the loader takes the 1x file whenever the full one is not there, on any screen).

Each folder gets a manifest.json listing exactly its files (the game finds its assets through
it, engine/assets/asset_reader.h), so nothing names a file the package does not hold. Files are
hard-linked from the asset root when the file system allows, else copied; a folder replaces the
one before only once it is whole. The Android project
(android/app/build.gradle) takes one folder a product flavour. bench/performance_report.py uses
`package_files` and `apk_bytes` to report what a package of each set weighs.

With --pngquant and --compare (the rubout_phone_assets target passes both) the 2x package's PNGs
are quantised to a palette of at most 256 colours with alpha (pngquant, at least QUALITY_FLOOR of
its quality scale), recompressed as the package build does (optipng, when given) and compared
with the original by rubout-png-compare (tools/art/png_compare.h). A file stays as it was when
pngquant cannot reach the floor, when the result is no smaller, or when it fails `acceptable`:
it must decode to the original's size, leave every cell of the erasing's progress grids as it
was, and differ by at most MAX_ERROR per channel (premultiplied colour and alpha, in 255ths). The
flat-coloured art quantises to half its size; the 1x package (already under the size goal)
keeps its art lossless.
"""
import argparse
import concurrent.futures
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

SETS = ("1x", "2x")
HALF = "1x/"
# Extensions an APK stores as they are (the Android asset packager's list of formats that are
# compressed already); every other file is deflated.
APK_STORED = (".jpg", ".jpeg", ".png", ".gif", ".wav", ".mp2", ".mp3", ".ogg", ".aac", ".mpg",
              ".mpeg", ".mid", ".midi", ".smf", ".jet", ".rtttl", ".imy", ".xmf", ".mp4", ".m4a",
              ".m4v", ".3gp", ".3gpp", ".3g2", ".3gpp2", ".amr", ".awb", ".wma", ".wmv", ".webm",
              ".mkv")


def asset_files(root):
    """Every file of the asset root but its manifest, '/'-separated and relative to it, sorted."""
    files = []
    for folder, _, names in os.walk(root):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")
            if rel != "manifest.json":
                files.append(rel)
    return sorted(files)


def package_files(files, art_set):
    """{name in the package: name in the asset root} for a package of one art set."""
    if art_set not in SETS:
        raise ValueError(f"unknown art set '{art_set}' (expected one of {', '.join(SETS)})")
    half = {f[len(HALF):]: f for f in files if f.startswith(HALF)}
    out = {}
    for f in files:
        if f.startswith(HALF):
            if art_set == "1x":
                out[f] = f
        elif not (art_set == "1x" and f in half):
            out[f] = f
    return out


def manifest_text(names):
    """The manifest.json the build writes (tools/write_asset_manifest.cmake), for these names."""
    return "{\"files\": [" + ",".join("\n  " + json.dumps(n) for n in sorted(names)) + "\n]}\n"


def apk_bytes(files, root, extra=()):
    """The bytes these files take in an APK (a zip, deflated at the highest level except the
    formats it stores as they are); `extra` is (name, bytes) pairs such as the manifest."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name in files:
            stored = name.lower().endswith(APK_STORED)
            z.write(os.path.join(root, files[name]), "assets/" + name,
                    compress_type=zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED,
                    compresslevel=None if stored else 9)
        for name, data in extra:
            z.writestr("assets/" + name, data, compress_type=zipfile.ZIP_DEFLATED, compresslevel=9)
    return buffer.tell()


# pngquant's quality scale (0-100, its estimate of how close the palette image is): a file that
# cannot reach the floor stays lossless. Every file of today's art reaches 95.
QUALITY_FLOOR = 90
# The largest difference a quantised file may have in any channel, premultiplied colour or alpha
# (in 255ths; rubout-png-compare's "max"). Today's art stays within 34 (a soft edge's alpha).
MAX_ERROR = 48
QUANTISED_SETS = ("2x",)
PNGQUANT_TOO_POOR = 99  # pngquant's exit status when the floor is not reached


def acceptable(comparison):
    """Whether a quantised file may ship, from rubout-png-compare's line for it: (yes, why not)."""
    if "error" in comparison:
        return False, comparison["error"]
    if comparison["grid_cells"]:
        return False, f"{comparison['grid_cells']} progress grid cells would change"
    worst = max(comparison["max"])
    if worst > MAX_ERROR:
        return False, f"a channel differs by {worst}/255 (at most {MAX_ERROR})"
    return True, ""


class Packer:
    """Quantises PNGs with pngquant and keeps each result only when `acceptable` says so."""

    def __init__(self, pngquant, compare, optipng=None, jobs=None):
        for tool, name in ((pngquant, "pngquant"), (compare, "rubout-png-compare"), (optipng, "optipng")):
            if tool is not None and not (os.path.isfile(tool) and os.access(tool, os.X_OK)):
                raise FileNotFoundError(f"phone_assets: {name} not found at '{tool}'")
        self.pngquant, self.compare, self.optipng = pngquant, compare, optipng
        self.jobs = jobs or len(os.sched_getaffinity(0)) or 1

    def _quantise(self, source, target):
        """Writes the palette file to `target`; False when pngquant cannot reach the floor."""
        run = subprocess.run([self.pngquant, f"--quality={QUALITY_FLOOR}-100", "--strip", "--force",
                              "--output", target, "--", source], capture_output=True, text=True)
        if run.returncode == PNGQUANT_TOO_POOR:
            return False
        if run.returncode != 0:
            raise RuntimeError(f"phone_assets: pngquant failed on {source}: {run.stderr.strip()}")
        if self.optipng:
            run = subprocess.run([self.optipng, "-quiet", "-zc9", "-zm8", "-zs0", "-f0", target],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                raise RuntimeError(f"phone_assets: optipng failed on {target}: {run.stderr.strip()}")
        return True

    def pack(self, sources, scratch):
        """{source: (quantised file or None, why it was not taken)} for PNG files `sources`; the
        quantised files are written under `scratch`."""
        targets = {src: os.path.join(scratch, f"{i}.png") for i, src in enumerate(sources)}
        with concurrent.futures.ThreadPoolExecutor(self.jobs) as pool:
            reached = dict(zip(sources, pool.map(lambda s: self._quantise(s, targets[s]), sources)))
        result = {s: (None, f"pngquant cannot reach quality {QUALITY_FLOOR}") for s in sources if not reached[s]}
        pairs = [s for s in sources if reached[s]]
        if pairs:
            listing = os.path.join(scratch, "pairs.txt")
            with open(listing, "w") as f:
                f.writelines(f"{s}\t{targets[s]}\n" for s in pairs)
            run = subprocess.run([self.compare, "--list", listing], capture_output=True, text=True)
            if run.returncode not in (0, 1):
                raise RuntimeError(f"phone_assets: rubout-png-compare failed: {run.stderr.strip()}")
            lines = [json.loads(line) for line in run.stdout.splitlines()][:-1]  # the last: totals
            if len(lines) != len(pairs):
                raise RuntimeError(f"phone_assets: rubout-png-compare answered {len(lines)} of {len(pairs)} files")
            for s, line in zip(pairs, lines):
                ok, why = acceptable(line)
                if ok and os.path.getsize(targets[s]) >= os.path.getsize(s):
                    ok, why = False, "no smaller than the original"
                result[s] = (targets[s], "") if ok else (None, why)
        return result


def place(source, target):
    os.makedirs(os.path.dirname(target), exist_ok=True)
    try:
        os.link(source, target)
    except OSError:
        shutil.copy2(source, target)


def write_package(root, out, art_set, packer=None):
    """Writes the package folder; (file count, {name: why it stayed lossless}) with a packer. The
    folder is made beside `out` and put in its place only when whole: a step that fails leaves
    the last package as it was."""
    files = package_files(asset_files(root), art_set)
    kept = {}
    parent = os.path.dirname(os.path.abspath(out))
    os.makedirs(parent, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix=".phone-assets-", dir=parent) as scratch:
        packed = {}
        if packer and art_set in QUANTISED_SETS:
            pngs = [os.path.join(root, s) for s in files.values() if s.lower().endswith(".png")]
            packed = packer.pack(pngs, scratch)
        staging = os.path.join(scratch, "package")
        for name, source in files.items():
            path = os.path.join(root, source)
            quantised, why = packed.get(path, (None, ""))
            if quantised:
                os.makedirs(os.path.dirname(os.path.join(staging, name)), exist_ok=True)
                os.replace(quantised, os.path.join(staging, name))
            else:
                if why:
                    kept[name] = why
                place(path, os.path.join(staging, name))
        with open(os.path.join(staging, "manifest.json"), "w") as f:
            f.write(manifest_text(files))
        if os.path.exists(out):
            shutil.rmtree(out)
        os.replace(staging, out)
    return len(files), kept


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("root", help="a build's asset root (build/<preset>/assets)")
    p.add_argument("out", help="the folder to write <set>/ into")
    p.add_argument("--set", choices=SETS, help="only this art set (default: both)")
    p.add_argument("--pngquant", help="quantise the 2x package's PNGs with this pngquant")
    p.add_argument("--compare", help="rubout-png-compare, which judges each quantised file")
    p.add_argument("--optipng", help="recompress each quantised file with this optipng")
    p.add_argument("--jobs", type=int, help="files quantised at a time (default: every core)")
    a = p.parse_args()
    if not os.path.isfile(os.path.join(a.root, "manifest.json")):
        sys.exit(f"phone_assets: {a.root} is not a built asset root (it has no manifest.json)")
    if bool(a.pngquant) != bool(a.compare):
        sys.exit("phone_assets: --pngquant and --compare go together (each quantised file is judged)")
    try:
        packer = Packer(a.pngquant, a.compare, a.optipng, a.jobs) if a.pngquant else None
        for art_set in [a.set] if a.set else SETS:
            count, kept = write_package(a.root, os.path.join(a.out, art_set), art_set, packer)
            note = ""
            if packer and art_set in QUANTISED_SETS:
                note = f", the PNGs quantised but {len(kept)} kept lossless"
            print(f"phone_assets: {os.path.join(a.out, art_set)}: {count} files{note}")
            for name, why in sorted(kept.items()):
                print(f"  kept lossless: {name}: {why}")
    except (FileNotFoundError, RuntimeError) as e:
        sys.exit(str(e))


if __name__ == "__main__":
    main()
