#!/usr/bin/env python3
"""Builds the game's own fonts from Debian's Noto packages.

    font_subset.py OUT_DIR PYFTSUBSET LATIN_FONT CJK_COLLECTION CJK_INDEX JSON...

Every character of every string in the given JSON files (the text tables and the scenes' own
labels), plus printable ASCII, goes into a subset of Noto Sans CJK SC; Noto Sans keeps Latin,
Latin-1, the general punctuation and whatever the texts use. Writes OUT_DIR/fonts.json naming
the files by family. OUT_DIR is a folder of the asset root, so nothing else is left there: the
characters asked for go to pyftsubset in a temporary file.
"""
import json
import os
import subprocess
import sys
import tempfile


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def main(argv):
    out_dir, pyftsubset, latin, cjk, cjk_index, *tables = argv
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for table in tables:
        with open(table, encoding="utf-8") as f:
            try:
                data = json.load(f)
            except json.JSONDecodeError as e:
                sys.exit(f"font_subset: {table}: not JSON: {e}")
        for text in strings(data):
            chars.update(c for c in text if c >= " ")
    os.makedirs(out_dir, exist_ok=True)
    fonts = {
        "Noto Sans": ("NotoSans-Regular.ttf", latin, [], ["--unicodes=U+20-7E,U+A0-24F,U+2000-206F"]),
        "Noto Sans CJK SC": ("NotoSansCJKsc-Regular.otf", cjk, ["--font-number=" + cjk_index], []),
    }
    with tempfile.TemporaryDirectory() as work:
        text_file = os.path.join(work, "characters.txt")
        with open(text_file, "w", encoding="utf-8") as f:
            f.write("".join(sorted(chars)))
        common = ["--layout-features=*", "--notdef-outline", "--text-file=" + text_file]
        for family, (name, source, extra, unicodes) in fonts.items():
            subprocess.run([pyftsubset, source, "--output-file=" + os.path.join(out_dir, name)]
                           + common + extra + unicodes, check=True)
    with open(os.path.join(out_dir, "fonts.json"), "w", encoding="utf-8") as f:
        json.dump({family: entry[0] for family, entry in fonts.items()}, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1:])
