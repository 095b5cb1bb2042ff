"""The two builds' fonts and printer streams, for the tools that look at letters.

The fonts are read from the drawn sheets in print/ibm8/glyph_set.cpp and
print/lq24/glyph_set.cpp (or those files at a git revision), so the tools see
exactly what the build compiles. A unit of a printer stream is written and
read with the byte layout of the band printers: fixed-size units after the
3 set-up bytes, each cell's bytes at a fixed offset.
"""
import re
import subprocess
import unicodedata
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCES = {"ibm": "print/ibm8/glyph_set.cpp", "lq": "print/lq24/glyph_set.cpp"}
NAMES = {"ibm": "8-pin", "lq": "24-pin"}
DOT_ROWS = {"ibm": 10, "lq": 8}
COLUMNS = 14  # dot columns c0..c13 of a cell
GRID_COLUMNS, GRID_ROWS = 68, 39
ESC, LF = 0x1B, 0x0A
SETUP = bytes([ESC, 0x33, 24])
FINISH = bytes([ESC, 0x32, 0x0C])
UNIT_BYTES = {"ibm": 117987, "lq": 40074}
# Rows down the paper per unit and per cell row, in the family's steps
# (1/216 or 1/180 inch).
ROWS_PER_INCH = {"ibm": 216, "lq": 180}
UNIT_ROWS = {"ibm": 396, "lq": 330}

# The letters of code page 437 that print as themselves, by their codes.
LETTERS = list(range(0x80, 0x9B)) + list(range(0xA0, 0xA6)) + [0xE1]


def text_of(code):
    """The character a cell code prints."""
    return bytes([code]).decode("cp437") if code in LETTERS else chr(code)


def code_of(ch):
    """The cell code of a character (a blank where the fonts have none)."""
    if 32 <= ord(ch) < 128:
        return ord(ch)
    try:
        code = ch.encode("cp437")[0]
    except UnicodeEncodeError:
        return 32
    return code if code in LETTERS else 32


def base_of(code):
    """The base letter of a letter: its stand-in where a font lacks it."""
    ch = unicodedata.normalize("NFD", text_of(code))[0]
    return ord({"\u00e6": "a", "\u00c6": "A", "\u00df": "s"}.get(ch, ch))


_SHEET = re.compile(r'\{"((?:[^"\\]|\\.)*)",\s*\{((?:\s*"[.# ]*",?)+)\s*\}\}')


def source_text(build, rev=None):
    path = SOURCES[build]
    if rev is None:
        return (ROOT / path).read_text()
    return subprocess.run(["git", "-C", str(ROOT), "show", f"{rev}:{path}"], check=True,
                          capture_output=True, text=True).stdout


def read_font(build, rev=None):
    """code -> frozenset of (c, r) dots, for the codes 33..127 and the letters
    (a letter the font does not draw yet has its base letter's dots, as the
    build gives it)."""
    text = source_text(build, rev)
    text = text[text.index("constexpr Sheet FONT[]"):]
    width = DOT_ROWS[build]
    font = {}
    for codes, rows in _SHEET.findall(text):
        codes = codes.encode("ascii").decode("unicode_escape")
        rows = re.findall(r'"([.# ]*)"', rows)
        assert len(rows) == COLUMNS, codes
        for k, ch in enumerate(codes):
            dots = set()
            for i, row in enumerate(rows):
                place = row[k * (width + 1):k * (width + 1) + width]
                dots.update((COLUMNS - 1 - i, r) for r, p in enumerate(place) if p == "#")
            font[ord(ch)] = frozenset(dots)
    assert set(range(33, 128)) <= set(font) <= set(range(33, 128)) | set(LETTERS), \
        "the font draws codes 33..127 and the letters"
    for code in LETTERS:
        font.setdefault(code, font[base_of(code)])
    return font


