"""Writes a TIFF file with Pillow from a raw raster, for the reader's peer tests.

The raw rows are packed as TIFF packs them: for mode "1" one bit per pixel,
most significant first, each row padded to a byte (1 is white); otherwise one
byte per sample. Mode "P" takes a 768-byte palette (red, green, blue per entry).
"""
import argparse
import sys

from PIL import Image

COMPRESSIONS = {
    "none": None,
    "tiff_lzw": "tiff_lzw",
    "packbits": "packbits",
    "tiff_adobe_deflate": "tiff_adobe_deflate",
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", required=True, choices=["1", "P", "RGB", "CMYK"])
    parser.add_argument("--size", required=True, nargs=2, type=int)
    parser.add_argument("--compression", required=True, choices=sorted(COMPRESSIONS))
    parser.add_argument("--raw", required=True)
    parser.add_argument("--palette")
    parser.add_argument("--dpi", type=int)
    parser.add_argument("--strip-size", type=int)
    parser.add_argument("out")
    args = parser.parse_args()

    with open(args.raw, "rb") as f:
        raw = f.read()
    image = Image.frombytes(args.mode, tuple(args.size), raw)
    if args.mode == "P":
        with open(args.palette, "rb") as f:
            image.putpalette(f.read(), "RGB")

    options = {"compression": COMPRESSIONS[args.compression]}
    if args.dpi:
        options["dpi"] = (args.dpi, args.dpi)
    if args.strip_size:
        options["strip_size"] = args.strip_size
    image.save(args.out, "TIFF", **options)
    return 0


if __name__ == "__main__":
    sys.exit(main())
