#!/usr/bin/env python3
"""How well the printed letters read: the share of name words and years that
OCR reads exactly off charts of both programs.

The bundled example families and reports made from tools/legibility_names.txt
(over 2,000 common given names and surnames, every year from 1500 to 2029)
are printed with kinprint-ibm and kinprint-lq. Each printer stream is
rendered by kinprint-preview at 600 dpi with its default look (upright,
round dots of the head's size: `kinprint-preview --dpi 600 STREAM OUT.png`),
a few units at a time, and averaged to a 300 dpi grey image. The cells of
every unit are matched against the build's glyph table, which gives the text
each box holds; each text line of each box is cut out along its cell rows
and read by tesseract (`--psm 7`, one line of text, English). A word counts
as read when the line's reading holds it exactly.

Prints per build the share of name words and of years read against the
targets, and the letters most often misread; fails (exit 1) when a share
falls below its target.
"""
import argparse
import collections
import concurrent.futures
import difflib
import os
import random
import re
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image, ImageOps

import glyph_font as gf

TARGETS = {"ibm": (92.0, 97.0), "lq": (98.0, 99.0)}  # names, years, in percent
PROGRAMS = {"ibm": "kinprint-ibm", "lq": "kinprint-lq"}
DPI = 600
UNITS_PER_PICTURE = 8
PAD = 12  # white pixels around a cut-out line


def read_names(path):
    sections = collections.defaultdict(list)
    kind = None
    for line in Path(path).read_text().splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            kind = line.strip("[]")
            continue
        sections[kind].extend(line.split())
    return list(dict.fromkeys(sections["given"])), list(dict.fromkeys(sections["surname"]))


class Cycle:
    """Hands out the items of a list in a shuffled order, again and again."""

    def __init__(self, items, rng):
        self.items, self.rng, self.left = list(items), rng, []

    def next(self):
        if not self.left:
            self.left = self.items[:]
            self.rng.shuffle(self.left)
        return self.left.pop()


def name_reports(given, surnames, rng):
    """Reports that together print every name word and every year 1500..2029."""
    gcycle, scycle = Cycle(given, rng), Cycle(surnames, rng)
    births = Cycle(range(1500, 2030), rng)
    capitals = {s: rng.random() < 0.5 for s in surnames}  # surname in capitals or as written
    reports = []
    used_given, used_surnames, used_years = set(), set(), set()

    def full(surname):
        return surname.upper() if capitals[surname] else surname

    def person(lines, prefix, surname, with_years):
        name = gcycle.next()
        if len(name) + len(surname) < 16 and rng.random() < 0.5:
            name += " " + gcycle.next()
        used_given.update(name.split())
        used_surnames.add(surname)
        text = f"{prefix}{full(surname)}, {name} (#{len(lines) + 1})"
        if with_years:
            born = births.next()
            died = min(2029, born + rng.randint(0, 95))
            used_years.update((born, died))
            text += f" b. {born}; d. {died}."
        lines.append(text)

    def family(lines, gen, surname):
        if gen > 6 or len(lines) >= 240:
            return
        for _ in range(rng.choice([2, 2, 3]) if gen < 5 else rng.choice([0, 1, 2])):
            if len(lines) >= 240:
                return
            indent = " " + "|  " * gen
            person(lines, f"{indent}{gen}-", surname, True)
            spouse = scycle.next()
            person(lines, f"{indent}sp-", spouse, True)
            family(lines, gen + 1, spouse if rng.random() < 0.5 else surname)

    while (len(used_given) < len(given) or len(used_surnames) < len(surnames)
           or len(used_years) < 530):
        lines = []
        root = scycle.next()
        person(lines, " ", root, True)
        person(lines, " sp-", scycle.next(), True)
        family(lines, 1, root)
        head = ["        HEARTH LINE  Descendants of the family", "        " + "=" * 42, ""]
        reports.append("\r\n".join(head + lines) + "\r\n")
    return reports


def print_chart(build, report, bindir, work):
    prn = work / f"{report.stem}.{build}.prn"
    env = dict(os.environ, KINPRINT_PRINTER=str(prn))
    subprocess.run([str(bindir / PROGRAMS[build])], input=f"{report}\n".encode(), env=env,
                   stdout=subprocess.DEVNULL, check=True)
    return prn


def text_lines(grid):
    """(cell column, first row, last row, text) of every run of characters in
    a column; words are parted by one or two blank cells."""
    out = []
    for col, cells in enumerate(grid):
        rows = [r for r, code in enumerate(cells) if code]
        while rows:
            run = [rows.pop(0)]
            while rows and rows[0] - run[-1] <= 3:
                run.append(rows.pop(0))
            first, last = run[0], run[-1]
            out.append((col, first, last, "".join(gf.text_of(c) if c else " " for c in cells[first:last + 1])))
    return out


