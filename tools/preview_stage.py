#!/usr/bin/env python3
"""Composes a stage template's sprites into one picture, to look at a level without the game.

Reads assets/stages/levelNN.json, places every visible SpriteRenderer's SVG art at its object's
world transform (100 px per world unit, screen 540 x 960, stage root at the centre, y up), in
sorting order, and writes an SVG (and a PNG through rsvg-convert). --solved shows the picture as
the game leaves it after the win; --zones draws touch zones, decoys, forbidden areas and the
title and button bars. Standard library only; this is a look-at tool, not the level checker.

    tools/preview_stage.py assets/stages/level01.json --png /tmp/l01.png [--solved] [--lang 8]
"""

import argparse
import base64
import json
import math
import os
import re
import subprocess
import sys

SCREEN_W, SCREEN_H, PPU = 540, 960, 100


class Node:
    def __init__(self, data, parent):
        self.data = data
        self.parent = parent
        self.name = data.get("name", "")
        self.active = data.get("active", True)
        self.children = [Node(c, self) for c in data.get("children", [])]
        self.components = data.get("components", [])
        self.renderer_enabled = True
        r = self.component("SpriteRenderer")
        if r is not None:
            self.renderer_enabled = r.get("enabled", True)

    def component(self, type_name):
        for c in self.components:
            if c.get("type") == type_name:
                return c
        return None

    def path(self):
        if self.parent is None:
            return "/"
        parent = self.parent.path()
        return (parent if parent != "/" else "") + "/" + self.name

    def active_in_hierarchy(self):
        n = self
        while n is not None:
            if not n.active:
                return False
            n = n.parent
        return True

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()

    def matrix(self):
        """World matrix (a, b, c, d, e, f) in world units, y up."""
        px, py = (self.data.get("position", [0, 0, 0]) + [0, 0])[:2]
        rz = (self.data.get("rotation", [0, 0, 0]) + [0, 0, 0])[2]
        sx, sy = (self.data.get("scale", [1, 1, 1]) + [1, 1])[:2]
        cs, sn = math.cos(math.radians(rz)), math.sin(math.radians(rz))
        local = (cs * sx, sn * sx, -sn * sy, cs * sy, px, py)
        if self.parent is None:
            return local
        return multiply(self.parent.matrix(), local)


def multiply(m, n):
    a, b, c, d, e, f = m
    a2, b2, c2, d2, e2, f2 = n
    return (a * a2 + c * b2, b * a2 + d * b2, a * c2 + c * d2, b * c2 + d * d2,
            a * e2 + c * f2 + e, b * e2 + d * f2 + f)


def resolve(root, ref):
    """'/A/B#Type' or '/A/B' -> Node, or None for null."""
    if ref is None:
        return None
    path = ref.split("#")[0]
    node = root
    for part in [p for p in path.split("/") if p]:
        found = [c for c in node.children if c.name == part]
        if not found:
            raise SystemExit(f"reference {ref!r}: no object {part!r} under {node.path()}")
        node = found[0]
    return node


def svg_size(path):
    with open(path, encoding="utf-8") as f:
        head = f.read(2000)
    m = re.search(r'<svg[^>]*?\swidth="([\d.]+)(?:px)?"[^>]*?\sheight="([\d.]+)(?:px)?"', head, re.S)
    if not m:
        raise SystemExit(f"{path}: the svg element needs explicit width and height")
    return float(m.group(1)), float(m.group(2))


def sprite_file(assets, sprite):
    if not sprite or not sprite.startswith("sprite:"):
        return None
    return os.path.join(assets, sprite[len("sprite:"):] + ".svg")


