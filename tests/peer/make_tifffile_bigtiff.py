#!/usr/bin/python3
"""Writes raw pixel rows as an uncompressed BigTIFF file with tifffile.

The palette kind gets a 16-bit colour map whose value i (reds, then greens,
then blues) is i * 9973 mod 65536."""
import argparse

import numpy
import tifffile

parser = argparse.ArgumentParser()
parser.add_argument("--kind", choices=["rgb", "palette", "cmyk"], required=True)
parser.add_argument("--size", type=int, nargs=2, required=True)
parser.add_argument("--byteorder", choices=["<", ">"], default="<")
parser.add_argument("--rows-per-strip", type=int, default=0)
parser.add_argument("--raw", required=True)
parser.add_argument("out")
args = parser.parse_args()

width, height = args.size
samples = {"rgb": 3, "palette": 1, "cmyk": 4}[args.kind]
data = numpy.fromfile(args.raw, dtype=numpy.uint8).reshape(height, width, samples)
options = {"bigtiff": True, "byteorder": args.byteorder, "metadata": None}
if args.rows_per_strip:
    options["rowsperstrip"] = args.rows_per_strip
if args.kind == "palette":
    colormap = (numpy.arange(768, dtype=numpy.uint32) * 9973 % 65536).astype(numpy.uint16).reshape(3, 256)
    tifffile.imwrite(args.out, data[:, :, 0], photometric="palette", colormap=colormap, **options)
elif args.kind == "cmyk":
    tifffile.imwrite(args.out, data, photometric="separated", **options)
else:
    tifffile.imwrite(args.out, data, photometric="rgb", **options)
