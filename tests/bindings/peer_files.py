"""TIFF files that other programs write, for every binding's tests: Pillow,
libtiff's tiffcp (`-c lzw:2`, horizontal differencing) and tifffile.

    peer_files.py DIR   writes each file as DIR/NAME.tif, Pillow's decode of
                        it as DIR/NAME.pixels (rows from the top; red, green,
                        blue per pixel, or the four inks of a CMYK file), and
                        DIR/peers.txt, one line per file:
                        NAME WIDTH HEIGHT CHANNELS DIFFERENCED(0/1).
                        Also DIR/refused-1bit-predictor.tif, a bilevel file
                        whose differencing no binding can undo.

Imported, peer_files(folder) gives (description, path, differenced)."""
import os
import subprocess
import sys

import numpy
from PIL import Image

WIDTH, HEIGHT = 45, 31


def picture(mode):
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH]
    planes = [(x * 5 + y * 3 + c * 70 + (x > 30) * 90 + (x * y) % 7) % 256 for c in range(4)]
    if mode == "1":
        return Image.fromarray(((x + y) % 3 == 0) | (x > 30)).convert("1")
    if mode == "P":
        image = Image.fromarray(planes[0].astype(numpy.uint8), "L").convert("P")
        image.putpalette([(i * 7) % 256 for i in range(768)])
        return image
    return Image.fromarray(numpy.stack(planes[:len(mode)], axis=2).astype(numpy.uint8), mode)


def pillow_file(folder, name, mode, **options):
    path = os.path.join(folder, name)
    picture(mode).save(path, "TIFF", **options)
    return path


def tiffcp_file(folder, name, mode, *options):
    source = pillow_file(folder, "source-" + name, mode)
    path = os.path.join(folder, name)
    subprocess.run(["tiffcp"] + list(options) + [source, path], check=True)
    os.remove(source)
    return path


def tifffile_file(folder, name, mode, **options):
    import tifffile
    path = os.path.join(folder, name)
    data = numpy.asarray(picture(mode))
    if mode == "P":
        table = numpy.asarray(picture(mode).getpalette()[:768], dtype=numpy.uint16).reshape(256, 3).T * 257
        tifffile.imwrite(path, data, photometric="palette", colormap=table, **options)
    else:
        tifffile.imwrite(path, data, photometric={"RGB": "rgb", "CMYK": "separated"}[mode], **options)
    return path


def peer_files(folder):
    """(description, path, differenced) of every peer file that the library reads."""
    lzw2 = {"compression": "tiff_lzw", "tiffinfo": {317: 2}}
    files = [
        ("pillow RGB LZW with predictor", pillow_file(folder, "p-rgb-lzw2.tif", "RGB", **lzw2), True),
        ("pillow P LZW with predictor", pillow_file(folder, "p-p-lzw2.tif", "P", **lzw2), True),
        ("pillow CMYK LZW with predictor", pillow_file(folder, "p-cmyk-lzw2.tif", "CMYK", **lzw2), True),
        ("pillow RGB", pillow_file(folder, "p-rgb.tif", "RGB"), False),
        ("pillow 1-bit LZW", pillow_file(folder, "p-1-lzw.tif", "1", compression="tiff_lzw"), False),
        ("tiffcp RGB lzw:2", tiffcp_file(folder, "c-rgb-lzw2.tif", "RGB", "-c", "lzw:2"), True),
        ("tiffcp P lzw:2, big-endian, 4 rows a strip",
         tiffcp_file(folder, "c-p-lzw2.tif", "P", "-c", "lzw:2", "-B", "-r", "4"), True),
        ("tiffcp CMYK lzw:2", tiffcp_file(folder, "c-cmyk-lzw2.tif", "CMYK", "-c", "lzw:2", "-r", "7"), True),
    ]
    try:
        import tifffile  # noqa: F401
    except ImportError:
        print("peer files: tifffile is not installed, its files are left out")
        return files
    # tifffile needs imagecodecs for LZW (and so for its predictor); its
    # uncompressed files still bring their own layout and byte order.
    files += [
        ("tifffile RGB, big-endian, 4 rows a strip",
         tifffile_file(folder, "t-rgb.tif", "RGB", byteorder=">", rowsperstrip=4), False),
        ("tifffile CMYK", tifffile_file(folder, "t-cmyk.tif", "CMYK"), False),
        ("tifffile palette", tifffile_file(folder, "t-p.tif", "P", rowsperstrip=5), False),
    ]
    return files


def refused_differencing_file(folder):
    """A bilevel LZW file that says Predictor 2: 1-bit differencing cannot be undone."""
    path = pillow_file(folder, "refused-1bit-predictor.tif", "1", compression="tiff_lzw")
    subprocess.run(["tiffset", "-s", "317", "2", path], check=True)
    return path


def pillow_pixels(path):
    """Pillow's decode: red-green-blue, or the inks of a CMYK file."""
    with Image.open(path) as image:
        image.load()
        return numpy.asarray(image if image.mode == "CMYK" else image.convert("RGB"))


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    lines = []
    for _, path, differenced in peer_files(folder):
        name = os.path.splitext(os.path.basename(path))[0]
        pixels = pillow_pixels(path)
        with open(os.path.join(folder, name + ".pixels"), "wb") as f:
            f.write(pixels.tobytes())
        lines.append("%s %d %d %d %d" % (name, pixels.shape[1], pixels.shape[0], pixels.shape[2], differenced))
    refused_differencing_file(folder)
    with open(os.path.join(folder, "peers.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
