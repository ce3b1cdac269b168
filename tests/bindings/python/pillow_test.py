"""The Python binding's reads against Pillow's decode of the same files.

Pillow writes each kind of file below; what the library accepts must read,
whole, reduced and through a window, to the pixels that Pillow decodes; what
it refuses must be refused with the status of the table. Writes its files
into the folder given as the only argument. VORTIFF_LIBRARY names the
library to load."""
import os
import shutil
import sys

import numpy
from PIL import Image

import vortiff

WIDTH, HEIGHT = 45, 31
S = vortiff.Status

# Pillow mode, Pillow compression, the status a read must give (None: read it).
CASES = [
    # Pillow's uncompressed bilevel files give neither SamplesPerPixel nor
    # BitsPerSample; both default to 1.
    ("1", None, None), ("1", "tiff_lzw", None), ("1", "packbits", None),
    ("1", "group3", S.StatusGroup3Fax), ("1", "group4", S.StatusGroup4Fax),
    ("L", None, S.StatusUnsupported), ("L", "tiff_lzw", S.StatusUnsupported),
    ("P", None, None), ("P", "tiff_lzw", None), ("P", "packbits", None),
    ("RGB", None, None), ("RGB", "tiff_lzw", None), ("RGB", "packbits", None),
    ("CMYK", None, None), ("CMYK", "tiff_lzw", None), ("CMYK", "packbits", None),
    ("1", "tiff_adobe_deflate", None), ("P", "tiff_adobe_deflate", None),
    ("RGB", "tiff_adobe_deflate", None), ("CMYK", "tiff_adobe_deflate", None),
    ("RGBA", None, S.StatusUnsupported), ("I;16", None, S.StatusUnsupported),
]


def picture(mode):
    """Gradients with a hard edge, in Pillow's own form for `mode`."""
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH]
    planes = [(x * 5 + y * 3 + c * 70 + (x > 30) * 90) % 256 for c in range(4)]
    if mode == "1":
        return Image.fromarray(((x + y) % 3 == 0) | (x > 30)).convert("1")
    if mode == "I;16":
        return Image.fromarray((planes[0] * 257).astype(numpy.uint16), "I;16")
    bands = len(mode) if mode in ("RGB", "RGBA", "CMYK") else 1
    stacked = numpy.stack(planes[:bands], axis=2).astype(numpy.uint8)
    if bands == 1:
        image = Image.fromarray(stacked[:, :, 0], "L")
        if mode == "P":
            image = image.convert("P")
            image.putpalette([(i * 7) % 256 for i in range(768)])
        return image
    return Image.fromarray(stacked, mode)


def expected_pixels(image):
    """What the library delivers for Pillow's image: colour-table indices
    turned into red-green-blue for palette and grey images, the inks as
    stored for CMYK."""
    if image.mode == "CMYK":
        return numpy.asarray(image)
    return numpy.asarray(image.convert("RGB"))


def delivered_pixels(bitmap):
    pixels = bitmap.array()
    if bitmap.bit_count <= 8:
        palette = numpy.array(bitmap.palette, dtype=numpy.uint8)
        return palette[pixels]
    return pixels


def check_case(folder, mode, compression, refusal):
    name = "%s-%s" % (mode.replace(";", ""), compression or "none")
    path = os.path.join(folder, name + ".tif")
    picture(mode).save(path, "TIFF", compression=compression)
    with Image.open(path) as decoded:
        decoded.load()
        expected = expected_pixels(decoded)
    if refusal is not None:
        try:
            vortiff.read(path)
        except vortiff.VortiffError as error:
            assert error.status == refusal, "%s: %s, expected %s" % (name, error, refusal.name)
            return
        raise AssertionError("%s: read, expected %s" % (name, refusal.name))
    whole = delivered_pixels(vortiff.read(path))
    assert numpy.array_equal(whole, expected), "%s: whole image differs from Pillow's" % name
    reduced = delivered_pixels(vortiff.read(path, reduction=4))
    assert numpy.array_equal(reduced, expected[::4, ::4]), "%s: reduced image differs" % name
    window = delivered_pixels(vortiff.read(path, window=(7, 2, 38, 29)))
    assert numpy.array_equal(window, expected[2:30, 7:39]), "%s: window differs" % name
    _, size = vortiff.query(path)
    bands = [delivered_pixels(b) for b in vortiff.bands(path, size // HEIGHT * 5, bottom_up=False)]
    assert len(bands) > 1 and numpy.array_equal(numpy.concatenate(bands), expected), "%s: bands differ" % name


def main():
    folder = sys.argv[1]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    for mode, compression, refusal in CASES:
        check_case(folder, mode, compression, refusal)
    print("python binding: %d Pillow files read as Pillow decodes them or refused as expected" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
