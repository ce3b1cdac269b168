"""The Python binding's part of the binding tests: makes the calls listed in
tests/bindings/binding_calls.txt and writes their results into the folder
given as the only argument, for run_binding.sh to compare with the C
interface's. Also checks, in Python, what has no C counterpart: the
exceptions' status names, the numpy round trip and an abandoned band loop.

VORTIFF_LIBRARY names the library to load."""
import ctypes
import os
import sys

import numpy

import vortiff

DEPTHS = (1, 4, 8, 24, 32)
WIDTH, HEIGHT = 37, 29


def slot_bytes(argument_type):
    """Bytes an argument takes on the stack of 32-bit x86."""
    pointer_like = (ctypes.c_char_p, ctypes.c_void_p, ctypes._Pointer, ctypes._CFuncPtr)
    if isinstance(argument_type, type) and issubclass(argument_type, pointer_like):
        return 4
    return (ctypes.sizeof(argument_type) + 3) // 4 * 4


def layout_lines():
    lines = []
    records = [("TIFFDotRange", vortiff.DotRange), ("TIFFExtraInfo", vortiff.ExtraInfo),
               ("BitmapInfoHeader", vortiff.BitmapInfoHeader), ("RgbQuad", vortiff.RgbQuad)]
    for name, record in records:
        lines.append("struct %s %d" % (name, ctypes.sizeof(record)))
        for field, field_type in record._fields_:
            lines.append("field %s.%s %d %d" % (name, field, getattr(record, field).offset,
                                               ctypes.sizeof(field_type)))
    for name, (_, arguments) in vortiff.PROTOTYPES.items():
        lines.append("args %s %d" % (name, sum(slot_bytes(a) for a in arguments)))
    lines.append("args ProgressCallback %d" % sum(slot_bytes(a) for a in vortiff.ProgressCallback._argtypes_))
    for enumeration in (vortiff.Status, vortiff.Mode):
        lines.extend("const %s %d" % (member.name, member.value) for member in enumeration)
    return lines


def load_picture(folder, depth):
    def data(suffix):
        with open(os.path.join(folder, "picture-%d.%s" % (depth, suffix)), "rb") as f:
            return f.read()
    header_bytes = data("header")
    header = vortiff.BitmapInfoHeader.from_buffer_copy(header_bytes)
    table = header_bytes[40:]
    palette = [(table[i + 2], table[i + 1], table[i]) for i in range(0, len(table), 4)]
    return vortiff.Bitmap(header, palette, data("bits"), vortiff.ExtraInfo.from_buffer_copy(data("extra")))


def result_bytes(bitmaps):
    return bytes(bitmaps[0].extra) + b"".join(b.header_bytes() + b.bits for b in bitmaps)


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def expect_error(status, call):
    try:
        call()
    except vortiff.VortiffError as error:
        assert error.status == status, error
        assert error.name == status.name and status.name in str(error), error
        return int(error.status)
    raise AssertionError("no VortiffError, expected %s" % status.name)


def check_array_round_trip(folder, depth, picture):
    """Storing the picture's numpy array gives the same file as storing its bitmap."""
    pixels = picture.array()
    assert pixels.shape[:2] == (HEIGHT, WIDTH)
    again = os.path.join(folder, "array-%d.tif" % depth)
    vortiff.store(again, pixels, lzw=True, bit_count=depth if depth <= 8 else None, palette=picture.palette,
                  resolution=(picture.header.biXPelsPerMeter, picture.header.biYPelsPerMeter),
                  extra=picture.extra, cmyk=depth == 32)
    with open(again, "rb") as a, open(os.path.join(folder, "store-%d-lzw.tif" % depth), "rb") as b:
        assert a.read() == b.read(), "depth %d: the array stores another file than its bitmap" % depth
    assert numpy.array_equal(vortiff.read(again).pixels, pixels)
    os.remove(again)


def calls(folder):
    for depth in DEPTHS:
        picture = load_picture(folder, depth)
        for lzw, suffix in ((False, "none"), (True, "lzw")):
            vortiff.store(os.path.join(folder, "store-%d-%s.tif" % (depth, suffix)), picture, lzw=lzw)
        check_array_round_trip(folder, depth, picture)
        lzw_file = os.path.join(folder, "store-%d-lzw.tif" % depth)
        plain_file = os.path.join(folder, "store-%d-none.tif" % depth)
        stride = vortiff.row_stride(depth, WIDTH)
        results = {
            "whole": [vortiff.read(lzw_file)],
            "reduced": [vortiff.read(lzw_file, reduction=3)],
            "window": [vortiff.read(lzw_file, window=(5, 3, 20, 15))],
            "bands-up": list(vortiff.bands(plain_file, stride * 4 + 3)),
            "bands-down": list(vortiff.bands(lzw_file, stride * 6, bottom_up=False)),
        }
        for name, bitmaps in results.items():
            write(folder, "read-%d-%s.out" % (depth, name), result_bytes(bitmaps))

    picture8 = os.path.join(folder, "store-8-lzw.tif")
    seen = []
    cancel = expect_error(vortiff.Status.StatusCancelled,
                          lambda: vortiff.read(picture8, progress=lambda f: seen.append(f) or len(seen) < 3))
    refused = expect_error(vortiff.Status.StatusGroup3Fax,
                           lambda: vortiff.read(os.path.join(folder, "refused-fax3.tif")))
    missing = expect_error(vortiff.Status.StatusOpenFailed,
                           lambda: vortiff.read(os.path.join(folder, "missing.tif")))
    write(folder, "errors.out", b"cancel %d calls %d\nrefused %d\nmissing %d\n" % (cancel, len(seen), refused, missing))


