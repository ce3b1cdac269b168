"""Vortiff for Python: read the first image of a TIFF file, store a bitmap as TIFF.

A ctypes binding of the library's three functions (no compiled extension):

    import vortiff
    header, palette, pixels = vortiff.read("scan.tif")           # whole image
    small = vortiff.read("scan.tif", reduction=4)                # every 4th row and column
    part = vortiff.read("scan.tif", window=(100, 50, 499, 349))  # columns 100-499, rows 50-349
    for band in vortiff.bands("huge.tif", 1 << 20):              # 1 MiB at a time, bottom up
        ...
    vortiff.store("copy.tif", part, lzw=True)

`pixels` is a numpy.ndarray of uint8 when numpy is installed: (rows,
columns) colour-table indices for 1, 4 and 8 bits, (rows, columns, 3)
red-green-blue for 24 bits, (rows, columns, 4) the four inks for 32 bits,
rows from the top. Without numpy it is `bytes`: the bitmap's rows as the
library exchanges them (bottom row first, each padded to 4 bytes). Where
Pillow is installed, `bitmap.to_pil()` gives a PIL image and
`vortiff.from_pil(image)` a Bitmap to store.

The pixels are the image's: files with horizontal differencing (Predictor 2,
as LZW files from most writers carry it) are undone here, for whole reads,
windows, reductions and bands alike; the C interface hands such samples on
as stored. Only 8-bit samples are undone; differencing of 1- or 4-bit
samples is refused.

Every failure raises VortiffError, which carries the library's status by
name and number; a missing file is also a FileNotFoundError, one that may
not be read or written also a PermissionError. A file name is a str or an
os.PathLike (bytes and file objects are refused with TypeError); on Windows
it is passed in the process's ANSI code page, and a name that the code page
cannot hold raises VortiffNameError instead of opening another file.

The library is looked for in this order: the path given to load_library(),
the VORTIFF_LIBRARY environment variable, beside this module, then the
loader's usual search path. The library keeps module-wide state: one call at
a time in a process, never from inside a progress callback.
"""
import ctypes
import ctypes.util
import enum
import errno
import itertools
import os
import sys

__version__ = "1.0.0"
__all__ = [
    "Status", "Mode", "StoreMode", "DotRange", "ExtraInfo", "BitmapInfoHeader", "RgbQuad",
    "ProgressCallback", "VortiffError", "VortiffFileNotFoundError", "VortiffPermissionError", "VortiffNameError",
    "Bitmap", "load_library", "read", "bands", "store", "query", "row_stride", "from_pil",
]


class Status(enum.IntEnum):
    """The result of ReadTIFF and StoreTIFF."""
    StatusOk = 0
    StatusFieldConflict = 1
    StatusShortTransfer = 2
    StatusNoMemory = 3
    StatusUnsupported = 4
    StatusMalformed = 5
    StatusDataExhausted = 6
    StatusBadCodeStream = 7
    StatusOpenFailed = 10
    StatusBadReduction = 11
    StatusWrongSequence = 12
    StatusModeRefused = 13
    StatusBufferTooSmall = 14
    StatusPartMismatch = 15
    StatusBadStoreMode = 16
    StatusGroup3Fax = 17
    StatusGroup4Fax = 18
    StatusPredictorReduced = 19
    StatusImageTooLarge = 20
    StatusCancelled = 30
    StatusMoreToCome = 100
    StatusCloseRequest = 200  # internal: a call with a null header returns 0


class Mode(enum.IntEnum):
    """ReadTIFF modes."""
    ModeQuery = 0
    ModeTopDown = 1
    ModeBottomUp = 2
    ModeNextBand = 3
    ModeWindow = 4


class StoreMode(enum.IntEnum):
    """StoreTIFF modes: compression, and whether more parts follow."""
    Uncompressed = 0
    Lzw = 1
    UncompressedMoreParts = 100
    LzwMoreParts = 101


