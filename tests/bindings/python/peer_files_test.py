"""The Python binding on files that other programs write: Pillow, libtiff's
tiffcp (`-c lzw:2`, horizontal differencing) and tifffile. Each must read,
whole, reduced, through windows (also ones that start right of column 0)
and in bands, to the pixels that Pillow decodes; a read followed by a store
must give a file that Pillow decodes to the same pixels; to_pil() and
from_pil() must agree with Pillow. The files come from ../peer_files.py. Writes its files into the folder given
as the only argument. VORTIFF_LIBRARY names the library to load."""
import os
import shutil
import sys

import numpy
from PIL import Image

import vortiff

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from peer_files import HEIGHT, peer_files, pillow_pixels, refused_differencing_file  # noqa: E402

WINDOWS = [(0, 0, 44, 30), (7, 2, 38, 29), (1, 0, 1, 30), (44, 30, 60, 40), (20, 5, 100, 12)]


def colours(bitmap):
    """The bitmap's pixels as Pillow gives them: indices through the palette."""
    pixels = bitmap.array()
    if bitmap.bit_count <= 8:
        return numpy.array(bitmap.palette, dtype=numpy.uint8)[pixels]
    return pixels


def clipped(expected, window):
    c0, r0, c1, r1 = window
    return expected[r0:r1 + 1, c0:c1 + 1]


def check_reads(name, path, expected, differenced):
    whole = vortiff.read(path)
    assert numpy.array_equal(colours(whole), expected), "%s: whole image differs from Pillow's" % name
    assert whole.extra.Predictor == 1, "%s: the pixels still say they are differenced" % name
    assert (vortiff.query(path)[0].extra.Predictor == 2) == differenced, name
    for reduction in (2, 3, 7):
        reduced = colours(vortiff.read(path, reduction=reduction))
        assert numpy.array_equal(reduced, expected[::reduction, ::reduction]), "%s: /%d differs" % (name, reduction)
    for window in WINDOWS:
        got = colours(vortiff.read(path, window=window))
        assert numpy.array_equal(got, clipped(expected, window)), "%s: window %s differs" % (name, window)
    size = vortiff.query(path)[1]
    for bottom_up in (True, False):
        bands = [colours(b) for b in vortiff.bands(path, size // HEIGHT * 4, bottom_up=bottom_up)]
        if bottom_up:
            bands.reverse()
        assert len(bands) > 1 and numpy.array_equal(numpy.concatenate(bands), expected), "%s: bands differ" % name


def check_stores(folder, name, path, expected):
    for lzw in (False, True):
        again = os.path.join(folder, "again.tif")
        vortiff.store(again, vortiff.read(path), lzw=lzw)
        assert numpy.array_equal(pillow_pixels(again), expected), "%s: read and stored, Pillow sees others" % name
    image = vortiff.read(path).to_pil()
    seen = numpy.asarray(image if image.mode == "CMYK" else image.convert("RGB"))
    assert numpy.array_equal(seen, expected), "%s: to_pil() differs from Pillow's decode" % name
    with Image.open(path) as decoded:
        decoded.load()
        from_pil = vortiff.from_pil(decoded)
    again = os.path.join(folder, "from-pil.tif")
    vortiff.store(again, from_pil)
    assert numpy.array_equal(colours(vortiff.read(again)), expected), "%s: from_pil() stores others" % name


def check_without_numpy(name, path):
    """The rows undone without numpy are the same bytes; .pixels is then bytes."""
    with_numpy = vortiff.read(path)
    saved = sys.modules.get("numpy")
    sys.modules["numpy"] = None  # import numpy now raises ImportError
    try:
        plain = vortiff.read(path)
        reduced = vortiff.read(path, reduction=3)
        pixels = plain.pixels
    finally:
        sys.modules["numpy"] = saved
    assert plain.bits == with_numpy.bits, "%s: the rows undone without numpy differ" % name
    assert reduced.bits == vortiff.read(path, reduction=3).bits, "%s: reduced without numpy differs" % name
    assert isinstance(pixels, bytes) and pixels == plain.bits, "%s: .pixels without numpy is not the rows" % name


def check_refused_differencing(folder):
    """Differencing of 1-bit samples cannot be undone: refused, never passed on."""
    path = refused_differencing_file(folder)
    for call in (lambda: vortiff.read(path), lambda: vortiff.read(path, reduction=2),
                 lambda: list(vortiff.bands(path, 8))):
        try:
            call()
        except vortiff.VortiffError as error:
            assert error.status == vortiff.Status.StatusUnsupported, error
            assert "differencing" in str(error), error
            continue
        raise AssertionError("differenced 1-bit samples were delivered")


def main():
    folder = sys.argv[1]
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    files = peer_files(folder)
    for name, path, differenced in files:
        expected = pillow_pixels(path)
        check_reads(name, path, expected, differenced)
        check_stores(folder, name, path, expected)
        if differenced:
            check_without_numpy(name, path)
    check_refused_differencing(folder)
    print("python binding: %d peer files read and stored as Pillow decodes them" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
