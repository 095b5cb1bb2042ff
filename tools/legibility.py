#!/usr/bin/env python3
"""How well the printed letters read: the share of name words and years that
OCR reads exactly off charts of both programs.

The bundled example families and reports made from tools/legibility_names.txt
(over 2,000 common given names and surnames, every year from 1500 to 2029,
and real accented names of French, German, Scandinavian and Spanish
families) are printed with kinprint-ibm and kinprint-lq. Each printer stream
is rendered by kinprint-preview a few units at a time in every look a chart
is read in: at 150, 300 and 600 dpi, in its default greys (round dots of the
head's size) and with --crisp (one black square per dot). Each picture is
brought to 300 dpi (averaged down from 600, enlarged from 150). The cells of
every unit are matched against the build's glyph table, which gives the text
each box holds; each text line of each box is cut out along its cell rows
and read by tesseract (`--psm 7`, one line of text; English, and for the
reports of accented names its model of the Latin script, which knows their
letters). A word counts as read when the line's reading holds it exactly,
accents included.

Prints per build and look the share of plain name words, of accented name
words (against the plain words of the same lines, read by the same model)
and of years read, and the letters most often misread; fails (exit 1) when a figure falls below its floor in any look
(GOALS and FLOORS below).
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
import unicodedata
from pathlib import Path

from PIL import Image, ImageOps

import glyph_font as gf

# Per build, in percent: plain name words, years, and how many points below
# plain names the accented ones may read (None: not held). GOALS are what
# the fonts are drawn to reach in every look; FLOORS what this tool enforces,
# the figures the fonts reach today, raised as the fonts are improved.
GOALS = {"ibm": (96.0, 98.0, 2.0), "lq": (99.0, 99.5, 2.0)}
FLOORS = {"ibm": (93.8, 85.0, 9.0), "lq": (90.0, 75.4, 8.7)}
PROGRAMS = {"ibm": "kinprint-ibm", "lq": "kinprint-lq"}
LOOKS = [(150, False), (150, True), (300, False), (300, True), (600, False), (600, True)]
READ_DPI = 300  # every picture is read at this resolution
LANGUAGES = {"plain": "eng", "accented": "Latin"}
ACCENTED_TIMES = 15  # each accented name word is printed at least this often
UNITS_PER_PICTURE = 8
BATCHES = 16  # tesseract runs per group and build, shared out among the jobs
PAD = 12  # white pixels around a cut-out line


def read_names(path):
    """The given names and surnames of the list's sections: plain ([given],
    [surname]) and accented ([accented given], [accented surname])."""
    sections = collections.defaultdict(list)
    kind = None
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if line.startswith("["):
            kind = line.strip("[]")
            continue
        sections[kind].extend(unicodedata.normalize("NFC", line).split())
    words = {k: list(dict.fromkeys(v)) for k, v in sections.items()}
    for word in (w for v in words.values() for w in v):
        try:
            word.encode("cp437")
        except UnicodeEncodeError:
            sys.exit(f"legibility: {path}: {word} has a letter that code page 437 lacks")
    return {"plain": (words["given"], words["surname"]),
            "accented": (words["accented given"], words["accented surname"])}


class Cycle:
    """Hands out the items of a list in a shuffled order, again and again."""

    def __init__(self, items, rng):
        self.items, self.rng, self.left = list(items), rng, []

    def next(self):
        if not self.left:
            self.left = self.items[:]
            self.rng.shuffle(self.left)
        return self.left.pop()


def upper(word):
    """A surname in capitals, where code page 437 has its capitals."""
    try:
        word.upper().encode("cp437")
    except UnicodeEncodeError:
        return word
    return word.upper()


def name_reports(given, surnames, rng, times=1):
    """Reports that together print every name word at least `times` times
    and every year 1500..2029."""
    gcycle, scycle = Cycle(given, rng), Cycle(surnames, rng)
    births = Cycle(range(1500, 2030), rng)
    capitals = {s: rng.random() < 0.5 for s in surnames}  # surname in capitals or as written
    reports = []
    given_uses, surname_uses, used_years = collections.Counter(), collections.Counter(), set()

    def full(surname):
        return upper(surname) if capitals[surname] else surname

    def person(lines, prefix, surname, with_years):
        name = gcycle.next()
        if len(name) + len(surname) < 16 and rng.random() < 0.5:
            name += " " + gcycle.next()
        given_uses.update(name.split())
        surname_uses[surname] += 1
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

    while (min(given_uses[w] for w in given) < times or min(surname_uses[w] for w in surnames) < times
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
            text = "".join(gf.text_of(c) if c else " " for c in cells[first:last + 1])
            out.append((col, first, last, text))
    return out


def render(bindir, prn, png, dpi, crisp):
    """The picture of a stream at dpi, brought to READ_DPI, grey."""
    look = ["--crisp"] if crisp else []
    subprocess.run([str(bindir / "preview" / "kinprint-preview"), "--dpi", str(dpi), *look, str(prn),
                    str(png)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    page = Image.open(png).convert("L")
    png.unlink()
    if dpi > READ_DPI:
        return page.reduce(dpi // READ_DPI)
    if dpi < READ_DPI:
        f = READ_DPI // dpi
        return page.resize((page.width * f, page.height * f), Image.Resampling.BICUBIC)
    return page


def cut_lines(job):
    """Renders units of a stream in one look and cuts out each text line;
    returns [(image path, text)]."""
    build, prn, first_unit, count, (dpi, crisp), bindir, work = job
    stream = prn.read_bytes()
    font = gf.read_font(build)
    size = gf.UNIT_BYTES[build]
    body = stream[len(gf.SETUP):len(gf.SETUP) + (first_unit + count) * size]
    part = gf.SETUP + body[first_unit * size:] + gf.FINISH
    stem = f"{prn.stem}.{look_code((dpi, crisp))}.{first_unit:03d}"
    part_prn = work / f"{stem}.prn"
    part_prn.write_bytes(part)
    page = render(bindir, part_prn, work / f"{stem}.png", dpi, crisp)
    part_prn.unlink()
    scale = READ_DPI
    height = page.size[1]
    rpi = gf.ROWS_PER_INCH[build]
    out = []
    for u, grid in enumerate(gf.decode_units(build, part, font)):
        for col, first, last, text in text_lines(grid):
            x_top = (30 + 14 * col + 14) / 120
            x_bottom = (30 + 14 * col) / 120
            top = round(height - scale * x_top) + 1
            bottom = round(height - scale * x_bottom) - 1
            a = u * gf.UNIT_ROWS[build] + gf.cell_rows(build, first)[0]
            b = u * gf.UNIT_ROWS[build] + gf.cell_rows(build, last)[1]
            left = int(scale * a / rpi) - 1
            right = int(scale * (b + 1) / rpi) + 2
            line = ImageOps.expand(page.crop((left, top, right, bottom)), PAD, 255)
            path = work / f"{stem}.{u}.{col}.{first}.png"
            line.save(path, dpi=(READ_DPI, READ_DPI))
            out.append((path, text))
    return out


def read_lines(paths, language, work, jobs):
    """tesseract's reading of each image, one line of text each, in batches.
    tesseract learns from the lines of a batch as it reads them, so a
    reading depends on the batch it is in: the batches are the same on every
    machine (BATCHES of them, whatever the number of jobs), so that the
    figures are too and a floor holds on 2 cores as on 15."""
    batches = [paths[i::BATCHES] for i in range(BATCHES) if paths[i::BATCHES]]

    def run(i):
        listing = work / f"list.{language}.{i}.txt"
        listing.write_text("".join(f"{p}\n" for p in batches[i]))
        out = work / f"batch.{language}.{i}"
        env = dict(os.environ, OMP_THREAD_LIMIT="1")
        subprocess.run(["tesseract", str(listing), str(out), "--psm", "7", "-l", language,
                        "--dpi", str(READ_DPI)], env=env, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        pages = Path(f"{out}.txt").read_text(encoding="utf-8").split("\f")
        return dict(zip(batches[i], (unicodedata.normalize("NFC", p.strip()) for p in pages)))

    readings = {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for r in pool.map(run, range(len(batches))):
            readings.update(r)
    return readings


def tokens(text):
    return re.findall(r"[^\W_]+", text)


def word_kind(word, name_line):
    """What a word of a line counts as: "year", "name", "accented" or None."""
    if re.fullmatch(r"\d{4}", word):
        return "year"
    # Names stand on lines of their own; a date line's words are months.
    if not name_line or len(word) < 2 or not word.isalpha():
        return None
    return "name" if word.isascii() else "accented"


def score(lines, readings):
    """Counts of the words of each kind, read and all, and the misread letters."""
    count = collections.Counter()
    misread = collections.Counter()
    read_as = collections.defaultdict(collections.Counter)
    for path, truth in lines:
        seen = collections.Counter(tokens(readings.get(path, "")))
        got = list(seen.elements())
        name_line = not re.search(r"\d", truth)
        for word in tokens(truth):
            kind = word_kind(word, name_line)
            if kind is None:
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


def share(count, kind):
    return 100.0 * count[kind + " read"] / max(1, count[kind]), count[kind]


def look_code(look):
    return f"{look[0]}{'c' if look[1] else 'g'}"


def look_of(code):
    """The look of a code such as 150g or 600c."""
    found = [k for k in LOOKS if look_code(k) == code]
    if not found:
        sys.exit(f"legibility: no look {code}; the looks are {', '.join(map(look_code, LOOKS))}")
    return found[0]


def look_name(look):
    dpi, crisp = look
    return f"{dpi} dpi {'crisp' if crisp else 'grey'}"


def holds(figures, limits):
    """Whether (names, years, accented, plain beside them) hold the limits
    (names, years, gap)."""
    names, years, marks, beside = figures
    want_names, want_years, gap = limits
    accent_held = gap is None or marks is None or marks >= beside - gap
    return names >= want_names and years >= want_years and accent_held


def judge(build, look, plain, accented):
    """Prints one look's figures; returns whether they hold the floors."""
    names, n_names = share(plain, "name")
    years, n_years = share(plain, "year")
    marks, n_marks = share(accented, "accented")
    beside, _ = share(accented, "name")
    text = (f"{gf.NAMES[build]:>6} {look_name(look):>13}: names {names:5.1f}% of {n_names}, "
            f"years {years:5.1f}% of {n_years}, ")
    if n_marks:
        text += f"accented names {marks:5.1f}% of {n_marks} (plain ones beside them {beside:5.1f}%)"
    else:
        text += "accented names: no letters of their own yet"
        marks = None
    figures = (names, years, marks, beside)
    floor_held = holds(figures, FLOORS[build])
    verdict = "goal met" if holds(figures, GOALS[build]) else "below the goal" if floor_held else \
        "MISS: below the floor"
    print(f"{text}: {verdict}")
    return floor_held


