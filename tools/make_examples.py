#!/usr/bin/env python3
"""Writes the bundled example reports into examples/.

The reports are invented families in the layout of the descendant reports the
programs read: header lines, an underline, one indented line per person.
The output is the same on every run (fixed seed), so the files in the
repository can be remade and compared.
"""
import random
import sys
from pathlib import Path

SURNAMES = ["HOLT", "MILLER", "WEBB", "DYER", "CARVER", "ASHDOWN", "BRENNAN", "CALLOW",
            "DUNMORE", "ELLERY", "FAIRLIE", "GARROD", "HALLAM", "IRVING", "JESSOP",
            "KEMBLE", "LANGTON", "MARLOW", "NEVILLE", "ORMEROD", "PRESCOTT", "QUILTER",
            "RADCLIFFE", "SELWYN", "THORNE", "UPTON", "VARLEY", "WHITLOCK", "YARDLEY"]
GIVEN = ["Anna", "Jacob", "Peter", "Clara", "Ida", "Maud", "Rosa", "Thomas", "Mary Ellen",
         "John Henry", "Sarah", "William", "Elizabeth", "George", "Martha", "Edward",
         "Alice", "Samuel", "Hannah", "Joseph", "Emma", "Arthur", "Florence", "Walter",
         "Agnes", "Frederick", "Harriet", "Albert", "Louisa", "Charles", "Edith", "Henry"]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]

HEADER = ["        HEARTH LINE  Descendants of {name}",
          "        " + "=" * 42, ""]


def date(rng, year):
    if rng.random() < 0.4:
        return str(year)
    return f"{rng.randint(1, 28)} {rng.choice(MONTHS)} {year}"


def events(rng, born):
    if rng.random() < 0.08:
        return ""
    died = born + rng.randint(1, 90)
    text = f" b. {date(rng, born)}"
    if died < 1990 and rng.random() < 0.8:
        text += f"; d. {date(rng, died)}"
    return text + "."


class Writer:
    def __init__(self):
        self.lines = []
        self.number = 0

    def person(self, prefix, surname, given, ev):
        self.number += 1
        self.lines.append(f"{prefix}{surname}, {given} (#{self.number}){ev}")


def indent(gen):
    """The indentation of a generation line, up to its marker."""
    return " " + "|  " * gen


def family(rng, w, gen, surname, born, budget, max_gen):
    """Writes the descendants of one person of generation gen-1."""
    if gen > max_gen or budget[0] <= 0:
        return
    choices = {1: [3, 4, 5], 2: [1, 2, 3, 4], 3: [0, 1, 2, 3, 4], 4: [0, 1, 2, 3],
               5: [0, 0, 1, 2, 3], 6: [0, 0, 1, 2]}
    children = rng.choice(choices[gen])
    for _ in range(children):
        if budget[0] <= 0:
            return
        cborn = born + rng.randint(20, 35)
        given = rng.choice(GIVEN)
        budget[0] -= 1
        w.person(indent(gen) + f"{gen}-", surname, given, events(rng, cborn))
        spouses = 1 if rng.random() < 0.7 else 0
        if spouses and rng.random() < 0.12:
            spouses = 2
        first = True
        for s in range(spouses):
            if budget[0] <= 0:
                return
            budget[0] -= 1
            w.person(indent(gen) + "sp-", rng.choice(SURNAMES), rng.choice(GIVEN),
                     events(rng, cborn + rng.randint(-5, 5)))
            if first:
                family(rng, w, gen + 1, surname, cborn, budget, max_gen)
                first = False
        if spouses == 0 and rng.random() < 0.3:
            family(rng, w, gen + 1, surname, cborn, budget, max_gen)


def report(lines, root_name):
    return "\n".join([h.format(name=root_name) for h in HEADER] + lines) + "\n"


def small():
    lines = [
        " MILLER, Anna (#1) b. 1801; d. 1870.",
        " sp-HOLT, Jacob (#2) b. 1798; d. 12 Mar 1866.",
        " |  1-HOLT, Peter (#3) b. 1825; d. 1899.",
        " |  sp-WEBB, Clara (#4) b. 1827; d. 1851.",
        " |  |  2-HOLT, Ida (#5) b. 1850; d. 1931.",
        " |  |  sp-CARVER, Thomas (#6) b. 1846.",
        " |  |  |  3-CARVER, Edith (#7) b. 1874.",
        " |  |  |  3-CARVER, Walter (#8) b. 1876; d. 1877.",
        " |  |  2-HOLT, Samuel (#9) b. 1851.",
        " |  sp-DYER, Maud (#10) b. 1830; d. 1902.",
        " |  1-HOLT, Rosa (#11) b. 1828; d. 1829.",
        " |  1-HOLT, Mary Ellen (#12) b. 14 Jun 1831; d. 1912.",
        " |  sp-ASHDOWN, George (#13) b. 1829; d. 1880.",
        " |  |  2-ASHDOWN, Florence (#14) b. 1856.",
        " |  |  2-ASHDOWN, Arthur (#15) b. 1858; d. 1916.",
        " |  |  2-ASHDOWN, Alice (#16) b. 1861.",
    ]
    return report(lines, "Anna MILLER")


def large():
    rng = random.Random(1801)
    w = Writer()
    w.person(" ", "MILLER", "Anna", " b. 1801; d. 1870.")
    w.person(" sp-", "HOLT", "Jacob", " b. 1798; d. 1866.")
    budget = [298]
    while budget[0] > 0:
        family(rng, w, 1, "HOLT", 1801, budget, 6)
    return report(w.lines, "Anna MILLER")


def widest():
    """300 people in as many units as 300 records can have: 299 leaves."""
    rng = random.Random(1750)
    w = Writer()
    w.person(" ", "THORNE", "Samuel", " b. 1750; d. 1830.")
    for _ in range(299):
        w.person(indent(1) + "1-", "THORNE", rng.choice(GIVEN), events(rng, rng.randint(1770, 1800)))
    return report(w.lines, "Samuel THORNE")


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "examples")
    out.mkdir(parents=True, exist_ok=True)
    for name, text in (("small.txt", small()), ("large.txt", large()), ("widest.txt", widest())):
        (out / name).write_bytes(text.replace("\n", "\r\n").encode("ascii"))


if __name__ == "__main__":
    main()
