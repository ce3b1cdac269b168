"""Reads a TIFF file with Pillow and writes what it decoded, for the store peer tests.

The output holds one text line "MODE WIDTH HEIGHT", then Pillow's raw pixels
(one byte per colour-table index, or per sample).
"""
import sys

from PIL import Image


def main():
    source, out = sys.argv[1], sys.argv[2]
    with Image.open(source) as image:
        image.load()
        head = "%s %d %d\n" % (image.mode, image.width, image.height)
        with open(out, "wb") as f:
            f.write(head.encode("ascii"))
            f.write(image.tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