class DotRange(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("Low", ctypes.c_uint16), ("High", ctypes.c_uint16)]


class ExtraInfo(ctypes.Structure):
    """TIFFExtraInfo: 20 bytes, filled by a read, passed by value to a store."""
    _pack_ = 1
    _fields_ = [("Separated", ctypes.c_uint8), ("Reserved", ctypes.c_uint8),
                ("DotRange", DotRange * 4), ("Predictor", ctypes.c_uint16)]


class BitmapInfoHeader(ctypes.Structure):
    """The 40-byte Windows BITMAPINFOHEADER."""
    _pack_ = 1
    _fields_ = [("biSize", ctypes.c_uint32), ("biWidth", ctypes.c_int32), ("biHeight", ctypes.c_int32),
                ("biPlanes", ctypes.c_uint16), ("biBitCount", ctypes.c_uint16),
                ("biCompression", ctypes.c_uint32), ("biSizeImage", ctypes.c_uint32),
                ("biXPelsPerMeter", ctypes.c_int32), ("biYPelsPerMeter", ctypes.c_int32),
                ("biClrUsed", ctypes.c_uint32), ("biClrImportant", ctypes.c_uint32)]


class RgbQuad(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("rgbBlue", ctypes.c_uint8), ("rgbGreen", ctypes.c_uint8), ("rgbRed", ctypes.c_uint8),
                ("rgbReserved", ctypes.c_uint8)]


# The header and the largest colour table (256 entries) in one buffer.
HEADER_BUFFER_SIZE = 40 + 256 * 4

if sys.platform == "win32":
    _FUNCTYPE, _Library = ctypes.WINFUNCTYPE, ctypes.WinDLL
else:
    _FUNCTYPE, _Library = ctypes.CFUNCTYPE, ctypes.CDLL

# uint8_t Progress(float Fraction), stdcall on 32-bit Windows.
ProgressCallback = _FUNCTYPE(ctypes.c_uint8, ctypes.c_float)

# Name: (result, argument types), as the C header declares them.
PROTOTYPES = {
    "ReadTIFF": (ctypes.c_uint32, [ctypes.c_char_p, ctypes.c_uint32, ctypes.c_int32,
                                   ctypes.POINTER(ctypes.c_int32), ctypes.POINTER(ExtraInfo),
                                   ctypes.c_void_p, ctypes.c_void_p, ProgressCallback]),
    "StoreTIFF": (ctypes.c_uint32, [ctypes.c_char_p, ctypes.c_uint32, ExtraInfo, ctypes.c_void_p,
                                    ctypes.c_void_p, ProgressCallback]),
    "SetTIFFWindow": (None, [ctypes.c_uint32] * 4),
}


class VortiffError(Exception):
    """A call that the library refused or that failed; `status` is its code."""

    def __init__(self, status, what):
        try:
            self.status = Status(status)
            self.name = self.status.name
        except ValueError:
            self.status = status
            self.name = "status %d" % status
        self.what = what
        super().__init__("%s: %s (%d)" % (what, self.name, int(status)))


class VortiffFileNotFoundError(VortiffError, FileNotFoundError):
    """Status 10 for a file (or, for a store, a folder) that does not exist."""

    def __init__(self, status, what, path):
        VortiffError.__init__(self, status, what)
        self.errno, self.strerror, self.filename = errno.ENOENT, "%s: no such file or folder" % self, path


class VortiffPermissionError(VortiffError, PermissionError):
    """Status 10 for a file (or folder) that this process may not read or write."""

    def __init__(self, status, what, path):
        VortiffError.__init__(self, status, what)
        self.errno, self.strerror, self.filename = errno.EACCES, "%s: permission denied" % self, path


class VortiffNameError(VortiffError, ValueError):
    """A file name that cannot be passed to the library as it is (status 10: it is not opened)."""

    def __init__(self, what):
        VortiffError.__init__(self, Status.StatusOpenFailed, what)