def measure(build, groups, looks, bindir, work, jobs, keep):
    """Prints and judges a build's figures in every look; returns whether all
    meet the targets."""
    render_jobs = []
    for group, reports in groups.items():
        for report in reports:
            prn = print_chart(build, report, bindir, work)
            units = (prn.stat().st_size - 6) // gf.UNIT_BYTES[build]
            render_jobs += [((group, look), (build, prn, u, min(UNITS_PER_PICTURE, units - u), look,
                                             bindir, work))
                            for look in looks for u in range(0, units, UNITS_PER_PICTURE)]
    with concurrent.futures.ProcessPoolExecutor(jobs) as pool:
        parts = pool.map(cut_lines, [job for _, job in render_jobs])
        lines = collections.defaultdict(list)
        for (key, _), part in zip(render_jobs, parts):
            lines[key] += part
    readings = {}
    for group in groups:
        paths = [p for (g, _), ls in lines.items() if g == group for p, _ in ls]
        readings.update(read_lines(paths, LANGUAGES[group], work, jobs))
    if keep:
        with open(work / f"readings.{build}.txt", "w", encoding="utf-8") as f:
            for path, truth in (line for ls in lines.values() for line in ls):
                f.write(f"{path.name}\t{truth.strip()}\t{readings.get(path, '')}\n")
    met = True
    misread, read_as = collections.Counter(), collections.defaultdict(collections.Counter)
    for look in looks:
        plain, m1, r1 = score(lines[("plain", look)], readings)
        accented, m2, r2 = score(lines[("accented", look)], readings)
        met = judge(build, look, plain, accented) and met
        misread.update(m1 + m2)
        for ch, c in list(r1.items()) + list(r2.items()):
            read_as[ch].update(c)
    worst = ", ".join(f"{ch} {n} (as {read_as[ch].most_common(1)[0][0]})"
                      for ch, n in misread.most_common(12))
    print(f"        most misread in all looks: {worst or 'none'}")
    return met


