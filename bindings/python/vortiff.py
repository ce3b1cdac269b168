"""Vortiff for Python: read the first image of a TIFF file, store a bitmap as TIFF.

A ctypes binding of the library's three functions (no compiled extension):

    import vortiff
    header, palette, pixels = vortiff.read("scan.tif")           # whole image
    small = vortiff.read("scan.tif", reduction=4)                # every 4th row and column
    part = vortiff.read("scan.tif", window=(100, 50, 499, 349))  # columns 100-499, rows 50-349
    for band in vortiff.bands("huge.tif", 1 << 20):              # 1 MiB at a time, bottom up
        ...
    vortiff.store("copy.tif", part, lzw=True)

`pixels` is a numpy array when numpy is installed (rows from the top; colour
table indices for 1, 4 and 8 bits, red-green-blue for 24 bits, the four inks
for 32 bits), else the bitmap's rows as bytes. Every failure raises
VortiffError, which carries the library's status by name and number.

The library is looked for in this order: the path given to load_library(),
the VORTIFF_LIBRARY environment variable, beside this module, then the
loader's usual search path. The library keeps module-wide state: one call at
a time in a process, never from inside a progress callback.
"""
import ctypes
import ctypes.util
import enum
import os
import sys

__version__ = "1.0.0"
__all__ = [
    "Status", "Mode", "StoreMode", "DotRange", "ExtraInfo", "BitmapInfoHeader", "RgbQuad",
    "ProgressCallback", "VortiffError", "Bitmap", "load_library", "read", "bands", "store",
    "query", "row_stride",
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


def _path_bytes(path):
    return os.fsencode(path)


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
        """A numpy array (rows from the top) when numpy is installed, else the rows as bytes."""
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

    def header_bytes(self):
        """The header and the colour table (2 ** bits entries for 1, 4 and 8 bits)."""
        table = bytearray(4 * _palette_entries(self.bit_count))
        for i, (r, g, b) in enumerate(self.palette[:len(table) // 4]):
            table[4 * i:4 * i + 3] = bytes((b, g, r))
        return bytes(self.header) + bytes(table)

    def __iter__(self):
        return iter((self.header, self.palette, self.pixels))


def _check(status, what, progress=None):
    if progress is not None:
        progress.check()
    if status not in (Status.StatusOk, Status.StatusMoreToCome):
        raise VortiffError(status, what)
    return status


def _bitmap_from(header_buffer, bits_buffer, extra):
    header = BitmapInfoHeader.from_buffer_copy(header_buffer)
    table = bytes(header_buffer[40:40 + 4 * _palette_entries(header.biBitCount)])
    palette = [(table[i + 2], table[i + 1], table[i]) for i in range(0, len(table), 4)]
    used = row_stride(header.biBitCount, header.biWidth) * max(header.biHeight, 0)
    return Bitmap(header, palette, bits_buffer.raw[:used], ExtraInfo.from_buffer_copy(extra))


def _read_call(path, mode, reduction, size, bits, header, extra, progress):
    library = load_library()
    buffer_size = ctypes.c_int32(size)
    status = library.ReadTIFF(_path_bytes(path), int(mode), reduction, ctypes.byref(buffer_size),
                              ctypes.byref(extra), header, bits, progress.function)
    return status


def query(path, reduction=1):
    """The image's header and extra info, and the bytes a read needs: (Bitmap without rows, size)."""
    library = load_library()
    size, extra = ctypes.c_int32(0), ExtraInfo()
    header = ctypes.create_string_buffer(HEADER_BUFFER_SIZE)
    status = library.ReadTIFF(_path_bytes(path), Mode.ModeQuery, reduction, ctypes.byref(size),
                              ctypes.byref(extra), header, None, ProgressCallback())
    _check(status, "query %s" % path)
    return Bitmap(BitmapInfoHeader.from_buffer_copy(header), [], b"", extra), size.value


def read(path, reduction=1, window=None, progress=None):
    """The whole image, sub-sampled by `reduction` (1 to 1,000), or only the
    rectangle `window` = (first column, first row, last column, last row),
    inclusive and 0-based, clipped to the image. Returns a Bitmap."""
    info, size = query(path, reduction)
    mode = Mode.ModeTopDown
    if window is not None:
        first_column, first_row, last_column, last_row = window
        load_library().SetTIFFWindow(first_column, first_row, last_column, last_row)
        mode = Mode.ModeWindow  # the clipped window never needs more than the whole image
    extra = ExtraInfo()
    header = ctypes.create_string_buffer(HEADER_BUFFER_SIZE)
    bits = ctypes.create_string_buffer(max(size, 1))
    callback = _Progress(progress)
    status = _read_call(path, mode, reduction, size, bits, header, extra, callback)
    _check(status, "read %s" % path, callback)
    return _bitmap_from(header, bits, extra)


def bands(path, buffer_size, bottom_up=True, progress=None):
    """The image in bands of at most `buffer_size` bytes, from the bottom up
    (or from the top down), one Bitmap per band. An image that fits comes as
    one band. Leaving the loop early ends the band read."""
    extra = ExtraInfo()
    header = ctypes.create_string_buffer(HEADER_BUFFER_SIZE)
    bits = ctypes.create_string_buffer(max(buffer_size, 1))
    callback = _Progress(progress)
    mode = Mode.ModeBottomUp if bottom_up else Mode.ModeTopDown
    status = _read_call(path, mode, 1, buffer_size, bits, header, extra, callback)
    try:
        while True:
            _check(status, "read %s" % path, callback)
            yield _bitmap_from(header, bits, extra)
            if status == Status.StatusOk:
                return
            status = _read_call(path, Mode.ModeNextBand, 1, buffer_size, bits, header, extra, callback)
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


def store(path, image, lzw=True, bit_count=None, palette=None, resolution=None, extra=None, progress=None):
    """Stores `image` as a TIFF file, LZW-compressed or not.

    `image` is a Bitmap (as read() returns it) or a numpy array of uint8:
    (rows, columns) colour table indices with `bit_count` 1, 4 or 8 (default
    8) and `palette` a list of (red, green, blue), grey when not given;
    (rows, columns, 3) red-green-blue; (rows, columns, 4) inks. Rows count
    from the top. `resolution` is (x, y) in pixels per metre; `extra` an
    ExtraInfo whose dot range a 32-bit image keeps."""
    if not isinstance(image, Bitmap):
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
    status = load_library().StoreTIFF(_path_bytes(path), mode, image.extra, header_buffer, bits,
                                      callback.function)
    _check(status, "store %s" % path, callback)
