"""Reads a stored TIFF file with tifffile and with Pillow and holds both
against the rows it must hold (the TIFF rows as the store packs them, top row
first). Prints what differs and exits 1; exits 0 when both agree. tifffile
decodes LZW only with the imagecodecs package: without it, tifffile reads
an LZW file's directory and Pillow alone its pixels.

    check_peer_pixels.py FILE RAW BITS WIDTH HEIGHT [bigtiff|classic]
"""
import sys

import numpy as np
import tifffile
from PIL import Image


def expected_pixels(raw, bits, width, height):
    rows = np.frombuffer(raw, dtype=np.uint8).reshape(height, -1)
    if bits == 1:
        return np.unpackbits(rows, axis=1)[:, :width]
    if bits == 4:
        nibbles = np.stack([rows >> 4, rows & 15], axis=2).reshape(height, -1)
        return nibbles[:, :width]
    if bits == 8:
        return rows
    return rows.reshape(height, width, bits // 8)


def lzw_available():
    try:
        import imagecodecs  # noqa: F401
    except ImportError:
        return False
    return True


def main():
    path, raw_path, bits, width, height = sys.argv[1:6]
    kind = sys.argv[6] if len(sys.argv) > 6 else ""
    bits, width, height = int(bits), int(width), int(height)
    with open(raw_path, "rb") as f:
        want = expected_pixels(f.read(), bits, width, height)
    problems = []
    with tifffile.TiffFile(path) as tif:
        if kind and tif.is_bigtiff != (kind == "bigtiff"):
            problems.append("tifffile: is_bigtiff is %s" % tif.is_bigtiff)
        page = tif.pages[0]
        if page.shape != want.shape:
            problems.append("tifffile: shape %s, want %s" % (page.shape, want.shape))
        elif page.compression == 1 or lzw_available():
            got = page.asarray()
            if got.dtype == bool:
                got = got.astype(np.uint8)
            if not np.array_equal(got, want):
                problems.append("tifffile: pixels differ")
    with Image.open(path) as im:
        im.load()
        got = np.asarray(im)
        if got.dtype == bool:
            got = got.astype(np.uint8)
        if got.shape != want.shape or not np.array_equal(got, want):
            problems.append("Pillow: pixels differ (mode %s, shape %s, want %s)" % (im.mode, got.shape, want.shape))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