def limits_text(limits):
    names, years, gap = limits
    accented = "accented names not held" if gap is None else \
        f"accented names at most {gap:g} points below the plain ones beside them"
    return f"names {names:g}%, years {years:g}%, {accented}"


def write_reports(work, names):
    """The reports of the corpus by group: "plain" (the example families and
    the common names) and "accented" (the accented names among as many plain
    ones); written in code page 437."""
    plain = [gf.ROOT / "examples" / n for n in ("small.txt", "large.txt", "widest.txt")]
    groups = {"plain": (plain, random.Random(1500), 1), "accented": ([], random.Random(1900), ACCENTED_TIMES)}
    out = {}
    for group, (reports, rng, times) in groups.items():
        given, surnames = names[group]
        if group == "accented":
            # As many plain names beside them, read by the same model.
            given = given + rng.sample(names["plain"][0], len(given))
            surnames = surnames + rng.sample(names["plain"][1], len(surnames))
        for i, text in enumerate(name_reports(given, surnames, rng, times)):
            path = work / f"{group}{i}.txt"
            path.write_bytes(text.encode("cp437"))
            reports.append(path)
        out[group] = reports
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bin", default=str(gf.ROOT / "build" / "release"), help="the build folder")
    ap.add_argument("--builds", default="ibm,lq")
    ap.add_argument("--jobs", type=int, default=len(os.sched_getaffinity(0)))
    ap.add_argument("--looks", default=",".join(look_code(k) for k in LOOKS),
                    help="the looks to measure: 150g, 150c (grey, crisp), 300g, ...")
    ap.add_argument("--keep", help="keep the cut-out lines and their readings in this folder")
    ap.add_argument("--no-targets", action="store_true", help="only print the figures")
    args = ap.parse_args()
    looks = [look_of(code) for code in args.looks.split(",")]
    bindir = Path(args.bin).resolve()
    names = read_names(gf.ROOT / "tools" / "legibility_names.txt")
    with tempfile.TemporaryDirectory() as tmp:
        work = Path(args.keep).resolve() if args.keep else Path(tmp)
        work.mkdir(parents=True, exist_ok=True)
        groups = write_reports(work, names)
        failed = False
        words = {g: len(set(n[0]) | set(n[1])) for g, n in names.items()}
        print(f"legibility: {words['plain']} name words and the years 1500-2029 in "
              f"{len(groups['plain']) - 3} reports, the 3 example families, and {words['accented']} "
              f"accented name words in {len(groups['accented'])} reports")
        for build in args.builds.split(","):
            print(f"{gf.NAMES[build]}: goal {limits_text(GOALS[build])}; "
                  f"floor {limits_text(FLOORS[build])}; in every look")
            if not measure(build, groups, looks, bindir, work, args.jobs, args.keep) and not args.no_targets:
                print(f"legibility: {gf.NAMES[build]} below the floor", file=sys.stderr)
                failed = True
        if failed:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
