#!/usr/bin/env python3
"""The phone packages' art step on a small made-up asset root: flat art is quantised and still
decodes to the original's size, art pngquant cannot hold stays byte for byte, the 1x package
stays lossless, and a file the tools fail on stops the step before anything is replaced.

    phone_assets_test.py PNGQUANT OPTIPNG RUBOUT_PNG_COMPARE
"""

import json
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.dont_write_bytecode = True  # keep the source tree clean of __pycache__
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import phone_assets  # noqa: E402

PNGQUANT = OPTIPNG = COMPARE = None


def png_bytes(width, height, pixel):
    """An 8-bit RGBA PNG whose pixel (x, y) is pixel(x, y), rows unfiltered."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                struct.pack(">I", zlib.crc32(kind + data)))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def header(path):
    """(width, height, colour type) from a PNG's IHDR."""
    with open(path, "rb") as f:
        data = f.read(26)
    width, height, _, colour = struct.unpack(">IIBB", data[16:26])
    return width, height, colour


def disc(x, y):
    """Flat-coloured art: two colours, a disc with a soft edge on a transparent ground."""
    d = ((x - 40) ** 2 + (y - 30) ** 2) ** 0.5
    alpha = max(0, min(255, int((28 - d) * 128)))
    return (230, 80, 40, alpha) if y < 30 else (40, 90, 200, alpha)


NOISE = random.Random(7)
NOISE_PIXELS = [tuple(NOISE.randrange(256) for _ in range(4)) for _ in range(48 * 48)]


class PhoneArtTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="phone-assets-test-")
        self.root = os.path.join(self.tmp.name, "assets")
        self.out = os.path.join(self.tmp.name, "phone")
        self.files = {"art/disc.png": png_bytes(80, 60, disc),
                      "art/noise.png": png_bytes(48, 48, lambda x, y: NOISE_PIXELS[y * 48 + x]),
                      "1x/art/disc.png": png_bytes(40, 30, lambda x, y: disc(2 * x, 2 * y)),
                      "data/levels.json": b"{}"}
        for name, data in self.files.items():
            os.makedirs(os.path.dirname(os.path.join(self.root, name)), exist_ok=True)
            with open(os.path.join(self.root, name), "wb") as f:
                f.write(data)
        with open(os.path.join(self.root, "manifest.json"), "w") as f:
            f.write(phone_assets.manifest_text(self.files))
        self.packer = phone_assets.Packer(PNGQUANT, COMPARE, OPTIPNG, jobs=2)

    def tearDown(self):
        self.tmp.cleanup()

    def read(self, *path):
        with open(os.path.join(*path), "rb") as f:
            return f.read()

    def test_flat_art_is_quantised_and_the_rest_kept(self):
        os.makedirs(os.path.join(self.out, "2x"))
        with open(os.path.join(self.out, "2x", "stale.png"), "w") as f:
            f.write("a file of the package before")
        count, kept = phone_assets.write_package(self.root, os.path.join(self.out, "2x"), "2x", self.packer)
        self.assertEqual(sorted(os.listdir(os.path.join(self.out, "2x"))), ["art", "data", "manifest.json"])
        self.assertEqual(os.listdir(self.out), ["2x"])  # nothing of the step's own left beside it
        self.assertEqual(count, len(self.files) - 1)  # all but the 1x folder
        packed = os.path.join(self.out, "2x", "art/disc.png")
        self.assertEqual(header(packed), (80, 60, 3))  # a palette image of the original's size
        self.assertLess(os.path.getsize(packed), len(self.files["art/disc.png"]))
        # It decodes as the game decodes it, within the step's limits and with the grid unchanged.
        run = subprocess.run([COMPARE, os.path.join(self.root, "art/disc.png"), packed],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(phone_assets.acceptable(json.loads(run.stdout.splitlines()[0])), (True, ""))
        # Noise is beyond any palette: it ships as it was, and the step says why.
        self.assertEqual(self.read(self.out, "2x", "art/noise.png"), self.files["art/noise.png"])
        self.assertIn("cannot reach quality", kept["art/noise.png"])
        self.assertEqual(list(kept), ["art/noise.png"])
        self.assertEqual(self.read(self.out, "2x", "data/levels.json"), b"{}")

    def test_the_1x_package_stays_lossless(self):
        _, kept = phone_assets.write_package(self.root, os.path.join(self.out, "1x"), "1x", self.packer)
        self.assertEqual(kept, {})
        self.assertEqual(self.read(self.out, "1x", "1x/art/disc.png"), self.files["1x/art/disc.png"])
        self.assertEqual(self.read(self.out, "1x", "art/noise.png"), self.files["art/noise.png"])

    def test_a_file_the_tools_fail_on_stops_the_step_before_anything_is_replaced(self):
        before = os.path.join(self.out, "2x")
        os.makedirs(before)
        with open(os.path.join(before, "manifest.json"), "w") as f:
            f.write("the last good package")
        with open(os.path.join(self.root, "art/noise.png"), "wb") as f:
            f.write(self.files["art/noise.png"][:100])  # cut short
        with self.assertRaisesRegex(RuntimeError, "pngquant failed on .*art/noise.png"):
            phone_assets.write_package(self.root, before, "2x", self.packer)
        self.assertEqual(os.listdir(before), ["manifest.json"])
        self.assertEqual(os.listdir(self.out), ["2x"])
        self.assertEqual(self.read(before, "manifest.json"), b"the last good package")

    def test_a_missing_tool_is_named(self):
        with self.assertRaisesRegex(FileNotFoundError, "pngquant not found at '/nowhere/pngquant'"):
            phone_assets.Packer("/nowhere/pngquant", COMPARE)


class AcceptableTest(unittest.TestCase):
    def test_what_keeps_a_file_lossless(self):
        fine = {"max": [3, 2, 1, phone_assets.MAX_ERROR], "grid_cells": 0}
        cases = [(fine, True, ""),
                 ({"error": "x.png: not a PNG file"}, False, "x.png: not a PNG file"),
                 (dict(fine, grid_cells=1), False, "1 progress grid cells would change"),
                 (dict(fine, max=[phone_assets.MAX_ERROR + 1, 0, 0, 0]), False, "a channel differs by"),
                 (dict(fine, max=[0, 0, 0, phone_assets.MAX_ERROR + 1]), False, "a channel differs by")]
        for line, ok, why in cases:
            with self.subTest(line=line):
                got_ok, got_why = phone_assets.acceptable(line)
                self.assertEqual(got_ok, ok)
                self.assertTrue(got_why.startswith(why), got_why)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    PNGQUANT, OPTIPNG, COMPARE = sys.argv[1:4]
    unittest.main(argv=sys.argv[:1])
