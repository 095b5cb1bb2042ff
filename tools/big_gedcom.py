#!/usr/bin/env python3
# Makes a large GEDCOM file for the benchmark: the records of a real export
# repeated, each copy's xrefs renumbered (@I12@ becomes @I12.3@ in the third
# copy), until the file reaches SIZE bytes; the header and the trailer once.
#
#   python3 tools/big_gedcom.py EXPORT.ged OUT.ged SIZE
import re, sys
src, dst, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, 'rb').read()
lines = data.splitlines(keepends=True)
start = next(i for i, l in enumerate(lines) if i > 0 and l.startswith(b'0 '))
end = max(i for i, l in enumerate(lines) if l.startswith(b'0 TRLR'))
head, body = b''.join(lines[:start]), b''.join(lines[start:end])
xref = re.compile(rb'@([^@#\s][^@\s]*)@')
with open(dst, 'wb') as out:
    out.write(head)
    written, k = len(head), 0
    while written < size:
        copy = body if k == 0 else xref.sub(lambda m: b'@' + m.group(1) + b'.' + str(k).encode() + b'@', body)
        out.write(copy)
        written += len(copy)
        k += 1
    out.write(b'0 TRLR\r\n')
