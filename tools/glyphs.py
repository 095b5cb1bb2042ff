#!/usr/bin/env python3
"""Renders text in both fonts as it lands on paper.

Each text line is laid into a cell column of a chart unit, as a box's line
is, and sent as the build's printer stream to kinprint-preview, which draws
it with its default dot model (round dots of the head's size). The picture
shows the 8-pin font over the 24-pin font; with --before REV, the fonts of
that git revision beside those of the working tree.
"""
import argparse
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image, ImageDraw, ImageOps

import glyph_font as gf

SAMPLE = [
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
    "0123456789 !\"#$%&'()*+,-./",
    ":;<=>?@[\\]^_`{|}~",
    "SMITH Wm rn m 1904 1590",
    "0O 1lI| 5S 8B 2Z 6b 9g",
]


def render(build, lines, rev, dpi, crisp, preview, work):
    font = gf.read_font(build, rev)
    prn = work / f"{build}.prn"
    png = work / f"{build}.png"
    prn.write_bytes(gf.text_stream(build, lines, font))
    look = ["--crisp"] if crisp else []
    done = subprocess.run([str(preview), "--dpi", str(dpi), *look, str(prn), str(png)],
                          capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit(f"glyphs: kinprint-preview failed: {done.stderr.strip()}")
    image = Image.open(png).convert("L")
    box = ImageOps.invert(image).getbbox()
    return image.crop(box) if box else image


def labelled(image, label):
    out = Image.new("L", (image.width + 20, image.height + 34), 255)
    ImageDraw.Draw(out).text((10, 6), label, fill=0)
    out.paste(image, (10, 26))
    return out


def stack(images, across=False):
    if across:
        w, h = sum(i.width for i in images), max(i.height for i in images)
    else:
        w, h = max(i.width for i in images), sum(i.height for i in images)
    out = Image.new("L", (w, h), 255)
    at = 0
    for i in images:
        out.paste(i, (at, 0) if across else (0, at))
        at += i.width if across else i.height
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("text", nargs="*", help="lines of text (default: every character and look-alikes)")
    ap.add_argument("-o", "--output", default="glyphs.png")
    ap.add_argument("--dpi", type=int, default=300)
    ap.add_argument("--crisp", action="store_true", help="one square per dot, as --crisp draws")
    ap.add_argument("--before", metavar="REV", help="also show the fonts of this git revision")
    ap.add_argument("--bin", default=str(gf.ROOT / "build" / "release"), help="the build folder")
    args = ap.parse_args()
    lines = args.text or SAMPLE
    preview = Path(args.bin) / "preview" / "kinprint-preview"
    columns = []
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(tmp)
        for rev, title in ([(args.before, ", before")] if args.before else []) + \
                          [(None, ", after" if args.before else "")]:
            pictures = []
            for build in ("ibm", "lq"):
                label = f"{gf.NAMES[build]} font{title}"
                pictures.append(labelled(render(build, lines, rev, args.dpi, args.crisp, preview, work), label))
            columns.append(stack(pictures))
    picture = stack(columns, across=True)
    picture.save(args.output, dpi=(args.dpi, args.dpi))
    print(f"wrote {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