def cut_lines(job):
    """Renders units of a stream and cuts out each text line; returns
    [(image path, text)]."""
    build, prn, first_unit, count, bindir, work = job
    stream = prn.read_bytes()
    font = gf.read_font(build)
    size = gf.UNIT_BYTES[build]
    body = stream[len(gf.SETUP):len(gf.SETUP) + (first_unit + count) * size]
    part = gf.SETUP + body[first_unit * size:] + gf.FINISH
    stem = f"{prn.stem}.{first_unit:03d}"
    part_prn = work / f"{stem}.prn"
    part_png = work / f"{stem}.png"
    part_prn.write_bytes(part)
    subprocess.run([str(bindir / "preview" / "kinprint-preview"), "--dpi", str(DPI), str(part_prn),
                    str(part_png)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    page = Image.open(part_png).convert("L").reduce(2)
    part_png.unlink()
    part_prn.unlink()
    scale = DPI / 2
    half_height = page.size[1]  # the 600 dpi height, halved
    rpi = gf.ROWS_PER_INCH[build]
    out = []
    for u, grid in enumerate(gf.decode_units(build, part, font)):
        for col, first, last, text in text_lines(grid):
            x_top = (30 + 14 * col + 14) / 120
            x_bottom = (30 + 14 * col) / 120
            top = round(half_height - scale * x_top) + 1
            bottom = round(half_height - scale * x_bottom) - 1
            a = u * gf.UNIT_ROWS[build] + gf.cell_rows(build, first)[0]
            b = u * gf.UNIT_ROWS[build] + gf.cell_rows(build, last)[1]
            left = int(scale * a / rpi) - 1
            right = int(scale * (b + 1) / rpi) + 2
            line = ImageOps.expand(page.crop((left, top, right, bottom)), PAD, 255)
            path = work / f"{stem}.{u}.{col}.{first}.png"
            line.save(path, dpi=(300, 300))
            out.append((path, text))
    return out


def read_lines(paths, work, jobs):
    """tesseract's reading of each image, one line of text each, in batches."""
    batches = [paths[i::jobs] for i in range(jobs) if paths[i::jobs]]

    def run(i):
        listing = work / f"list{i}.txt"
        listing.write_text("".join(f"{p}\n" for p in batches[i]))
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        subprocess.run(["tesseract", str(listing), str(work / f"batch{i}"), "--psm", "7", "-l", "eng",
                        "--dpi", "300"], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        pages = (work / f"batch{i}.txt").read_text().split("\f")
        return dict(zip(batches[i], (p.strip() for p in pages)))

    readings = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for r in pool.map(run, range(len(batches))):
            readings.update(r)
    return readings


def tokens(text):
    return re.findall(r"[A-Za-z0-9]+", text)


def score(lines, readings):
    """Counts of name words and years, read and all, and the misread letters."""
    count = collections.Counter()
    misread = collections.Counter()
    read_as = collections.defaultdict(collections.Counter)
    for path, truth in lines:
        seen = collections.Counter(tokens(readings.get(path, "")))
        got = list(seen.elements())
        # Names stand on lines of their own; a date line's words are months.
        name_line = not re.search(r"\d", truth)
        for word in tokens(truth):
            if re.fullmatch(r"\d{4}", word):
                kind = "year"
            elif name_line and len(word) > 1 and word.isalpha():
                kind = "name"
            else:
                continue
            count[kind] += 1
            if seen[word] > 0:
                seen[word] -= 1
                count[kind + " read"] += 1
                continue
            best = max(got, key=lambda t: difflib.SequenceMatcher(None, word, t).ratio(), default="")
            for op, i1, i2, j1, j2 in difflib.SequenceMatcher(None, word, best).get_opcodes():
                if op in ("replace", "delete"):
                    for k in range(i1, i2):
                        misread[word[k]] += 1
                        read_as[word[k]][best[j1:j2] or "-"] += 1
    return count, misread, read_as


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=str(gf.ROOT / "build" / "release"), help="the build folder")
    ap.add_argument("--builds", default="ibm,lq")
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--keep", help="keep the cut-out lines and their readings in this folder")
    ap.add_argument("--no-targets", action="store_true", help="only print the figures")
    args = ap.parse_args()
    bindir = Path(args.bin).resolve()
    given, surnames = read_names(gf.ROOT / "tools" / "legibility_names.txt")
    rng = random.Random(1500)
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(args.keep).resolve() if args.keep else Path(tmp)
        work.mkdir(parents=True, exist_ok=True)
        reports = [gf.ROOT / "examples" / n for n in ("small.txt", "large.txt", "widest.txt")]
        for i, text in enumerate(name_reports(given, surnames, rng)):
            path = work / f"names{i}.txt"
            path.write_bytes(text.encode("ascii"))
            reports.append(path)
        failed = False
        print(f"legibility: {len(set(given) | set(surnames))} name words and the years 1500-2029 in "
              f"{len(reports) - 3} reports, and the 3 example families")
        for build in args.builds.split(","):
            jobs = []
            for report in reports:
                prn = print_chart(build, report, bindir, work)
                units = (prn.stat().st_size - 6) // gf.UNIT_BYTES[build]
                jobs += [(build, prn, u, min(UNITS_PER_PICTURE, units - u), bindir, work)
                         for u in range(0, units, UNITS_PER_PICTURE)]
            with concurrent.futures.ProcessPoolExecutor(args.jobs) as pool:
                lines = [line for part in pool.map(cut_lines, jobs) for line in part]
            readings = read_lines([p for p, _ in lines], work, args.jobs)
            if args.keep:
                with open(work / f"readings.{build}.txt", "w") as f:
                    for path, truth in lines:
                        f.write(f"{path.name}\t{truth.strip()}\t{readings.get(path, '')}\n")
            count, misread, read_as = score(lines, readings)
            names = 100.0 * count["name read"] / max(1, count["name"])
            years = 100.0 * count["year read"] / max(1, count["year"])
            want_names, want_years = TARGETS[build]
            met = "met" if names >= want_names and years >= want_years else "MISS"
            print(f"{gf.NAMES[build]:>6}: name words {names:5.1f}% of {count['name']} "
                  f"(target {want_names:g}%), years {years:5.1f}% of {count['year']} "
                  f"(target {want_years:g}%), {len(lines)} lines: {met}")
            worst = ", ".join(f"{ch} {n} (as {read_as[ch].most_common(1)[0][0]})"
                              for ch, n in misread.most_common(12))
            print(f"        most misread: {worst or 'none'}")
            if names < want_names or years < want_years:
                failed = True
        if failed and not args.no_targets:
            print("legibility: below the targets", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
