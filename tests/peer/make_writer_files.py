"""Writes TIFF files as ImageMagick and tifffile write them, for the reader's
peer tests: greyscale of 2 to 16 bits, 16-bit colour, alpha and other extra
samples, separate planes, both byte orders, the compressions the reader
takes. Each writer that is not installed is left out. Compression is always
named: ImageMagick otherwise picks Deflate, which is not read yet. The names
of the files made go to made.txt in the folder given as the only argument."""
import os
import shutil
import subprocess
import sys

import numpy
from PIL import Image

WIDTH, HEIGHT = 45, 23


def planes(count, scale=1):
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH]
    return [((x * 5 + y * 3 + c * 70 + (x > 30) * 90) % 256) * scale + (x * 7 + c) % scale for c in range(count)]


def tifffile_files(folder):
    try:
        import tifffile
    except ImportError:
        return []
    wide = numpy.stack(planes(4, 257), axis=2).astype(numpy.uint16)
    narrow = numpy.stack(planes(4), axis=2).astype(numpy.uint8)
    cases = [
        ("tifffile-grey16.tif", wide[:, :, 0], {"photometric": "minisblack"}),
        ("tifffile-grey16-mm.tif", wide[:, :, 0], {"photometric": "minisblack", "byteorder": ">"}),
        ("tifffile-rgb16-strips.tif", wide[:, :, :3], {"photometric": "rgb", "rowsperstrip": 5}),
        ("tifffile-rgb16-planes-mm.tif", numpy.moveaxis(wide[:, :, :3], 2, 0),
         {"photometric": "rgb", "planarconfig": "separate", "byteorder": ">", "rowsperstrip": 4}),
        ("tifffile-rgba8.tif", narrow, {"photometric": "rgb", "extrasamples": ["unassalpha"]}),
        ("tifffile-rgba8-planes.tif", numpy.moveaxis(narrow, 2, 0),
         {"photometric": "rgb", "planarconfig": "separate", "extrasamples": ["assocalpha"], "rowsperstrip": 6}),
        ("tifffile-grey8-alpha-mm.tif", narrow[:, :, :2],
         {"photometric": "minisblack", "extrasamples": ["unassalpha"], "byteorder": ">"}),
        ("tifffile-cmyk16.tif", wide, {"photometric": "separated"}),
    ]
    made = []
    for name, data, options in cases:
        tifffile.imwrite(os.path.join(folder, name), data, **options)
        made.append(name)
    return made


def imagemagick_files(folder):
    if shutil.which("convert") is None:
        return []
    rgb = os.path.join(folder, "source-rgb.png")
    rgba = os.path.join(folder, "source-rgba.png")
    grey = os.path.join(folder, "source-grey.png")
    Image.fromarray(numpy.stack(planes(3), axis=2).astype(numpy.uint8), "RGB").save(rgb)
    Image.fromarray(numpy.stack(planes(4), axis=2).astype(numpy.uint8), "RGBA").save(rgba)
    Image.fromarray(planes(1)[0].astype(numpy.uint8), "L").save(grey)
    cases = [
        ("im-grey2.tif", grey, ["-depth", "2", "-type", "Grayscale", "-compress", "None"]),
        ("im-grey4-lzw-mm.tif", grey, ["-depth", "4", "-type", "Grayscale", "-compress", "LZW", "-endian", "MSB"]),
        ("im-grey8-packbits.tif", grey, ["-depth", "8", "-type", "Grayscale", "-compress", "RLE"]),
        ("im-grey16-lzw-predictor.tif", grey, ["-depth", "16", "-type", "Grayscale", "-compress", "LZW",
                                               "-define", "tiff:predictor=2"]),
        # What -type Bilevel and -monochrome write without -depth 1: 8-bit grey.
        ("im-bilevel.tif", rgb, ["-type", "Bilevel", "-compress", "None"]),
        ("im-monochrome.tif", rgb, ["-monochrome", "-compress", "LZW"]),
        ("im-grey-alpha.tif", rgba, ["-type", "GrayscaleAlpha", "-compress", "LZW"]),
        ("im-rgba-planes-lzw.tif", rgba, ["-interlace", "Plane", "-compress", "LZW"]),
        ("im-rgb16-packbits-mm.tif", rgb, ["-depth", "16", "-compress", "RLE", "-endian", "MSB"]),
        ("im-rgb16-planes.tif", rgb, ["-depth", "16", "-interlace", "Plane", "-compress", "None",
                                         "-define", "tiff:rows-per-strip=7"]),
        ("im-rgb8-lzw-predictor.tif", rgb, ["-compress", "LZW", "-define", "tiff:predictor=2"]),
        ("im-cmyk16-lzw.tif", rgb, ["-colorspace", "CMYK", "-depth", "16", "-compress", "LZW"]),
        ("im-palette2.tif", rgb, ["-colors", "4", "-type", "Palette", "-depth", "2", "-compress", "None"]),
    ]
    made = []
    for name, source, options in cases:
        out = os.path.join(folder, name)
        done = subprocess.run(["convert", source] + options + [out], capture_output=True, text=True)
        if done.returncode != 0:
            raise SystemExit("convert %s failed: %s" % (name, done.stderr))
        made.append(name)
    return made


def main():
    folder = sys.argv[1]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    made = tifffile_files(folder) + imagemagick_files(folder)
    with open(os.path.join(folder, "made.txt"), "w") as out:
        out.write("".join(name + "\n" for name in made))
    return 0


if __name__ == "__main__":
    sys.exit(main())