def cell_bytes(build, dots):
    """The bytes of one cell: ibm, 3 passes of 14; lq, 14 columns."""
    if build == "ibm":
        out = [[0] * COLUMNS for _ in range(3)]
        for c, r in dots:
            out[r % 3][c] |= 1 << (3 - r // 3)
        return tuple(tuple(p) for p in out)
    out = [0] * COLUMNS
    for c, r in dots:
        out[c] |= 0x80 >> r
    return tuple(out)


def unit_stream(build, grid, font):
    """One unit's bytes for a grid[column][row] of codes (text and space only)."""
    blank = cell_bytes(build, ())
    cells = {code: cell_bytes(build, dots) for code, dots in font.items()}

    def at(col, row):
        return cells.get(grid[col][row], blank)

    out = bytearray()
    if build == "ibm":
        for row in range(GRID_ROWS):
            out += bytes([ESC, 0x33, 1])
            for p in range(3):
                out += bytes([ESC, 0x4C, 184, 3])
                for col in range(GRID_COLUMNS):
                    out += bytes(at(col, row)[p])
                out.append(LF)
            out += bytes([ESC, 0x33, 7, LF])
        out += bytes([ESC, 0x33, 1])
        for _ in range(6):
            out += bytes([ESC, 0x4C, 184, 3]) + bytes(GRID_COLUMNS * COLUMNS) + bytes([LF])
    else:
        out += bytes([ESC, 0x33, 24])
        for line in range(GRID_ROWS // 3):
            out += bytes([ESC, 0x2A, 33, 184, 3])
            subs = [[at(col, 3 * line + s) for s in range(3)] for col in range(GRID_COLUMNS)]
            for col in range(GRID_COLUMNS):
                for c in range(COLUMNS):
                    out += bytes(subs[col][s][c] for s in range(3))
            out.append(LF)
        out += bytes([ESC, 0x33, 18, ESC, 0x2A, 33, 184, 3]) + bytes(GRID_COLUMNS * COLUMNS * 3) + bytes([LF])
    assert len(out) == UNIT_BYTES[build]
    return bytes(out)


def text_stream(build, lines, font):
    """A printer stream that shows each text line in a cell column of its own,
    the first on top, 39 characters to a unit."""
    lines = lines[:GRID_COLUMNS]
    width = max((len(t) for t in lines), default=1)
    units = (width + GRID_ROWS - 1) // GRID_ROWS
    out = bytearray(SETUP)
    for u in range(units):
        grid = [[32] * GRID_ROWS for _ in range(GRID_COLUMNS)]
        for i, t in enumerate(lines):
            for row, ch in enumerate(t[u * GRID_ROWS:(u + 1) * GRID_ROWS]):
                grid[GRID_COLUMNS - 1 - i][row] = code_of(ch)
        out += unit_stream(build, grid, font)
    return bytes(out + FINISH)


def decode_units(build, stream, font):
    """The text codes of every cell of every unit of a stream the programs
    wrote: a list of grid[column][row], each 0 where the cell holds no
    character (a blank, a space or a line tile); text_of gives a code's
    character."""
    # Where glyphs share their dots, the lowest code (a base letter before
    # its stand-in) is read.
    lookup = {}
    for code in sorted(font):
        if code != 127:
            lookup.setdefault(cell_bytes(build, font[code]), code)
    size = UNIT_BYTES[build]
    body = stream[len(SETUP):]
    units = []
    for u in range(len(body) // size):
        unit = body[u * size:(u + 1) * size]
        grid = [[0] * GRID_ROWS for _ in range(GRID_COLUMNS)]
        if build == "ibm":
            for row in range(GRID_ROWS):
                band = row * 2878 + 3
                passes = [unit[band + p * 957 + 4:band + p * 957 + 4 + 952] for p in range(3)]
                for col in range(GRID_COLUMNS):
                    key = tuple(tuple(passes[p][col * 14:col * 14 + 14]) for p in range(3))
                    grid[col][row] = lookup.get(key, 0)
        else:
            for line in range(GRID_ROWS // 3):
                data = unit[3 + line * 2862 + 5:3 + line * 2862 + 5 + 2856]
                for col in range(GRID_COLUMNS):
                    for s in range(3):
                        key = tuple(data[(col * 14 + c) * 3 + s] for c in range(COLUMNS))
                        grid[col][3 * line + s] = lookup.get(key, 0)
        units.append(grid)
    return units


def cell_rows(build, row):
    """The paper rows (from the unit's top) of a cell row's first and last dot row."""
    if build == "ibm":
        return row * 10 + 12, row * 10 + 12 + 9
    return row * 8, row * 8 + 7