def _library_names():
    if sys.platform == "win32":
        return ["Vortiff.dll"]
    if sys.platform == "darwin":
        return ["libvortiff.dylib"]
    # The runtime name first: an installed library without its development
    # link still loads.
    return ["libvortiff.so.1", "libvortiff.so"]


def _candidates(path):
    if path:
        yield path
        return
    if os.environ.get("VORTIFF_LIBRARY"):
        yield os.environ["VORTIFF_LIBRARY"]
        return
    here = os.path.dirname(os.path.abspath(__file__))
    for name in _library_names():
        beside = os.path.join(here, name)
        if os.path.exists(beside):
            yield beside
    found = ctypes.util.find_library("vortiff") or ctypes.util.find_library("Vortiff")
    if found:
        yield found
    yield from _library_names()


_library = None


def load_library(path=None):
    """Loads the library (once; a later call with a path loads that one) and declares its functions."""
    global _library
    if _library is not None and path is None:
        return _library
    errors = []
    for candidate in _candidates(path):
        try:
            library = _Library(candidate)
        except OSError as error:
            errors.append("%s: %s" % (candidate, error))
            continue
        for name, (result, arguments) in PROTOTYPES.items():
            function = getattr(library, name)
            function.restype = result
            function.argtypes = arguments
        _library = library
        return library
    raise OSError("the Vortiff library was not found (set VORTIFF_LIBRARY): " + "; ".join(errors))


# The DLL takes names in the process's ANSI code page. "mbcs" is that code
# page, and its strict errors refuse a character the page lacks instead of
# mapping it to a look-alike (which could open another file).
_NAME_ENCODING = "mbcs" if sys.platform == "win32" else None

# Longest name the library takes; longer ones are its status 10.
_LONGEST_NAME = 259


def _path_bytes(path):
    if isinstance(path, (bytes, bytearray, memoryview)):
        raise TypeError("vortiff takes a file name as str or os.PathLike, not %s: it reads and writes files by "
                        "name only, never image data in memory" % type(path).__name__)
    if not isinstance(path, (str, os.PathLike)):
        raise TypeError("vortiff takes a file name as str or os.PathLike, not %s (file objects cannot be "
                        "passed to the library; give the file's name)" % type(path).__name__)
    name = os.fspath(path)
    if not isinstance(name, str):
        raise TypeError("vortiff takes a file name that is a str, not %s" % type(name).__name__)
    if "\0" in name:
        # The library would stop at the NUL and open the name before it.
        raise VortiffNameError("the file name %r holds a NUL character" % name)
    if _NAME_ENCODING is None:
        return os.fsencode(name)
    try:
        return name.encode(_NAME_ENCODING, "strict")
    except UnicodeEncodeError as error:
        raise VortiffNameError("the file name %r has characters that the ANSI code page cannot hold (%s); "
                               "rename the file or use a name in the code page" % (name, error.reason)) from None


def _open_failure(status, what, path, storing):
    """Status 10 as FileNotFoundError or PermissionError when the cause can be told."""
    if path is None or len(_path_bytes(path)) > _LONGEST_NAME:
        return VortiffError(status, what)
    name = os.fspath(path)
    if storing:
        folder = os.path.dirname(os.path.abspath(name))
        if not os.path.isdir(folder):
            return VortiffFileNotFoundError(status, what, name)
        if not os.access(folder, os.W_OK | os.X_OK) or (os.path.exists(name) and not os.access(name, os.W_OK)):
            return VortiffPermissionError(status, what, name)
        return VortiffError(status, what)
    if not os.path.lexists(name) or not os.path.exists(name):
        return VortiffFileNotFoundError(status, what, name)
    if not os.access(name, os.R_OK):
        return VortiffPermissionError(status, what, name)
    return VortiffError(status, what)


def row_stride(bit_count, width):
    """Bytes per bitmap row: the pixels, padded to a multiple of 4."""
    return (bit_count * width + 31) // 32 * 4


