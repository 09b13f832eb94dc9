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
hard-linked from the asset root when the file system allows, else copied. The Android project
(android/app/build.gradle) takes one folder a product flavour. bench/performance_report.py uses
`package_files` and `apk_bytes` to report what a package of each set weighs.
"""
import argparse
import io
import json
import os
import shutil
import sys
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


def write_package(root, out, art_set):
    files = package_files(asset_files(root), art_set)
    if os.path.exists(out):
        shutil.rmtree(out)
    for name, source in files.items():
        target = os.path.join(out, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            os.link(os.path.join(root, source), target)
        except OSError:
            shutil.copy2(os.path.join(root, source), target)
    with open(os.path.join(out, "manifest.json"), "w") as f:
        f.write(manifest_text(files))
    return len(files)


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("root", help="a build's asset root (build/<preset>/assets)")
    p.add_argument("out", help="the folder to write <set>/ into")
    p.add_argument("--set", choices=SETS, help="only this art set (default: both)")
    a = p.parse_args()
    if not os.path.isfile(os.path.join(a.root, "manifest.json")):
        sys.exit(f"phone_assets: {a.root} is not a built asset root (it has no manifest.json)")
    for art_set in [a.set] if a.set else SETS:
        count = write_package(a.root, os.path.join(a.out, art_set), art_set)
        print(f"phone_assets: {os.path.join(a.out, art_set)}: {count} files")


if __name__ == "__main__":
    main()
