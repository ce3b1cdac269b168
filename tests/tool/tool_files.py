"""Input files for the tool's tests: pictures drawn with Pillow, TIFF files
made by Pillow and libtiff's tools, and the few BMP and TIFF layouts that
neither writes (4-bit, top-down, large headers, RLE, bit fields), built byte
by byte. Also a plain reader of BMP files, for the bytes Pillow hides."""
import struct
import subprocess

from PIL import Image


def pattern_bytes(width, height, channels, seed=0):
    """Rows of detail that a swapped pixel, row or channel cannot hide."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(channels):
                out.append((x * (7 + 2 * c) + y * (3 + c) + (x * y >> (c + 1)) + seed * 31) & 0xFF)
    return bytes(out)


def picture(mode, width=61, height=37):
    """A Pillow image of the given mode ("1", "P", "L", "RGB", "RGBA", "CMYK")."""
    if mode == "CMYK":
        return Image.frombytes("CMYK", (width, height), pattern_bytes(width, height, 4))
    if mode == "RGBA":
        return Image.frombytes("RGBA", (width, height), pattern_bytes(width, height, 4, seed=2))
    rgb = Image.frombytes("RGB", (width, height), pattern_bytes(width, height, 3))
    if mode == "RGB":
        return rgb
    if mode == "P":
        return rgb.convert("P", palette=Image.Palette.ADAPTIVE, colors=256)
    if mode == "1":
        return rgb.convert("L").point(lambda v: 255 if v > 120 else 0).convert("1", dither=Image.Dither.NONE)
    return rgb.convert(mode)


def run(args):
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0 or done.stderr.strip():
        raise AssertionError("%s failed: %s" % (" ".join(args), done.stderr))


def save_pillow_tiff(path, mode, compression=None, dpi=None):
    options = {"compression": compression}
    if dpi:
        options["dpi"] = (dpi, dpi)
    image = picture(mode)
    image.save(path, "TIFF", **options)
    if mode == "1":
        # Pillow leaves out SamplesPerPixel for bilevel files, which the library requires.
        run(["tiffset", "-s", "277", "1", path])
    return path


def tiffcp(source, target, *options):
    run(["tiffcp"] + list(options) + [source, target])
    return target


def _ifd_entry(tag, kind, count, value, endian):
    if kind == 3 and count == 1:
        return struct.pack(endian + "HHIHH", tag, kind, count, value, 0)
    return struct.pack(endian + "HHII", tag, kind, count, value)


def palette_tiff(path, bits, width=23, height=9, big_endian=False):
    """An uncompressed palette TIFF of 1 or 4 bits per pixel (Pillow writes 8 only)."""
    endian = ">" if big_endian else "<"
    entries = 1 << bits
    row_bytes = (width * bits + 7) // 8
    data = bytes((x * 37 + y * 11) & 0xFF for y in range(height) for x in range(row_bytes))
    red = [(i * 255 // (entries - 1)) << 8 for i in range(entries)]
    green = [((entries - 1 - i) * 255 // (entries - 1)) << 8 for i in range(entries)]
    blue = [((i * 5) % entries * 255 // (entries - 1)) << 8 for i in range(entries)]
    colormap = struct.pack(endian + "%dH" % (3 * entries), *(red + green + blue))
    data_at = 8
    map_at = data_at + len(data) + (len(data) & 1)
    ifd_at = map_at + len(colormap)
    entries_list = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, bits), (259, 3, 1, 1), (262, 3, 1, 3),
        (273, 4, 1, data_at), (277, 3, 1, 1), (278, 4, 1, height), (279, 4, 1, len(data)),
        (320, 3, 3 * entries, map_at),
    ]
    ifd = struct.pack(endian + "H", len(entries_list))
    ifd += b"".join(_ifd_entry(t, k, c, v, endian) for t, k, c, v in entries_list) + struct.pack(endian + "I", 0)
    header = (b"MM" if big_endian else b"II") + struct.pack(endian + "HI", 42, ifd_at)
    padding = b"\0" * (map_at - data_at - len(data))
    with open(path, "wb") as f:
        f.write(header + data + padding + colormap + ifd)
    return path


def shared_strip_tiff(path, width, height, rows_per_strip=4):
    """An uncompressed RGB TIFF far larger than its file: every strip points at
    one block of rows, stored once."""
    block = bytes((i * 7 + (i >> 10)) & 0xFF for i in range(width * 3 * rows_per_strip))
    strips = (height + rows_per_strip - 1) // rows_per_strip
    block_at = 8
    offsets_at = block_at + len(block)
    counts_at = offsets_at + 4 * strips
    bits_at = counts_at + 4 * strips
    ifd_at = bits_at + 6
    entries_list = [
        (256, 4, 1, width), (257, 4, 1, height), (258, 3, 3, bits_at), (259, 3, 1, 1), (262, 3, 1, 2),
        (273, 4, strips, offsets_at), (277, 3, 1, 3), (278, 4, 1, rows_per_strip), (279, 4, strips, counts_at),
    ]
    ifd = struct.pack("<H", len(entries_list))
    ifd += b"".join(_ifd_entry(t, k, c, v, "<") for t, k, c, v in entries_list) + struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(b"II" + struct.pack("<HI", 42, ifd_at) + block)
        f.write(struct.pack("<%dI" % strips, *([block_at] * strips)))
        f.write(struct.pack("<%dI" % strips, *([len(block)] * strips)))
        f.write(struct.pack("<3H", 8, 8, 8) + ifd)
    return path


def bmp_bytes(width, height, bits, rows, palette=b"", header_size=40, compression=0, top_down=False, used=0,
              masks=b"", offset=None, file_size=None, image_size=None):
    """A BMP file from its rows as stored (file order, or RLE data), with any
    header size; masks go inside a header of 52 bytes or more. offset,
    file_size and image_size override what the header would truly say."""
    info = struct.pack("<IiiHHIIiiII", header_size, width, -height if top_down else height, 1, bits, compression,
                       len(rows) if image_size is None else image_size, 2835, 2835, used, 0)
    info += (masks + b"\0" * header_size)[:header_size - 40]
    true_offset = 14 + header_size + len(palette)
    offset = true_offset if offset is None else offset
    size = true_offset + len(rows) if file_size is None else file_size
    head = b"BM" + struct.pack("<IHHI", size, 0, 0, offset)
    return head + info + palette + rows


def _runs(row, four_bits):
    """Splits a row of indices into (count, pixels) pieces for RLE: repeats
    (RLE4: two alternating nibbles) of 3 or more, else literal pieces."""
    pieces, i = [], 0
    while i < len(row):
        j = i + 1
        if four_bits:
            pair = (row[i], row[i + 1] if i + 1 < len(row) else 0)
            while j < len(row) and j - i < 255 and row[j] == pair[(j - i) % 2]:
                j += 1
        else:
            while j < len(row) and j - i < 255 and row[j] == row[i]:
                j += 1
        if j - i >= 3 or not pieces or pieces[-1][0] == "run" or len(pieces[-1][1]) >= 250:
            kind = "run" if j - i >= 3 else "literal"
            pieces.append((kind, list(row[i:j])))
        else:
            pieces[-1][1].extend(row[i:j])
        i = j
    return pieces


def rle_bytes(rows, four_bits):
    """RLE8 or RLE4 data for index rows given bottom-up: repeats, literal
    (absolute) runs with their padding, an end of line after each row and an
    end of bitmap at the end. Literal pieces of fewer than 3 pixels go as
    repeats of one or two pixels, which the format cannot put otherwise."""
    out = bytearray()
    for row in rows:
        for kind, pixels in _runs(row, four_bits):
            if kind == "literal" and len(pixels) < 3:
                for p in pixels:
                    out += bytes((1, (p << 4) if four_bits else p))
            elif kind == "run":
                second = pixels[1] if len(pixels) > 1 else 0
                out += bytes((len(pixels), (pixels[0] << 4 | second) if four_bits else pixels[0]))
            else:
                out += bytes((0, len(pixels)))
                if four_bits:
                    padded = pixels + [0] * (len(pixels) & 1)
                    data = bytes(padded[k] << 4 | padded[k + 1] for k in range(0, len(padded), 2))
                else:
                    data = bytes(pixels)
                out += data + b"\0" * (len(data) & 1)
        out += b"\0\0"
    out[-2:] = b"\0\1"
    return bytes(out)


def read_bmp(path):
    """(width, height, bits, colour table bytes, rows bottom-up) of a bottom-up BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    used, = struct.unpack_from("<I", data, 46)
    assert data[:2] == b"BM" and planes == 1 and compression == 0 and height > 0, path
    entries = used or (1 << bits if bits <= 8 else 0)
    table = data[14 + size:14 + size + 4 * entries]
    stride = (bits * width + 31) // 32 * 4
    rows = [data[offset + i * stride:offset + (i + 1) * stride] for i in range(height)]
    return width, height, bits, table, rows


