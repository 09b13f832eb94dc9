#!/usr/bin/env python3
"""Builds the contact sheet of the level sequence: every entry's picture before and after its win.

Reads assets/data/LevelSequence.json, composes each entry's stage with tools/preview_stage.py
(as it stands and --solved), shrinks both to thumbnails and lays them out in a grid, then writes
docs/levels/contact_sheet.png and docs/levels.md (the sheet and a table of every position: its
stage, instruction and win line in English). Standard library and rsvg-convert only.

    tools/contact_sheet.py            # from the repository root; rewrites both files
"""

import argparse
import base64
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PREVIEW = os.path.join(HERE, "preview_stage.py")

THUMB_W, THUMB_H = 72, 128   # one picture, an eighth of the phone's 540 x 960 in each direction
GAP, LABEL_H, PAIRS_PER_ROW = 6, 18, 7


def thumbnail(stage_file, assets, solved):
    """The stage composed by the preview tool, as a small PNG (bytes)."""
    cmd = [sys.executable, PREVIEW, stage_file, "--assets", assets]
    if solved:
        cmd.append("--solved")
    svg = subprocess.run(cmd, check=True, capture_output=True).stdout
    return subprocess.run(["rsvg-convert", "--format", "png", "--width", str(THUMB_W),
                           "--height", str(THUMB_H)], input=svg, check=True,
                          capture_output=True).stdout


def load_json(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def entries(assets):
    """(position from 1, stage key, stage file) for each entry of the sequence."""
    sequence = load_json(os.path.join(assets, "data", "LevelSequence.json"))
    out = []
    for i, ref in enumerate(sequence["levels"]):
        name = ref.split(":", 1)[1] if ref.startswith("asset:") else ref
        level = load_json(os.path.join(assets, "data", name + ".json"))
        key = level["level"]
        out.append((i + 1, key, os.path.join(assets, key + ".json")))
    return out


def sheet_svg(cells):
    """cells: (label, before PNG, after PNG); one SVG with every pair in a grid."""
    pair_w = 2 * THUMB_W + GAP
    cell_w, cell_h = pair_w + 2 * GAP, LABEL_H + THUMB_H + GAP
    rows = (len(cells) + PAIRS_PER_ROW - 1) // PAIRS_PER_ROW
    width, height = PAIRS_PER_ROW * cell_w + GAP, rows * cell_h + GAP
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
           f'width="{width}" height="{height}">', f'<rect width="{width}" height="{height}" fill="#f4efe6"/>']
    for n, (label, before, after) in enumerate(cells):
        x = GAP + (n % PAIRS_PER_ROW) * cell_w
        y = GAP + (n // PAIRS_PER_ROW) * cell_h
        out.append(f'<text x="{x + pair_w / 2}" y="{y + LABEL_H - 5}" text-anchor="middle" '
                   f'font-family="DejaVu Sans" font-size="11" fill="#3b2f3f">{label}</text>')
        for k, png in enumerate((before, after)):
            data = base64.b64encode(png).decode()
            out.append(f'<image x="{x + k * (THUMB_W + GAP)}" y="{y + LABEL_H}" width="{THUMB_W}" '
                       f'height="{THUMB_H}" xlink:href="data:image/png;base64,{data}"/>')
    out.append("</svg>")
    return "\n".join(out)


def markdown(rows, texts):
    titles, lines = texts["texts"], texts["level_descriptions"]
    md = ["# The levels", "",
          "Every position of the level sequence, before and after its win (left and right of each",
          "pair), composed from the stage files by `tools/preview_stage.py`. Regenerate the sheet and",
          "this page from the repository root with:", "", "```sh", "python3 tools/contact_sheet.py",
          "```", "", "![contact sheet](levels/contact_sheet.png)", "",
          "| position | stage | instruction | win line |", "|---|---|---|---|"]
    for pos, key, title_key in rows:
        title = titles.get(title_key, title_key) if title_key else ""
        line = lines[pos - 1] if pos - 1 < len(lines) else ""
        md.append(f"| {pos} | `{key}` | {title} | {line} |")
    return "\n".join(md) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--assets", default=os.path.join(ROOT, "assets"))
    ap.add_argument("--png", default=os.path.join(ROOT, "docs", "levels", "contact_sheet.png"))
    ap.add_argument("--md", default=os.path.join(ROOT, "docs", "levels.md"))
    args = ap.parse_args()

    texts = load_json(os.path.join(args.assets, "texts", "en.json"))
    made = {}  # stage file -> (before, after): repeated entries share their pictures
    cells, rows = [], []
    for pos, key, stage_file in entries(args.assets):
        if stage_file not in made:
            made[stage_file] = (thumbnail(stage_file, args.assets, False),
                                thumbnail(stage_file, args.assets, True))
        before, after = made[stage_file]
        stage = load_json(stage_file)
        sc = next((c for c in stage.get("components", []) if c.get("type") == "StageComponent"), {})
        cells.append((f"{pos} · {os.path.basename(key)}", before, after))
        rows.append((pos, key, sc.get("localizeID")))

    os.makedirs(os.path.dirname(args.png), exist_ok=True)
    subprocess.run(["rsvg-convert", "--format", "png", "--output", args.png],
                   input=sheet_svg(cells).encode(), check=True)
    with open(args.md, "w", encoding="utf-8") as f:
        f.write(markdown(rows, texts))
    print(f"wrote {args.png} and {args.md} ({len(cells)} positions, {len(made)} stages)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