def check_python_only(folder):
    picture8 = os.path.join(folder, "store-8-lzw.tif")
    # Leaving a band loop early closes the read: the next read is not refused.
    for band in vortiff.bands(picture8, vortiff.row_stride(8, WIDTH) * 2):
        assert band.height == 1  # bottom up: the odd row at the bottom first
        break
    assert vortiff.read(picture8).height == HEIGHT
    # An exception in the callback stops the read and comes out of it.
    def failing(fraction):
        raise KeyError("from the callback")
    try:
        vortiff.read(picture8, progress=failing)
        raise AssertionError("the callback's exception was lost")
    except KeyError:
        pass
    assert vortiff.read(picture8).height == HEIGHT
    # Rows shorter than the header says are refused before the library sees them.
    short = load_picture(folder, 24)
    short.bits = short.bits[:-1]
    try:
        vortiff.store(os.path.join(folder, "short.tif"), short)
        raise AssertionError("a short bitmap was stored")
    except ValueError:
        pass
    assert not os.path.exists(os.path.join(folder, "short.tif"))
    # An index too wide for the bit count is refused, not cut to fit.
    try:
        vortiff.store(os.path.join(folder, "wide.tif"), numpy.full((2, 3), 16, numpy.uint8), bit_count=4)
        raise AssertionError("index 16 was stored in 4 bits")
    except ValueError:
        pass
    # A header the library cannot store: its status by name.
    odd = load_picture(folder, 8)
    odd.header.biBitCount = 16
    odd.bits = odd.bits * 2
    expect_error(vortiff.Status.StatusMalformed, lambda: vortiff.store(os.path.join(folder, "odd.tif"), odd))
    # Progress values: 0, 1/T, ... then 1.0 after the last row.
    seen = []
    vortiff.read(picture8, progress=lambda f: seen.append(f) or True)
    assert seen == [float(numpy.float32(i / HEIGHT)) for i in range(HEIGHT)] + [1.0], seen


def expect_raises(kind, call, *words):
    try:
        call()
    except kind as error:
        for word in words:
            assert word in str(error), error
        return error
    raise AssertionError("no %s" % kind.__name__)


def check_names_and_errors(folder):
    picture8 = os.path.join(folder, "store-8-lzw.tif")
    missing = os.path.join(folder, "missing.tif")
    # A missing file, or a store into a missing folder: FileNotFoundError, still a VortiffError.
    for call in (lambda: vortiff.read(missing), lambda: vortiff.query(missing), lambda: list(vortiff.bands(missing, 64)),
                 lambda: vortiff.store(os.path.join(folder, "no-folder", "x.tif"), vortiff.read(picture8))):
        error = expect_raises(FileNotFoundError, call, "StatusOpenFailed")
        assert isinstance(error, vortiff.VortiffError) and error.status == vortiff.Status.StatusOpenFailed
        assert error.errno == 2 and error.filename.endswith(("missing.tif", "x.tif")), error
    # A name too long for the library is its status 10 with no cause guessed.
    long_name = os.path.join(folder, "n" * 300 + ".tif")
    error = expect_raises(vortiff.VortiffError, lambda: vortiff.read(long_name))
    assert not isinstance(error, OSError), error
    if os.geteuid() != 0:  # root may read anything
        locked = os.path.join(folder, "locked.tif")
        vortiff.store(locked, vortiff.read(picture8))
        os.chmod(locked, 0)
        expect_raises(PermissionError, lambda: vortiff.read(locked), "StatusOpenFailed")
        os.chmod(locked, 0o644)
    # Bytes and file objects are not names: TypeError, never a path made of image data.
    with open(picture8, "rb") as f:
        data = f.read()
        for thing in (data, bytearray(data), memoryview(data), f, 42):
            for call in (lambda: vortiff.read(thing), lambda: vortiff.query(thing),
                         lambda: vortiff.store(thing, vortiff.read(picture8))):
                message = str(expect_raises(TypeError, call, "file name"))
                assert len(message) < 300, message
    import pathlib
    assert vortiff.read(pathlib.Path(picture8)).height == HEIGHT
    # A NUL would end the name early and open another file.
    expect_raises(vortiff.VortiffNameError, lambda: vortiff.read(picture8 + "\0.png"), "NUL")
    # Names go out in the ANSI code page, strictly: a character it lacks is refused.
    saved = vortiff._NAME_ENCODING
    vortiff._NAME_ENCODING = "cp1252"  # as "mbcs" on a Western-European Windows
    try:
        assert vortiff._path_bytes("caf\u00e9.tif") == b"caf\xe9.tif"
        error = expect_raises(vortiff.VortiffNameError, lambda: vortiff.read("\u03c0.tif"), "code page")
        assert isinstance(error, ValueError) and error.status == vortiff.Status.StatusOpenFailed
    finally:
        vortiff._NAME_ENCODING = saved
    # Four channels are inks only when asked: RGBA is refused, with the way to drop alpha.
    rgba = numpy.zeros((3, 5, 4), numpy.uint8)
    target = os.path.join(folder, "rgba.tif")
    expect_raises(ValueError, lambda: vortiff.store(target, rgba), "cmyk=True", "[:, :, :3]")
    assert not os.path.exists(target)
    vortiff.store(target, rgba, cmyk=True)
    assert vortiff.query(target)[0].extra.Separated == 1
    vortiff.store(target, rgba[:, :, :3])
    assert vortiff.query(target)[0].bit_count == 24


def main():
    folder = sys.argv[1]
    write(folder, "layout.out", ("\n".join(layout_lines()) + "\n").encode())
    calls(folder)
    check_python_only(folder)
    check_names_and_errors(folder)
    print("python binding: calls made, Python-only checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