def _palette_entries(bit_count):
    return 1 << bit_count if bit_count <= 8 else 0


class _Progress:
    """Wraps a Python callable (fraction -> bool) as the library's callback.

    The ctypes function object must outlive the call that uses it; an
    exception raised by the callable stops the work and is raised again
    after the call instead of being lost inside the library."""

    def __init__(self, progress):
        self.error = None
        self.function = ProgressCallback(self._call) if progress else ProgressCallback()
        self.progress = progress

    def _call(self, fraction):
        try:
            return 1 if self.progress(fraction) else 0
        except BaseException as error:  # re-raised by check()
            self.error = error
            return 0

    def check(self):
        if self.error is not None:
            error, self.error = self.error, None
            raise error


class Bitmap:
    """A device-independent bitmap: header, colour table, bottom-up padded rows.

    Unpacks as (header, palette, pixels)."""

    def __init__(self, header, palette, bits, extra=None):
        self.header = header      # BitmapInfoHeader
        self.palette = palette    # list of (red, green, blue); empty for 24 and 32 bits
        self.bits = bytes(bits)   # the rows as the library exchanges them
        self.extra = extra if extra is not None else ExtraInfo()

    width = property(lambda self: self.header.biWidth)
    height = property(lambda self: self.header.biHeight)
    bit_count = property(lambda self: self.header.biBitCount)
    row_stride = property(lambda self: row_stride(self.header.biBitCount, self.header.biWidth))

    @property
    def pixels(self):
        """numpy.ndarray of uint8 (rows from the top: indices, or red-green-blue, or
        inks) when numpy is installed, else `bytes`: the bottom-up padded rows."""
        try:
            import numpy  # noqa: F401
        except ImportError:
            return self.bits
        return self.array()

    def array(self):
        import numpy
        h, w, bpp, stride = self.height, self.width, self.bit_count, self.row_stride
        rows = numpy.frombuffer(self.bits, dtype=numpy.uint8, count=stride * h).reshape(h, stride)[::-1]
        if bpp < 8:
            unpacked = numpy.unpackbits(rows, axis=1).reshape(h, stride * 8 // bpp, bpp)
            weights = (1 << numpy.arange(bpp - 1, -1, -1)).astype(numpy.uint8)
            return (unpacked * weights).sum(axis=2, dtype=numpy.uint8)[:, :w].copy()
        if bpp == 8:
            return rows[:, :w].copy()
        channels = rows[:, :w * (bpp // 8)].reshape(h, w, bpp // 8)
        return channels[:, :, ::-1].copy() if bpp == 24 else channels.copy()

    def to_pil(self):
        """The bitmap as a PIL image (needs Pillow): "P" with its palette for 1, 4
        and 8 bits, "RGB" for 24, "CMYK" for 32; the resolution as dpi."""
        from PIL import Image
        raw = {1: ("P", "P;1"), 4: ("P", "P;4"), 8: ("P", "P"), 24: ("RGB", "BGR"), 32: ("CMYK", "CMYK")}
        if self.bit_count not in raw:
            raise ValueError("a bitmap of %d bits has no PIL mode here" % self.bit_count)
        mode, rawmode = raw[self.bit_count]
        # Stride and orientation -1: the padded rows, bottom row first.
        image = Image.frombytes(mode, (self.width, self.height), self.bits, "raw", rawmode, self.row_stride, -1)
        if mode == "P":
            entries = list(self.palette) + [(0, 0, 0)] * (256 - len(self.palette))
            image.putpalette([v for entry in entries[:256] for v in entry])
        x, y = self.header.biXPelsPerMeter, self.header.biYPelsPerMeter
        if x > 0 and y > 0:
            image.info["dpi"] = (x * 0.0254, y * 0.0254)
        return image

    def header_bytes(self):
        """The header and the colour table (2 ** bits entries for 1, 4 and 8 bits)."""
        table = bytearray(4 * _palette_entries(self.bit_count))
        for i, (r, g, b) in enumerate(self.palette[:len(table) // 4]):
            table[4 * i:4 * i + 3] = bytes((b, g, r))
        return bytes(self.header) + bytes(table)

    def __iter__(self):
        return iter((self.header, self.palette, self.pixels))


def _check(status, what, progress=None, path=None, storing=False):
    if progress is not None:
        progress.check()
    if status == Status.StatusOpenFailed:
        raise _open_failure(status, what, path, storing)
    if status not in (Status.StatusOk, Status.StatusMoreToCome):
        raise VortiffError(status, what)
    return status


def _bitmap_from(header_buffer, bits_buffer, extra):
    header = BitmapInfoHeader.from_buffer_copy(header_buffer)
    table = bytes(header_buffer[40:40 + 4 * _palette_entries(header.biBitCount)])
    palette = [(table[i + 2], table[i + 1], table[i]) for i in range(0, len(table), 4)]
    used = row_stride(header.biBitCount, header.biWidth) * max(header.biHeight, 0)
    return Bitmap(header, palette, bits_buffer.raw[:used], ExtraInfo.from_buffer_copy(extra))


def _read_call(name, mode, reduction, size, bits, header, extra, progress):
    library = load_library()
    buffer_size = ctypes.c_int32(size)
    status = library.ReadTIFF(name, int(mode), reduction, ctypes.byref(buffer_size),
                              ctypes.byref(extra), header, bits, progress.function)
    return status


def _query(name, reduction):
    """(Bitmap without rows, buffer size, status), whatever the status."""
    size, extra = ctypes.c_int32(0), ExtraInfo()
    header = ctypes.create_string_buffer(HEADER_BUFFER_SIZE)
    status = load_library().ReadTIFF(name, Mode.ModeQuery, reduction, ctypes.byref(size), ctypes.byref(extra),
                                     header, None, ProgressCallback())
    return Bitmap(BitmapInfoHeader.from_buffer_copy(header), [], b"", extra), size.value, status


def query(path, reduction=1):
    """The image's header and extra info, and the bytes a read needs: (Bitmap without rows, size)."""
    info, size, status = _query(_path_bytes(path), reduction)
    _check(status, "query %s" % path, path=path)
    return info, size


# --- Horizontal differencing (Predictor 2) ------------------------------------
# Each sample of a row was stored as its difference from the same channel's
# sample one pixel to the left, modulo 256; summing along the row gives it back.
# It is undone on whole rows only: a row's first stored pixel must be column 0.

def _check_undoable(info, what):
    if info.extra.Predictor == 2 and info.bit_count < 8:
        raise VortiffError(Status.StatusUnsupported, "%s: horizontal differencing of %d-bit samples is not undone"
                           % (what, info.bit_count))


def _undo_row(row, channels):
    for c in range(channels):
        row[c::channels] = bytes(itertools.accumulate(row[c::channels], lambda a, b: (a + b) & 0xFF))


def _undo_differencing(bitmap):
    """The bitmap's rows with the differencing undone, and its Predictor set to 1."""
    h, w, channels, stride = bitmap.height, bitmap.width, bitmap.bit_count // 8, bitmap.row_stride
    try:
        import numpy
    except ImportError:
        bits = bytearray(bitmap.bits)
        for y in range(h):
            row = bits[y * stride:y * stride + w * channels]
            _undo_row(row, channels)
            bits[y * stride:y * stride + w * channels] = row
    else:
        rows = numpy.frombuffer(bitmap.bits, dtype=numpy.uint8, count=stride * h).reshape(h, stride).copy()
        samples = rows[:, :w * channels].reshape(h, w, channels)
        rows[:, :w * channels] = numpy.cumsum(samples, axis=1, dtype=numpy.uint8).reshape(h, w * channels)
        bits = rows.tobytes()
    extra = ExtraInfo.from_buffer_copy(bytes(bitmap.extra))
    extra.Predictor = 1
    return Bitmap(bitmap.header, bitmap.palette, bytes(bits), extra)


def _undone(bitmap):
    return _undo_differencing(bitmap) if bitmap.extra.Predictor == 2 else bitmap


def _with_rows(bitmap, width, rows):
    """A bitmap like `bitmap` of `width` columns holding `rows` (top row first, unpadded)."""
    header = BitmapInfoHeader.from_buffer_copy(bytes(bitmap.header))
    header.biWidth, header.biHeight = width, len(rows)
    pad = bytes(row_stride(header.biBitCount, width) - width * header.biBitCount // 8)
    return Bitmap(header, bitmap.palette, b"".join(r + pad for r in reversed(rows)), bitmap.extra)


def _top_rows(bitmap):
    """The bitmap's rows, top row first, without padding (8 bits per pixel or more)."""
    stride, used = bitmap.row_stride, bitmap.width * bitmap.bit_count // 8
    return [bitmap.bits[y * stride:y * stride + used] for y in range(bitmap.height - 1, -1, -1)]


def _read_window_undone(name, path, size, window, callback):
    """A window that starts right of column 0, from a read that starts at column 0."""
    first_column, first_row, last_column, last_row = window
    load_library().SetTIFFWindow(0, first_row, last_column, last_row)
    header, extra = ctypes.create_string_buffer(HEADER_BUFFER_SIZE), ExtraInfo()
    bits = ctypes.create_string_buffer(max(size, 1))
    status = _read_call(name, Mode.ModeWindow, 1, size, bits, header, extra, callback)
    _check(status, "read %s" % path, callback, path=path)
    wide = _undo_differencing(_bitmap_from(header, bits, extra))
    pixel = wide.bit_count // 8
    width = wide.width - first_column
    rows = [row[first_column * pixel:] for row in _top_rows(wide)]
    return _with_rows(wide, width, rows)


# Largest band buffer of a reduced read of a differenced file.
_REDUCED_BAND_BYTES = 16 << 20


def _read_reduced_undone(name, path, reduction, progress):
    """A reduction of a differenced file, which the C interface refuses: the
    whole image read in bands, each band undone, then sub-sampled."""
    info, size, status = _query(name, 1)
    if status not in (Status.StatusOk, Status.StatusImageTooLarge):
        _check(status, "read %s" % path, path=path)
    _check_undoable(info, "read %s" % path)
    stride = info.row_stride
    buffer_size = max(stride, min(stride * info.height, _REDUCED_BAND_BYTES // stride * stride))
    pixel = info.bit_count // 8
    kept, first = [], None
    y = 0
    for band in bands(path, buffer_size, bottom_up=False, progress=progress):
        first = first or band
        for row in _top_rows(band):
            if y % reduction == 0:
                kept.append(b"".join(row[x:x + pixel] for x in range(0, len(row), pixel * reduction)))
            y += 1
    return _with_rows(first, (info.width - 1) // reduction + 1, kept)


def read(path, reduction=1, window=None, progress=None):
    """The whole image, sub-sampled by `reduction` (1 to 1,000), or only the
    rectangle `window` = (first column, first row, last column, last row),
    inclusive and 0-based, clipped to the image. Returns a Bitmap whose
    pixels are the image's (differencing undone)."""
    name = _path_bytes(path)
    info, size, status = _query(name, reduction)
    if status == Status.StatusPredictorReduced and window is None:
        return _read_reduced_undone(name, path, reduction, progress)
    _check(status, "query %s" % path, path=path)
    _check_undoable(info, "read %s" % path)
    callback = _Progress(progress)
    if window is not None:
        first_column, first_row, last_column, last_row = window
        if (info.extra.Predictor == 2 and 0 < first_column <= last_column and first_column < info.width
                and first_row <= last_row and first_row < info.height):
            return _read_window_undone(name, path, size, window, callback)
        load_library().SetTIFFWindow(first_column, first_row, last_column, last_row)
    mode = Mode.ModeWindow if window is not None else Mode.ModeTopDown
    # The clipped window never needs more than the whole image.
    extra = ExtraInfo()
    header = ctypes.create_string_buffer(HEADER_BUFFER_SIZE)
    bits = ctypes.create_string_buffer(max(size, 1))
    status = _read_call(name, mode, reduction, size, bits, header, extra, callback)
    _check(status, "read %s" % path, callback, path=path)
    return _undone(_bitmap_from(header, bits, extra))


def bands(path, buffer_size, bottom_up=True, progress=None):
    """The image in bands of at most `buffer_size` bytes, from the bottom up
    (or from the top down), one Bitmap per band. An image that fits comes as
    one band. Leaving the loop early ends the band read."""
    name = _path_bytes(path)
    extra = ExtraInfo()
    header = ctypes.create_string_buffer(HEADER_BUFFER_SIZE)
    bits = ctypes.create_string_buffer(max(buffer_size, 1))
    callback = _Progress(progress)
    mode = Mode.ModeBottomUp if bottom_up else Mode.ModeTopDown
    status = _read_call(name, mode, 1, buffer_size, bits, header, extra, callback)
    try:
        while True:
            _check(status, "read %s" % path, callback, path=path)
            band = _bitmap_from(header, bits, extra)
            _check_undoable(band, "read %s" % path)
            yield _undone(band)
            if status == Status.StatusOk:
                return
            status = _read_call(name, Mode.ModeNextBand, 1, buffer_size, bits, header, extra, callback)
    finally:
        if status == Status.StatusMoreToCome:
            # A close request: ends the band read and closes its file.
            load_library().ReadTIFF(b"", Mode.ModeNextBand, 1, None, None, None, None, ProgressCallback())


def _pack_indices(indices, bit_count):
    import numpy
    h, w = indices.shape
    if indices.size and int(indices.max()) >= 1 << bit_count:
        raise ValueError("an index above %d does not fit %d bits" % ((1 << bit_count) - 1, bit_count))
    if bit_count == 8:
        packed = indices
    else:
        per_byte = 8 // bit_count
        padded = numpy.zeros((h, (w + per_byte - 1) // per_byte * per_byte), dtype=numpy.uint8)
        padded[:, :w] = indices
        bits = numpy.unpackbits(padded[:, :, None], axis=2)[:, :, 8 - bit_count:]
        packed = numpy.packbits(bits.reshape(h, -1), axis=1)
    return packed


def _bitmap_from_array(array, bit_count, palette, resolution, extra):
    import numpy
    array = numpy.asarray(array)
    if array.dtype != numpy.uint8:
        raise TypeError("pixels must be uint8")
    if array.ndim == 2:
        bit_count = bit_count or 8
        if bit_count not in (1, 4, 8):
            raise ValueError("a two-dimensional array takes bit_count 1, 4 or 8")
        if palette is None:
            n = 1 << bit_count
            palette = [(i * 255 // (n - 1),) * 3 for i in range(n)]
        rows = _pack_indices(array, bit_count)
    elif array.ndim == 3 and array.shape[2] in (3, 4):
        bit_count = 8 * array.shape[2]
        rows = array[:, :, ::-1] if bit_count == 24 else array
        rows = rows.reshape(array.shape[0], -1)
        palette = []
    else:
        raise ValueError("pixels must be (rows, columns) indices, or (rows, columns, 3 or 4) samples")
    h, w = array.shape[0], array.shape[1]
    stride = row_stride(bit_count, w)
    out = numpy.zeros((h, stride), dtype=numpy.uint8)
    out[:, :rows.shape[1]] = rows
    header = BitmapInfoHeader(biSize=40, biWidth=w, biHeight=h, biPlanes=1, biBitCount=bit_count)
    header.biXPelsPerMeter, header.biYPelsPerMeter = resolution or (0, 0)
    return Bitmap(header, list(palette), out[::-1].tobytes(), extra)


def from_pil(image):
    """A Bitmap of a PIL image (needs Pillow): modes "1", "L" (as a grey palette),
    "P", "RGB" and "CMYK". Other modes are refused with the conversion to use
    (an "RGBA" image: image.convert("RGB") to drop its alpha)."""
    from PIL import Image  # noqa: F401
    modes = {"1": (1, "1"), "L": (8, "L"), "P": (8, "P"), "RGB": (24, "BGR"), "CMYK": (32, "CMYK")}
    if image.mode not in modes:
        hint = 'image.convert("RGB") to drop the alpha' if "A" in image.mode else 'image.convert("RGB")'
        raise ValueError("a PIL image of mode %s cannot be stored as it is: use %s first" % (image.mode, hint))
    bit_count, rawmode = modes[image.mode]
    width, height = image.size
    stride = row_stride(bit_count, width)
    bits = image.tobytes("raw", rawmode, stride, -1)
    if image.mode == "P":
        table = (image.getpalette() or []) + [0] * 768
        palette = [tuple(table[3 * i:3 * i + 3]) for i in range(256)]
    elif image.mode == "L":
        palette = [(i, i, i) for i in range(256)]
    elif image.mode == "1":
        palette = [(0, 0, 0), (255, 255, 255)]
    else:
        palette = []
    header = BitmapInfoHeader(biSize=40, biWidth=width, biHeight=height, biPlanes=1, biBitCount=bit_count)
    dpi = image.info.get("dpi")
    if dpi:
        header.biXPelsPerMeter, header.biYPelsPerMeter = (int(round(float(d) / 0.0254)) for d in dpi[:2])
    return Bitmap(header, palette, bits)


def store(path, image, lzw=True, bit_count=None, palette=None, resolution=None, extra=None, progress=None,
          cmyk=False):
    """Stores `image` as a TIFF file, LZW-compressed or not.

    `image` is a Bitmap (as read() returns it) or a numpy array of uint8:
    (rows, columns) colour table indices with `bit_count` 1, 4 or 8 (default
    8) and `palette` a list of (red, green, blue), grey when not given;
    (rows, columns, 3) red-green-blue; (rows, columns, 4) cyan, magenta,
    yellow and black inks, only with cmyk=True (an RGBA array is refused: drop
    its alpha with image[:, :, :3]). Rows count from the top. `resolution` is (x, y) in pixels per metre; `extra` an
    ExtraInfo whose dot range a 32-bit image keeps."""
    name = _path_bytes(path)
    if not isinstance(image, Bitmap):
        shape = getattr(image, "shape", ())
        if len(shape) == 3 and shape[2] == 4 and not cmyk:
            raise ValueError("a (rows, columns, 4) array is stored as four inks (CMYK) only with cmyk=True; for "
                             "red, green, blue and alpha, drop the alpha first: store(path, image[:, :, :3])")
        image = _bitmap_from_array(image, bit_count, palette, resolution, extra)
    elif extra is not None:
        image = Bitmap(image.header, image.palette, image.bits, extra)
    header = image.header
    needed = row_stride(header.biBitCount, max(header.biWidth, 0)) * max(header.biHeight, 0)
    if len(image.bits) < needed:
        # The library would read past the end of the rows.
        raise ValueError("the bitmap holds %d bytes of rows, its header needs %d" % (len(image.bits), needed))
    header_buffer = ctypes.create_string_buffer(image.header_bytes(), HEADER_BUFFER_SIZE)
    bits = ctypes.create_string_buffer(image.bits, max(len(image.bits), 1))
    callback = _Progress(progress)
    mode = StoreMode.Lzw if lzw else StoreMode.Uncompressed
    status = load_library().StoreTIFF(name, mode, image.extra, header_buffer, bits, callback.function)
    _check(status, "store %s" % path, callback, path=path, storing=True)
