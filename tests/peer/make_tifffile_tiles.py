#!/usr/bin/python3
"""Writes raw pixel rows as an uncompressed tiled TIFF file with tifffile.

The raw rows hold one byte per sample. The palette kind takes a 768-byte
file of 16-bit colour-map values (little-endian: all reds, greens, blues)."""
import argparse

import numpy
import tifffile

parser = argparse.ArgumentParser()
parser.add_argument("--kind", choices=["rgb", "palette", "cmyk"], required=True)
parser.add_argument("--size", type=int, nargs=2, required=True)
parser.add_argument("--tile", type=int, nargs=2, required=True, help="width and length")
parser.add_argument("--byteorder", choices=["<", ">"], default="<")
parser.add_argument("--raw", required=True)
parser.add_argument("--colormap")
parser.add_argument("out")
args = parser.parse_args()

width, height = args.size
samples = {"rgb": 3, "palette": 1, "cmyk": 4}[args.kind]
data = numpy.fromfile(args.raw, dtype=numpy.uint8).reshape(height, width, samples)
options = {"tile": (args.tile[1], args.tile[0]), "byteorder": args.byteorder, "metadata": None}
if args.kind == "palette":
    colormap = numpy.fromfile(args.colormap, dtype="<u2").reshape(3, -1)
    tifffile.imwrite(args.out, data[:, :, 0], photometric="palette", colormap=colormap, **options)
elif args.kind == "cmyk":
    tifffile.imwrite(args.out, data, photometric="separated", **options)
else:
    tifffile.imwrite(args.out, data, photometric="rgb", **options)
