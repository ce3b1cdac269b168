"""Holds rows of a large stored 8-bit file against the store tests' pattern
(pattern_store.h: the row's number in its first four bytes, then runs of
1,024 equal bytes), reading them through tifffile's directory of the file:
it must be a BigTIFF file of the given size, one row a strip. Prints what
differs and exits 1; exits 0 when all agree.

    check_pattern_rows.py FILE WIDTH HEIGHT ROW...
"""
import sys

import numpy as np
import tifffile


def pattern_row(width, y):
    i = np.arange(width, dtype=np.uint32)
    row = ((i >> 10) * 37 + y).astype(np.uint8)
    row[:4] = [(y >> (8 * k)) & 0xFF for k in range(4)]
    return row


def main():
    path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rows = [int(a) for a in sys.argv[4:]]
    problems = []
    with tifffile.TiffFile(path) as tif:
        page = tif.pages[0]
        if not tif.is_bigtiff:
            problems.append("not a BigTIFF file")
        if page.shape != (height, width):
            problems.append("shape %s" % (page.shape,))
        offsets, counts = page.dataoffsets, page.databytecounts
        if len(offsets) != height:
            problems.append("%d strips" % len(offsets))
        fh = tif.filehandle
        for y in rows:
            fh.seek(offsets[y])
            got = np.frombuffer(fh.read(counts[y]), dtype=np.uint8)
            if counts[y] != width or not np.array_equal(got, pattern_row(width, y)):
                problems.append("row %d at %d differs" % (y, offsets[y]))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
