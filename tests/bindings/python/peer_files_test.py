"""The Python binding on files that other programs write: Pillow, libtiff's
tiffcp (`-c lzw:2`, horizontal differencing) and tifffile. Each must read,
whole, reduced, through windows (also ones that start right of column 0)
and in bands, to the pixels that Pillow decodes; a read followed by a store
must give a file that Pillow decodes to the same pixels; to_pil() and
from_pil() must agree with Pillow. Writes its files into the folder given
as the only argument. VORTIFF_LIBRARY names the library to load."""
import os
import shutil
import subprocess
import sys

import numpy
from PIL import Image

import vortiff

WIDTH, HEIGHT = 45, 31
WINDOWS = [(0, 0, 44, 30), (7, 2, 38, 29), (1, 0, 1, 30), (44, 30, 60, 40), (20, 5, 100, 12)]


def picture(mode):
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH]
    planes = [(x * 5 + y * 3 + c * 70 + (x > 30) * 90 + (x * y) % 7) % 256 for c in range(4)]
    if mode == "1":
        return Image.fromarray(((x + y) % 3 == 0) | (x > 30)).convert("1")
    if mode == "P":
        image = Image.fromarray(planes[0].astype(numpy.uint8), "L").convert("P")
        image.putpalette([(i * 7) % 256 for i in range(768)])
        return image
    bands = len(mode)
    return Image.fromarray(numpy.stack(planes[:bands], axis=2).astype(numpy.uint8), mode)


def pillow_file(folder, name, mode, **options):
    path = os.path.join(folder, name)
    picture(mode).save(path, "TIFF", **options)
    return path


def tiffcp_file(folder, name, mode, *options):
    source = pillow_file(folder, "source-" + name, mode)
    path = os.path.join(folder, name)
    subprocess.run(["tiffcp"] + list(options) + [source, path], check=True)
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
    """(name, path, differenced) of every peer file that the library reads."""
    files = [
        ("pillow RGB LZW with predictor", pillow_file(folder, "p-rgb-lzw2.tif", "RGB", compression="tiff_lzw",
                                                      tiffinfo={317: 2}), True),
        ("pillow P LZW with predictor", pillow_file(folder, "p-p-lzw2.tif", "P", compression="tiff_lzw",
                                                    tiffinfo={317: 2}), True),
        ("pillow CMYK LZW with predictor", pillow_file(folder, "p-cmyk-lzw2.tif", "CMYK", compression="tiff_lzw",
                                                       tiffinfo={317: 2}), True),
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
        print("python binding: tifffile is not installed, its files are left out")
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


def pillow_pixels(path):
    with Image.open(path) as image:
        image.load()
        return numpy.asarray(image if image.mode == "CMYK" else image.convert("RGB"))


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
    path = pillow_file(folder, "p-1-lzw2.tif", "1", compression="tiff_lzw")
    subprocess.run(["tiffset", "-s", "317", "2", path], check=True)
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
