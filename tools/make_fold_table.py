#!/usr/bin/env python3
"""Writes report/unicode_fold_table.inc: the one byte each Unicode character
of a UTF-8 report becomes. A character that code page 437 has becomes its
byte there; a Latin letter with marks becomes its base letter; the hyphens
U+2010, U+2011 and U+2013 become 0xC4, the byte a report writes a hyphen
inside a name with. Anything else becomes "?" in the reader, so it is not
listed.

Also writes report/unicode_compose_table.inc: the canonical compositions of
a letter and a combining mark (U+0300..U+036F) into one character of the
folded ranges, so that the reader composes a decomposed letter (NFC) before
it folds it; a mark that composes with nothing is dropped.

Run from the top folder: python3 tools/make_fold_table.py
"""
import unicodedata

# Letters that no decomposition takes back to a base letter.
EXTRA_BASE = {
    "Ø": "O", "ø": "o", "Đ": "D", "đ": "d", "Ħ": "H", "ħ": "h", "ı": "i",
    "Ł": "L", "ł": "l", "Ŀ": "L", "ŀ": "l", "Œ": "O", "œ": "o", "Ŧ": "T",
    "ŧ": "t", "Ŋ": "N", "ŋ": "n", "ĸ": "k", "Ɖ": "D", "ɖ": "d", "Ƒ": "F",
    "ƀ": "b", "Ɓ": "B", "Ƈ": "C", "ƈ": "c", "Ɗ": "D", "Ɠ": "G", "Ɨ": "I",
    "Ƙ": "K", "ƙ": "k", "ƚ": "l", "Ɲ": "N", "ƞ": "n", "Ɵ": "O", "Ƥ": "P",
    "ƥ": "p", "ƫ": "t", "Ƭ": "T", "ƭ": "t", "Ʈ": "T", "Ʋ": "V", "Ƴ": "Y",
    "ƴ": "y", "Ƶ": "Z", "ƶ": "z", "Ǥ": "G", "ǥ": "g", "ȡ": "d", "Ȥ": "Z",
    "ȥ": "z", "ȴ": "l", "ȵ": "n", "ȶ": "t", "ȷ": "j", "Ⱥ": "A", "Ȼ": "C",
    "ȼ": "c", "Ƚ": "L", "Ⱦ": "T", "ȿ": "s", "ɀ": "z", "Ƀ": "B", "Ʉ": "U",
    "Ɇ": "E", "ɇ": "e", "Ɉ": "J", "ɉ": "j", "Ɋ": "Q", "ɋ": "q", "Ɍ": "R",
    "ɍ": "r", "Ɏ": "Y", "ɏ": "y", "ẞ": "S",
    # Typographic forms of ASCII characters.
    "\u2018": "'", "\u2019": "'", "\u201a": "'", "\u201c": '"', "\u201d": '"',
    "\u201e": '"', "\u2012": "-",
    "\u2014": "-", "\u2212": "-", "\u2026": ".", "\u2002": " ", "\u2003": " ",
    "\u2009": " ", "\u202f": " ",
}
# Other code points of characters code page 437 shows.
EXTRA_437 = {"\u03b2": 0xE1, "\u03bc": 0xE6, "\u2126": 0xEA, "\u2205": 0xED,
             "\u2010": 0xC4, "\u2011": 0xC4, "\u2013": 0xC4}


RANGES = list(range(0xA0, 0x250)) + list(range(0x1E00, 0x1F00))


def write_compositions():
    pairs = []
    for cp in RANGES:
        ch = chr(cp)
        parts = unicodedata.decomposition(ch).split()
        if len(parts) != 2 or parts[0].startswith("<"):
            continue
        base, mark = int(parts[0], 16), int(parts[1], 16)
        if not 0x300 <= mark <= 0x36F or unicodedata.normalize("NFC", chr(base) + chr(mark)) != ch:
            continue  # not canonical composition (an exclusion)
        pairs.append((base, mark, cp))
    with open("report/unicode_compose_table.inc", "w") as out:
        out.write("// Made by tools/make_fold_table.py; edit that, not this.\n")
        out.write("// {letter, combining mark, the two composed}, sorted by letter and mark.\n")
        for base, mark, cp in sorted(pairs):
            out.write("{0x%04X, 0x%04X, 0x%04X},  // %s\n" % (base, mark, cp, unicodedata.name(chr(cp), "?")))


def main():
    table = {}
    for byte in range(0x80, 0x100):
        table[ord(bytes([byte]).decode("cp437"))] = byte
    for ch, byte in EXTRA_437.items():
        table.setdefault(ord(ch), byte)
    ranges = RANGES
    for cp in ranges:
        if cp in table:
            continue
        ch = chr(cp)
        if ch in EXTRA_BASE:
            table[cp] = ord(EXTRA_BASE[ch])
            continue
        base = unicodedata.normalize("NFD", ch)[0]
        if base != ch and ord(base) < 0x80 and base.isalpha():
            table[cp] = ord(base)
        elif base != ch and ord(base) in table:  # a mark on a letter that 437 has
            table[cp] = table[ord(base)]
    for ch, base in EXTRA_BASE.items():
        table.setdefault(ord(ch), ord(base))
    with open("report/unicode_fold_table.inc", "w") as out:
        out.write("// Made by tools/make_fold_table.py; edit that, not this.\n")
        out.write("// {code point, byte}, sorted by code point.\n")
        for cp in sorted(table):
            out.write("{0x%04X, 0x%02X},  // %s\n" % (cp, table[cp], unicodedata.name(chr(cp), "?")))
    write_compositions()


if __name__ == "__main__":
    main()