def world_box(node, assets):
    """Axis-aligned world box (x0, y0, x1, y1) of a node's sprite."""
    r = node.component("SpriteRenderer")
    f = sprite_file(assets, r.get("sprite"))
    w, h = svg_size(f)
    hw, hh = w * 2 / PPU / 2, h * 2 / PPU / 2  # the PNG is twice the SVG size, 100 px per unit
    m = node.matrix()
    pts = [(m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])
           for x, y in ((-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh))]
    xs, ys = [p[0] for p in pts], [p[1] for p in pts]
    return min(xs), min(ys), max(xs), max(ys)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("stage")
    ap.add_argument("--assets", default=None, help="assets folder (default: beside stages/)")
    ap.add_argument("--solved", action="store_true", help="the picture after the win")
    ap.add_argument("--lang", type=int, default=0, help="language slot for per-language stages")
    ap.add_argument("--zones", action="store_true", help="draw zones and the reserved bars")
    ap.add_argument("--out", default=None, help="SVG output (default: beside the PNG)")
    ap.add_argument("--png", default=None, help="PNG output (rasterised with rsvg-convert)")
    args = ap.parse_args()

    assets = args.assets or os.path.dirname(os.path.dirname(os.path.abspath(args.stage)))
    with open(args.stage, encoding="utf-8") as f:
        root = Node(json.load(f), None)
    stage = root.component("StageComponent")
    if stage is None:
        raise SystemExit("the root object has no StageComponent")
    problems = []

    erasables = [resolve(root, r) for r in stage.get("arrayOfErasingObjects", [])]
    decoy_root = resolve(root, stage.get("nonPlayableErasingObjects"))
    per_lang = root.component("LevelWithLocalizeText")
    if per_lang is not None and stage.get("hasAdditionalOptions"):
        chosen = resolve(root, per_lang["erasingObjPerLanguage"][args.lang])
        chosen.renderer_enabled = True
        erasables[0] = chosen
        decoy_root = resolve(root, per_lang["nonPlayObjPerLanguage"][args.lang])
        decoy_root.active = True
    block_root = resolve(root, stage.get("blockBounds"))
    decoys = [n for n in decoy_root.walk() if n.component("SpriteRenderer") and
              n.active_in_hierarchy()] if decoy_root else []
    blocks = [n for n in block_root.walk() if n.component("SpriteRenderer") and
              n.active_in_hierarchy()] if block_root else []

    for e in erasables:
        if len(e.children) in (0, 3):
            problems.append(f"{e.path()}: an erasable needs 1, 2 or at least 4 children")
        if any(abs(v) > 1e-6 for v in e.data.get("rotation", [0, 0, 0])):
            problems.append(f"{e.path()}: erasable objects must not be rotated")

    if args.solved:
        resolve(root, stage["disableWhenErased"]).active = False
        for e in erasables:
            e.renderer_enabled = False
            e.children[0].active = True
            if len(e.children) > 2:
                e.children[2].active = False
                e.children[3].active = False
        for d in decoys:
            d.renderer_enabled = False
        finish = resolve(root, stage.get("enableOnFinish"))
        if finish is not None:
            finish.active = True

    items = []
    for order, n in enumerate(root.walk()):
        r = n.component("SpriteRenderer")
        if r is None or not n.renderer_enabled or not n.active_in_hierarchy():
            continue
        f = sprite_file(assets, r.get("sprite"))
        if f is None:
            continue
        if not os.path.exists(f):
            problems.append(f"{n.path()}: no art {f}")
            continue
        m = n.matrix()
        sx, sy = math.hypot(m[0], m[1]), math.hypot(m[2], m[3])
        if abs(sx - 0.5) > 1e-6 or abs(sy - 0.5) > 1e-6:
            problems.append(f"{n.path()}: art shows at world scale 0.5, this one at {sx:g}, {sy:g}")
        items.append((r.get("sortingOrder", 0), order, n, f, r))
    items.sort(key=lambda t: (t[0], t[1]))

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           f'width="{SCREEN_W}" height="{SCREEN_H}" viewBox="0 0 {SCREEN_W} {SCREEN_H}">',
           f'<rect width="{SCREEN_W}" height="{SCREEN_H}" fill="#202020"/>']
    for _, _, n, f, r in items:
        w, h = svg_size(f)
        with open(f, "rb") as fh:
            data = base64.b64encode(fh.read()).decode()
        a, b, c, d, e, g = n.matrix()
        # world (y up, origin at the centre) -> screen pixels (y down, origin at the top left)
        A, B, C, D = a * PPU, -b * PPU, -c * PPU, d * PPU
        E, F = SCREEN_W / 2 + e * PPU, SCREEN_H / 2 - g * PPU
        iw, ih = w * 2 / PPU, h * 2 / PPU  # sprite size in world units at scale 1
        color = r.get("color", [1, 1, 1, 1])
        alpha = color[3] if isinstance(color, list) and len(color) > 3 else 1
        out.append(f'<image transform="matrix({A:.4f} {B:.4f} {C:.4f} {D:.4f} {E:.3f} {F:.3f})" '
                   f'x="{-iw / 2:.4f}" y="{-ih / 2:.4f}" width="{iw:.4f}" height="{ih:.4f}" '
                   f'opacity="{alpha}" preserveAspectRatio="none" '
                   f'xlink:href="data:image/svg+xml;base64,{data}"/>')

    if args.zones:
        out.append(f'<rect width="{SCREEN_W}" height="{SCREEN_H * 0.15}" fill="#000" opacity="0.3"/>')
        out.append(f'<rect y="{SCREEN_H * 0.85}" width="{SCREEN_W}" height="{SCREEN_H * 0.15}" '
                   f'fill="#000" opacity="0.3"/>')

        def rect(box, colour, dash=""):
            x0, y0, x1, y1 = box
            out.append(f'<rect x="{SCREEN_W / 2 + x0 * PPU:.1f}" y="{SCREEN_H / 2 - y1 * PPU:.1f}" '
                       f'width="{(x1 - x0) * PPU:.1f}" height="{(y1 - y0) * PPU:.1f}" fill="none" '
                       f'stroke="{colour}" stroke-width="2" stroke-dasharray="{dash}"/>')

        def zone(n):
            x0, y0, x1, y1 = world_box(n, assets)
            s = n.component("CustomLevelSettings") or {}
            gw, gh = s.get("extendedSize", [0, 0])
            ox, oy = s.get("offsetPos", [0, 0])
            return x0 + ox - gw / 2, y0 + oy - gh / 2, x1 + ox + gw / 2, y1 + oy + gh / 2

        for n in erasables:
            rect(zone(n), "#ff2020")
        for n in decoys:
            rect(zone(n), "#ff9900", "6 4")
        for n in blocks:
            rect(world_box(n, assets), "#b000ff")
    out.append("</svg>")

    svg_out = args.out or (os.path.splitext(args.png)[0] + ".svg" if args.png else None)
    if svg_out is None:
        sys.stdout.write("\n".join(out) + "\n")
    else:
        with open(svg_out, "w", encoding="utf-8") as f:
            f.write("\n".join(out) + "\n")
        if args.png:
            subprocess.run(["rsvg-convert", "--format", "png", "--output", args.png, svg_out],
                           check=True)
    for p in problems:
        print(f"{args.stage}: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