def tifffile_tiff(path, dtype, channels=1, **options):
    """A 23 x 9 image written by tifffile (numpy samples of dtype)."""
    import numpy
    import tifffile
    shape = (9, 23) if channels == 1 else (9, 23, channels)
    if options.get("planarconfig") == "separate":
        shape = (channels, 9, 23)
    data = (numpy.arange(numpy.prod(shape)) % 200).reshape(shape).astype(dtype)
    tifffile.imwrite(path, data, **options)
    return path


def convert(target, *arguments):
    """A file written by ImageMagick's convert from its built-in pictures."""
    run(["convert"] + list(arguments) + [target])
    return target


def set_short_tag(path, tag, value):
    """Sets the SHORT value of an existing tag in the first directory of a
    classic little-endian file, in place: a file that a peer wrote, changed
    in one field only."""
    with open(path, "r+b") as f:
        head = f.read(8)
        assert head[:4] == b"II*\x00", head
        f.seek(struct.unpack("<I", head[4:])[0])
        count = struct.unpack("<H", f.read(2))[0]
        for _ in range(count):
            at = f.tell()
            entry_tag, kind = struct.unpack("<HH", f.read(4))
            f.read(8)
            if entry_tag == tag and kind == 3:
                f.seek(at + 8)
                f.write(struct.pack("<H", value))
                return path
    raise AssertionError("no SHORT tag %d in %s" % (tag, path))
