"""Runs the vortiff tool as a user would (natively, or vortiff.exe under Wine)
and checks what it writes against Pillow's and libtiff's reading.

Usage: tool_test.py --tool PATH [--runner wine] [unittest options]
"""
import argparse
import fcntl
import json
import struct
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest

from PIL import Image

import tool_files as files

# The library's statuses that the tests meet (include/vortiff.h).
StatusOk, StatusUnsupported, StatusMalformed, StatusGroup3Fax, StatusGroup4Fax = 0, 4, 5, 17, 18

TOOL = []        # the command that starts the tool, runner included
UNDER_WINE = False


def run_tool(cwd, *args, timeout=300):
    # Output goes to files, not pipes: helper processes that Wine starts
    # inherit the handles and would hold a pipe open for seconds after the
    # tool has ended.
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        done = subprocess.run(TOOL + list(args), cwd=cwd, stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                              timeout=timeout)
        out.seek(0)
        err.seek(0)
        done.stdout = out.read().decode(errors="replace")
        done.stderr = err.read().decode(errors="replace")
    return done


def naive_rgb(cmyk_image):
    """The tool's documented conversion: R = 255 - min(255, C + K), and so on."""
    out = bytearray()
    data = cmyk_image.tobytes()
    for i in range(0, len(data), 4):
        c, m, y, k = data[i:i + 4]
        out += bytes((255 - min(255, c + k), 255 - min(255, m + k), 255 - min(255, y + k)))
    return bytes(out)


def expected_rgb(tiff_path):
    image = Image.open(tiff_path)
    image.load()
    if image.mode == "CMYK":
        return image.size, naive_rgb(image)
    return image.size, image.convert("RGB").tobytes()


def bmp_rgb(bmp_path):
    with Image.open(bmp_path) as image:
        return image.size, image.convert("RGB").tobytes()


class ToolCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="vortiff-tool-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def tool(self, *args):
        return run_tool(self.folder, *args)

    def assertSucceeds(self, *args):
        done = self.tool(*args)
        self.assertEqual(done.returncode, 0, "vortiff %s: %s" % (" ".join(args), done.stderr))
        return done

    def assertFailsClearly(self, file_name, *args, code=1):
        done = self.tool(*args)
        self.assertEqual(done.returncode, code, "vortiff %s: %s" % (" ".join(args), done.stderr))
        self.assertIn(file_name, done.stderr)
        self.assertGreater(len(done.stderr.strip()), len(file_name) + 12, done.stderr)
        return done


def peer_tiffs(case):
    """TIFF files from Pillow and libtiff's tools: name -> path."""
    p = case.path
    made = {
        "pillow-rgb-none.tif": files.save_pillow_tiff(p("pillow-rgb-none.tif"), "RGB"),
        "pillow-rgb-lzw.tif": files.save_pillow_tiff(p("pillow-rgb-lzw.tif"), "RGB", "tiff_lzw"),
        "pillow-rgb-packbits.tif": files.save_pillow_tiff(p("pillow-rgb-packbits.tif"), "RGB", "packbits"),
        "pillow-p-lzw.tif": files.save_pillow_tiff(p("pillow-p-lzw.tif"), "P", "tiff_lzw"),
        "pillow-cmyk-lzw.tif": files.save_pillow_tiff(p("pillow-cmyk-lzw.tif"), "CMYK", "tiff_lzw"),
        "pillow-bilevel.tif": files.save_pillow_tiff(p("pillow-bilevel.tif"), "1"),
        "palette-4.tif": files.palette_tiff(p("palette-4.tif"), 4),
        "palette-1-mm.tif": files.palette_tiff(p("palette-1-mm.tif"), 1, big_endian=True),
    }
    rgb = made["pillow-rgb-none.tif"]
    made["tiffcp-big-endian.tif"] = files.tiffcp(rgb, p("tiffcp-big-endian.tif"), "-B", "-c", "lzw")
    made["tiffcp-strips-of-5.tif"] = files.tiffcp(rgb, p("tiffcp-strips-of-5.tif"), "-c", "packbits", "-r", "5")
    made["tiffcp-predictor.tif"] = files.tiffcp(rgb, p("tiffcp-predictor.tif"), "-c", "lzw:2", "-r", "4")
    made["tiffcp-cmyk-predictor.tif"] = files.tiffcp(made["pillow-cmyk-lzw.tif"], p("tiffcp-cmyk-predictor.tif"),
                                                     "-c", "lzw:2")
    return made


class TiffToBmp(ToolCase):
    def test_peer_tiffs_read_to_pillows_pixels(self):
        for name, tiff in peer_tiffs(self).items():
            with self.subTest(name):
                self.assertSucceeds("read", os.path.basename(tiff), "out.bmp", "--quiet")
                self.assertEqual(bmp_rgb(self.path("out.bmp")), expected_rgb(tiff))

    def test_raw_keeps_ink_bytes_in_a_32_bit_bmp(self):
        tiff = files.save_pillow_tiff(self.path("inks.tif"), "CMYK", "tiff_lzw")
        self.assertSucceeds("read", "inks.tif", "inks.bmp", "--raw")
        width, height, bits, _, rows = files.read_bmp(self.path("inks.bmp"))
        self.assertEqual(bits, 32)
        self.assertEqual(b"".join(reversed(rows)), Image.open(tiff).tobytes())

    def test_banded_read_writes_the_same_file_as_a_whole_read(self):
        peer_tiffs(self)
        for name in ("pillow-rgb-lzw.tif", "tiffcp-strips-of-5.tif", "pillow-p-lzw.tif", "palette-4.tif",
                     "pillow-cmyk-lzw.tif", "tiffcp-predictor.tif"):
            with self.subTest(name):
                self.assertSucceeds("read", name, "whole.bmp")
                # 700 bytes: a few rows, and never a multiple of a strip's height.
                self.assertSucceeds("read", name, "bands.bmp", "--max-memory", "700")
                with open(self.path("whole.bmp"), "rb") as a, open(self.path("bands.bmp"), "rb") as b:
                    self.assertEqual(a.read(), b.read())

    def test_reduce_and_window_match_pillows_subsets(self):
        tiff = files.save_pillow_tiff(self.path("rgb.tif"), "RGB", "tiff_lzw")
        image = Image.open(tiff).convert("RGB")
        width, height = image.size
        self.assertSucceeds("read", "rgb.tif", "reduced.bmp", "--reduce", "3")
        reduced = Image.new("RGB", ((width + 2) // 3, (height + 2) // 3))
        reduced.putdata([image.getpixel((x, y)) for y in range(0, height, 3) for x in range(0, width, 3)])
        self.assertEqual(bmp_rgb(self.path("reduced.bmp")), (reduced.size, reduced.tobytes()))
        # The window runs past the right edge: it is clipped to the image;
        # corners take the library's 32-bit coordinates.
        window = image.crop((5, 7, width, 21))
        for right in ("500", "4294967295"):
            self.assertSucceeds("read", "rgb.tif", "window.bmp", "--window", "5,7," + right + ",20")
            self.assertEqual(bmp_rgb(self.path("window.bmp")), (window.size, window.tobytes()), right)

    def test_resolution_reaches_the_bmp(self):
        files.save_pillow_tiff(self.path("dpi.tif"), "RGB", dpi=300)
        self.assertSucceeds("read", "dpi.tif", "dpi.bmp")
        with Image.open(self.path("dpi.bmp")) as image:
            self.assertAlmostEqual(image.info["dpi"][0], 300, delta=0.1)


def pillow_bmps(case):
    made = {}
    for mode in ("1", "P", "L", "RGB", "RGBA"):
        name = "pillow-%s.bmp" % mode.lower()
        files.picture(mode).save(case.path(name), "BMP")
        made[name] = case.path(name)
    return made


def hand_made_bmps(case):
    width, height = 19, 6
    grey16 = b"".join(bytes((i * 17, i * 17, 255 - i * 17, 0)) for i in range(16))
    rows4 = bytes((x * 7 + y * 5) & 0xFF for y in range(height) for x in range(12))
    rows24 = b"".join(files.pattern_bytes(width, 1, 3, seed=y) + b"\0" * 3 for y in range(height))
    palette8 = b"".join(bytes((i, 255 - i, i // 2, 0)) for i in range(100))
    rows8 = bytes((x * 13 + y) % 100 if x < width else 0 for y in range(height) for x in range(20))
    made = {
        "four-bit.bmp": files.bmp_bytes(width, height, 4, rows4, grey16),
        "top-down.bmp": files.bmp_bytes(width, height, 24, rows24, top_down=True),
        "v5-header-short-table.bmp": files.bmp_bytes(width, height, 8, rows8, palette8, header_size=124, used=100),
    }
    for name, data in made.items():
        with open(case.path(name), "wb") as f:
            f.write(data)
    return {name: case.path(name) for name in made}


class BmpToTiff(ToolCase):
    def assertLibtiffReadsCleanly(self, tiff):
        done = subprocess.run(["tiffinfo", "-D", tiff], capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stderr.strip(), "")

    def assertSamePixels(self, bmp, tiff):
        with Image.open(bmp) as source, Image.open(tiff) as stored:
            if stored.mode == "CMYK":
                # A 32-bit bitmap's bytes become the four inks as they stand.
                _, _, _, _, rows = files.read_bmp(bmp)
                width = source.size[0]
                self.assertEqual(stored.tobytes(), b"".join(r[:4 * width] for r in reversed(rows)))
            else:
                self.assertEqual(stored.convert("RGB").tobytes(), source.convert("RGB").tobytes())

    def test_pillow_and_hand_made_bmps_store_to_libtiffs_pixels(self):
        bmps = pillow_bmps(self)
        bmps.update(hand_made_bmps(self))
        for name, bmp in bmps.items():
            for option in ([], ["--lzw"]):
                with self.subTest(name, option=option):
                    self.assertSucceeds("store", name, "out.tif", *option)
                    self.assertLibtiffReadsCleanly(self.path("out.tif"))
                    self.assertSamePixels(bmp, self.path("out.tif"))

    def test_store_in_parts_writes_the_same_file_as_one_call(self):
        pillow_bmps(self)
        for name in ("pillow-rgb.bmp", "pillow-1.bmp", "pillow-rgba.bmp"):
            for option in ([], ["--lzw"]):
                with self.subTest(name, option=option):
                    self.assertSucceeds("store", name, "whole.tif", *option)
                    self.assertSucceeds("store", name, "parts.tif", "--rows-per-part", "7", *option)
                    self.assertSucceeds("store", name, "bounded.tif", "--max-memory", "300", *option)
                    with open(self.path("whole.tif"), "rb") as f:
                        whole = f.read()
                    for other in ("parts.tif", "bounded.tif"):
                        with open(self.path(other), "rb") as f:
                            self.assertEqual(f.read(), whole, other)

    def test_refused_bmps_name_the_reason_and_leave_no_tiff(self):
        rows = b"\0" * 64
        cases = [
            ("rle-depth.bmp", files.bmp_bytes(8, 8, 4, rows, b"\0" * 64, compression=1), "RLE8"),
            ("rle-top-down.bmp", files.bmp_bytes(8, 8, 8, rows, b"\0" * 1024, compression=1, top_down=True), "RLE"),
            ("odd-masks.bmp", files.bmp_bytes(8, 2, 32, rows, struct.pack("<3I", 0xFF, 0xFF00, 0xFF0000),
                                              compression=3), "masks"),
            ("bit-fields.bmp", files.bmp_bytes(8, 2, 32, rows, b"\0" * 12, compression=3), "bit-field"),
            ("sixteen.bmp", files.bmp_bytes(8, 4, 16, rows), "16-bit"),
            ("core-header.bmp", files.bmp_bytes(8, 8, 8, rows)[:14] + b"\x0c" + b"\0" * 60, "12 bytes"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                with open(self.path(name), "wb") as f:
                    f.write(data)
                done = self.assertFailsClearly(name, "store", name, "out.tif")
                self.assertIn(reason, done.stderr)
                self.assertFalse(os.path.exists(self.path("out.tif")))


def bitfield_bmps(width, height):
    """32-bit bit-field BMPs as other programs write them: masks after a
    40-byte header, and inside a V5 header with an alpha mask."""
    rows = files.pattern_bytes(width, height, 4, seed=5)
    rgb_masks = struct.pack("<3I", 0x00FF0000, 0x0000FF00, 0x000000FF)
    return {
        "bitfields-40.bmp": files.bmp_bytes(width, height, 32, rows, rgb_masks, compression=3),
        "bitfields-v5-alpha.bmp": files.bmp_bytes(width, height, 32, rows, header_size=124, compression=3,
                                                  masks=rgb_masks + struct.pack("<I", 0xFF000000)),
    }


def rle_bmps(width, height):
    """RLE8 and RLE4 BMPs: repeats, literal runs of odd and even length, and
    one file that moves with a delta and ends its rows early."""
    grey16 = b"".join(bytes((i * 17, 255 - i * 17, i * 5, 0)) for i in range(16))
    palette = b"".join(bytes((i, 255 - i, (i * 7) & 255, 0)) for i in range(256))
    rows8 = [[(x // 5 * 37 + y) & 255 if x % 11 < 7 else (x * 13 + y * 3) & 255 for x in range(width)]
             for y in range(height)]
    rows4 = [[(x // 4 + y) & 15 if y % 3 else (x * 5 + y) & 15 for x in range(width)] for y in range(height)]
    # Row 0: 4 pixels of 9, then a delta 3 right and 2 up; 5 pixels of 7; end of line; row 3: a literal run.
    delta = bytes((4, 9, 0, 2, 3, 2, 5, 7, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1))
    made = {
        "rle8.bmp": files.bmp_bytes(width, height, 8, files.rle_bytes(rows8, False), palette, compression=1),
        "rle4.bmp": files.bmp_bytes(width, height, 4, files.rle_bytes(rows4, True), grey16, compression=2),
        "rle8-delta.bmp": files.bmp_bytes(width, height, 8, delta, palette, compression=1),
    }
    moved = [[0] * width for _ in range(height)]
    moved[0][:4] = [9] * 4
    moved[2][7:12] = [7] * 5
    moved[3][:3] = [1, 2, 3]
    return made, {"rle8.bmp": rows8, "rle4.bmp": rows4, "rle8-delta.bmp": moved}


class BmpInputs(ToolCase):
    """BMPs as other programs write them, stored and compared with Pillow's
    decode of both files."""

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def stored_rgb(self, tiff):
        self.assertEqual(subprocess.run(["tiffinfo", "-D", tiff], capture_output=True, text=True).stderr.strip(), "")
        with Image.open(tiff) as image:
            return image.convert("RGB").tobytes()

    def test_32_bit_bmps_are_stored_as_rgb_and_the_alpha_drop_is_said(self):
        bmps = {name: self.write(name, data) for name, data in bitfield_bmps(23, 7).items()}
        files.picture("RGBA").save(self.path("pillow-rgba.bmp"))
        bmps["pillow-rgba.bmp"] = self.path("pillow-rgba.bmp")
        for name in bmps:
            for option in ([], ["--lzw"]):
                with self.subTest(name, option=option):
                    done = self.assertSucceeds("store", name, "out.tif", *option)
                    self.assertIn("alpha", done.stderr)
                    with Image.open(self.path("out.tif")) as stored:
                        self.assertEqual(stored.mode, "RGB")
                    with Image.open(bmps[name]) as source:
                        self.assertEqual(self.stored_rgb(self.path("out.tif")), source.convert("RGB").tobytes())

    def test_padding_bytes_of_zero_are_dropped_without_a_word(self):
        rows = b"".join(bytes((x * 7 & 255, y * 9 & 255, (x + y) * 5 & 255, 0)) for y in range(4) for x in range(9))
        self.write("padded.bmp", files.bmp_bytes(9, 4, 32, rows))
        done = self.assertSucceeds("store", "padded.bmp", "out.tif")
        self.assertNotIn("alpha", done.stderr)

    def test_cmyk_stores_the_four_bytes_as_inks_and_round_trips_raw(self):
        tiff = files.save_pillow_tiff(self.path("inks.tif"), "CMYK", "tiff_lzw")
        self.assertSucceeds("read", "inks.tif", "raw.bmp", "--raw")
        self.assertSucceeds("store", "raw.bmp", "again.tif", "--cmyk")
        with Image.open(tiff) as first, Image.open(self.path("again.tif")) as again:
            self.assertEqual(again.mode, "CMYK")
            self.assertEqual(again.tobytes(), first.tobytes())
        files.picture("RGB").save(self.path("rgb.bmp"))
        done = self.assertFailsClearly("rgb.bmp", "store", "rgb.bmp", "rgb.tif", "--cmyk")
        self.assertIn("32-bit", done.stderr)
        self.assertFalse(os.path.exists(self.path("rgb.tif")))

    def test_rle_bmps_store_to_their_pixels(self):
        width, height = 37, 9
        made, indices = rle_bmps(width, height)
        for name, data in made.items():
            self.write(name, data)
            for option in ([], ["--lzw"], ["--rows-per-part", "2"]):
                with self.subTest(name, option=option):
                    self.assertSucceeds("store", name, "out.tif", *option)
                    stored = self.stored_rgb(self.path("out.tif"))
                    with Image.open(self.path("out.tif")) as image:
                        top_down = [v for row in reversed(indices[name]) for v in row]
                        self.assertEqual(list(image.getdata()), top_down)
                    # Pillow 9.4 drops the last pixel of an odd RLE4 literal run and
                    # refuses data that ends early, so it checks the full RLE8 file only.
                    if name == "rle8.bmp":
                        with Image.open(self.path(name)) as source:
                            self.assertEqual(stored, source.convert("RGB").tobytes())

    def test_inconsistent_offsets_and_sizes_are_refused_clearly(self):
        rows = files.pattern_bytes(8, 4, 3)
        made, _ = rle_bmps(37, 9)
        rle = made["rle8.bmp"]
        cases = [
            ("offset-zero.bmp", files.bmp_bytes(8, 4, 24, rows, offset=0), "inside its headers"),
            ("offset-in-table.bmp", files.bmp_bytes(8, 4, 8, b"\0" * 32, b"\0" * 1024, offset=100),
             "inside its headers"),
            ("offset-past-end.bmp", files.bmp_bytes(8, 4, 24, rows, offset=5000), "past its end"),
            ("size-past-end.bmp", files.bmp_bytes(8, 4, 24, rows, file_size=9999), "file size of 9999"),
            ("rle-past-end.bmp", rle[:34] + struct.pack("<I", len(rle) * 2) + rle[38:], "RLE data"),
        ]
        for name, data, reason in cases:
            with self.subTest(name):
                self.write(name, data)
                done = self.assertFailsClearly(name, "store", name, "out.tif")
                self.assertIn(reason, done.stderr)
                self.assertFalse(os.path.exists(self.path("out.tif")))

    def test_rows_longer_than_a_strip_go_one_row_a_strip_without_a_note(self):
        Image.frombytes("RGB", (3000, 3), files.pattern_bytes(3000, 3, 3)).save(self.path("wide.bmp"))
        done = self.assertSucceeds("store", "wide.bmp", "wide.tif")
        self.assertNotIn("strip", done.stderr)
        self.assertNotIn("BigTIFF", done.stderr)
        with Image.open(self.path("wide.tif")) as stored:
            self.assertEqual(stored.tag_v2[278], 1)
            self.assertEqual(stored.tag_v2[279], (9000, 9000, 9000))
            self.assertEqual(stored.tobytes(), Image.open(self.path("wide.bmp")).tobytes())
        files.picture("RGB").save(self.path("narrow.bmp"))
        self.assertNotIn("strip", self.assertSucceeds("store", "narrow.bmp", "narrow.tif").stderr)


def refused_tiffs(case):
    """Files that the library does not read, made by Pillow and libtiff's
    tools, with the words that the refusal must hold."""
    p = case.path
    rgb = files.save_pillow_tiff(p("rgb.tif"), "RGB")
    made = [
        ("jpeg.tif", files.save_pillow_tiff(p("jpeg.tif"), "RGB", "jpeg"), ["JPEG compression", "not read", "Deflate are"]),
        ("float.tif", files.save_pillow_tiff(p("float.tif"), "F"),
         ["32-bit floating-point greyscale is not read", "palette"]),
        ("signed.tif", files.save_pillow_tiff(p("signed.tif"), "I"), ["32-bit signed greyscale is not read"]),
        ("lab.tif", files.save_pillow_tiff(p("lab.tif"), "LAB"), ["L*a*b*"]),
        ("not-tiff.tif", files.picture("RGB").save(p("not-tiff.tif"), "PNG") or p("not-tiff.tif"),
         ["not a TIFF file", "PNG"]),
    ]
    files.run(["tiffcp", rgb, p("orientation.tif")])
    files.run(["tiffset", "-s", "274", "3", p("orientation.tif")])
    made.append(("orientation.tif", p("orientation.tif"), ["Orientation 3", "not read"]))
    return made


def peer_verdicts(case):
    """Files written by peers (libtiff's tiffcp, Pillow, tifffile, ImageMagick)
    with the library's mode-0 status, the words the tool must give for it
    (the kind, for a file that is read) and words it must not: a reason the
    library did not give."""
    p = case.path
    rgb = files.save_pillow_tiff(p("rgb.tif"), "RGB")
    bilevel = files.save_pillow_tiff(p("bilevel.tif"), "1")
    return [
        ("tiffcp-deflate.tif", files.tiffcp(rgb, p("tiffcp-deflate.tif"), "-c", "zip"), StatusOk,
         ["8-bit RGB as a 24-bit bitmap"], []),
        ("tiffcp-tiles.tif", files.tiffcp(rgb, p("tiffcp-tiles.tif"), "-c", "lzw:2", "-t", "-w", "16", "-l", "16"),
         StatusOk, ["8-bit RGB as a 24-bit bitmap"], []),
        ("tifffile-planes-16.tif", files.tifffile_tiff(p("tifffile-planes-16.tif"), "uint16", 3, photometric="rgb",
                                                       planarconfig="separate"), StatusOk,
         ["16-bit RGB as a 24-bit bitmap, samples reduced to 8 bits"], []),
        ("tifffile-bigtiff.tif", files.tifffile_tiff(p("tifffile-bigtiff.tif"), "uint8", bigtiff=True), StatusOk,
         ["8-bit greyscale as an 8-bit palette bitmap"], []),
        ("convert-grey-2.tif", files.convert(p("convert-grey-2.tif"), "-size", "23x9", "gradient:", "-depth", "2"),
         StatusOk, ["2-bit greyscale as a 4-bit palette bitmap"], []),
        ("convert-cmyk.tif", files.convert(p("convert-cmyk.tif"), "-size", "23x9", "gradient:red-blue", "-colorspace",
                                           "CMYK", "-depth", "8", "-compress", "LZW"), StatusOk, ["8-bit CMYK as a 32-bit bitmap"], []),
        ("tiffcp-g3.tif", files.tiffcp(bilevel, p("tiffcp-g3.tif"), "-c", "g3"), StatusGroup3Fax,
         ["CCITT Group 3 fax compression (3) is not read", "uncompressed, PackBits, LZW and Deflate are"],
         ["1-bit greyscale"]),
        ("tiffcp-g4.tif", files.tiffcp(bilevel, p("tiffcp-g4.tif"), "-c", "g4"), StatusGroup4Fax,
         ["CCITT Group 4 fax compression (4) is not read"], []),
        ("tiffcp-zstd-planes.tif", files.tiffcp(rgb, p("tiffcp-zstd-planes.tif"), "-c", "zstd", "-p", "separate"),
         StatusMalformed, ["Zstandard compression (50000) is not read"], ["RGB", "PlanarConfiguration"]),
        ("tiffcp-lzma-float.tif", files.tiffcp(files.tifffile_tiff(p("float.tif"), "float32"),
                                               p("tiffcp-lzma-float.tif"), "-c", "lzma"), StatusUnsupported,
         ["32-bit floating-point greyscale is not read", "palette (1, 2, 4 or 8 bits)"], ["LZMA"]),
        ("tifffile-signed-16.tif", files.tifffile_tiff(p("tifffile-signed-16.tif"), "int16"), StatusUnsupported,
         ["16-bit signed greyscale is not read"], ["compression"]),
        ("tifffile-grey-32.tif", files.tifffile_tiff(p("tifffile-grey-32.tif"), "uint32"), StatusUnsupported,
         ["32-bit greyscale is not read"], []),
        # The kind is refused first (status 4), so the compression no decoder
        # takes is no reason the library gave.
        ("tifffile-float-jpeg.tif", files.set_short_tag(files.tifffile_tiff(p("tifffile-float-jpeg.tif"), "float32"),
                                                        259, 7), StatusUnsupported,
         ["32-bit floating-point greyscale is not read"], ["JPEG"]),
        ("convert-orientation.tif", files.convert(p("convert-orientation.tif"), "-size", "23x9", "gradient:",
                                                  "-orient", "bottom-right"), StatusMalformed,
         ["Orientation 3 (turned by 180 degrees) is not read", "only 1 (rows from the top, columns from the left) is"],
         ["greyscale is not read"]),
        ("tifffile-float-planes.tif", files.tifffile_tiff(p("tifffile-float-planes.tif"), "float32", 3,
                                                          photometric="rgb", planarconfig="separate"),
         StatusUnsupported, ["32-bit floating-point RGB is not read"], ["Planar", "planes is not read"]),
        # PlanarConfiguration 3 names nothing TIFF defines: only that is refused.
        ("tiffcp-planar-3.tif", files.set_short_tag(files.tiffcp(rgb, p("tiffcp-planar-3.tif"), "-p", "separate"),
                                                    284, 3), StatusMalformed,
         ["PlanarConfiguration 3 is not read", "only 1 (interleaved samples) and 2 (separate planes) are"],
         ["RGB is not read"]),
        ("pillow-lab.tif", files.save_pillow_tiff(p("pillow-lab.tif"), "LAB"), StatusMalformed,
         ["8-bit CIE L*a*b* is not read"], ["compression"]),
        ("tiffcp-ycbcr-jpeg.tif", files.tiffcp(rgb, p("tiffcp-ycbcr-jpeg.tif"), "-c", "jpeg"), StatusMalformed,
         ["JPEG compression (7) is not read", "YCbCr is not read"], []),
    ]


class Refusals(ToolCase):
    def test_refused_files_name_what_their_tags_show(self):
        for name, _, words in refused_tiffs(self):
            for command in (["info", name], ["read", name, "out.bmp"], ["info", "--json", name]):
                with self.subTest(name, command=command[0:2]):
                    done = self.assertFailsClearly(name, *command)
                    text = done.stderr
                    if "--json" in command:
                        text = json.loads(done.stdout)["reason"]
                    for word in words:
                        self.assertIn(word, text)
                    if command[0] == "info" and "--json" not in command and "its tags give" in done.stdout:
                        self.assertIn("width: ", done.stdout)
                        self.assertIn("bits per sample: ", done.stdout)
                    # A read's message speaks of reading only.
                    self.assertNotRegex(done.stderr + done.stdout, r"\bstores?\b|callback|bitmap header")
                    self.assertFalse(os.path.exists(self.path("out.bmp")))

    def test_the_verdict_is_the_librarys_and_the_words_name_its_reason(self):
        for name, _, status, words, absent in peer_verdicts(self):
            with self.subTest(name):
                if os.path.exists(self.path("out.bmp")):
                    os.remove(self.path("out.bmp"))
                found = json.loads(self.tool("info", "--json", name).stdout)
                self.assertEqual(found["status"], status, found)
                read = self.tool("read", name, "out.bmp")
                if status == StatusOk:
                    text = found["kind"]
                    self.assertEqual(read.returncode, 0, read.stderr)
                else:
                    text = found["reason"]
                    self.assertEqual(read.returncode, 1, read.stderr)
                    self.assertIn(text, read.stderr)
                    self.assertIn("(%d)]" % status, text)
                    self.assertFalse(os.path.exists(self.path("out.bmp")))
                for word in words:
                    self.assertIn(word, text)
                for word in absent:
                    self.assertNotIn(word, text)

    def test_a_damaged_file_of_many_strips_is_not_blamed_on_their_count(self):
        # 17,000 LZW strips of one row, which the reader takes; the last one
        # damaged, which it refuses (status 7), for that reason alone.
        files.picture("P", 3, 17000).save(self.path("tall.tif"), "TIFF")
        strips = files.tiffcp(self.path("tall.tif"), self.path("strips.tif"), "-c", "lzw", "-r", "1")
        self.assertSucceeds("read", "strips.tif", "tall.bmp")
        with Image.open(strips) as image:
            offset, count = image.tag_v2[273][-1], image.tag_v2[279][-1]
        with open(strips, "r+b") as f:
            f.seek(offset)
            f.write(b"\xff" * count)
        done = self.assertFailsClearly("strips.tif", "read", "strips.tif", "out.bmp")
        self.assertNotIn("strips", done.stderr.replace("strips.tif", ""))

    def test_store_that_cannot_create_its_file_gives_the_systems_reason(self):
        files.picture("RGB").save(self.path("good.bmp"))
        os.mkdir(self.path("folder.tif"))
        for target, reason in (("no-such-folder/out.tif", "does not exist"), ("folder.tif", "directory")):
            with self.subTest(target):
                done = self.assertFailsClearly(target, "store", "good.bmp", target)
                self.assertIn(reason, done.stderr)
                for foreign in ("read", "callback", "opened"):
                    self.assertNotIn(foreign, done.stderr)


class BadInputs(ToolCase):
    def make_inputs(self):
        files.save_pillow_tiff(self.path("good.tif"), "RGB", "tiff_lzw")
        files.picture("RGB").save(self.path("good.bmp"))
        os.mkdir(self.path("folder.tif"))
        os.mkdir(self.path("folder.bmp"))
        for name in ("empty.tif", "empty.bmp"):
            open(self.path(name), "wb").close()
        for name, good in (("cut.tif", "good.tif"), ("cut.bmp", "good.bmp")):
            with open(self.path(good), "rb") as f:
                data = f.read()
            with open(self.path(name), "wb") as f:
                f.write(data[:len(data) * 2 // 3])

    def test_missing_directory_empty_and_truncated_inputs_fail_clearly(self):
        self.make_inputs()
        for kind in ("missing", "folder", "empty", "cut"):
            for command in ("info", "read", "store"):
                source = kind + (".bmp" if command == "store" else ".tif")
                with self.subTest(kind=kind, command=command):
                    output = "out.tif" if command == "store" else "out.bmp"
                    args = [command, source] + ([] if command == "info" else [output])
                    self.assertFailsClearly(source, *args)
                    self.assertFalse(os.path.exists(self.path(output)))

    def test_usage_errors_exit_with_2(self):
        files.save_pillow_tiff(self.path("good.tif"), "RGB")
        for args in (["read", "good.tif"], ["read", "good.tif", "o.bmp", "--reduce", "0"],
                     ["read", "good.tif", "o.bmp", "--window", "1,2,3"], ["read", "good.tif", "o.bmp", "--bogus"],
                     ["store", "a.bmp"], ["store", "a.bmp", "b.tif", "--rows-per-part", "x"], ["info"],
                     ["paint"], []):
            with self.subTest(args=args):
                done = self.tool(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("--help", done.stderr)

    def test_unwritable_output_names_the_file(self):
        files.save_pillow_tiff(self.path("good.tif"), "RGB")
        files.picture("RGB").save(self.path("good.bmp"))
        self.assertFailsClearly("no-such-folder", "read", "good.tif", "no-such-folder/out.bmp")
        done = self.assertFailsClearly("no-such-folder", "store", "good.bmp", "no-such-folder/out.tif")
        self.assertIn("StatusOpenFailed (10)", done.stderr)


class OutputNames(ToolCase):
    def test_a_bmp_goes_only_under_a_bmp_name_unless_forced(self):
        files.save_pillow_tiff(self.path("good.tif"), "RGB")
        self.assertSucceeds("read", "good.tif", "whole.bmp")
        with open(self.path("whole.bmp"), "rb") as f:
            whole = f.read()
        for name, forced, code in (("out.png", False, 2), ("out.bmp.tif", False, 2), ("bmp", False, 2),
                                   ("OUT.BMP", False, 0), ("out.Bmp", False, 0), ("out.png", True, 0),
                                   ("noext", True, 0)):
            with self.subTest(name=name, forced=forced):
                done = self.tool("read", "good.tif", name, *(["--force-bmp"] if forced else []))
                self.assertEqual(done.returncode, code, done.stderr)
                self.assertEqual(os.path.exists(self.path(name)), code == 0)
                if code == 2:
                    self.assertIn(".bmp", done.stderr)
                    self.assertIn("--force-bmp", done.stderr)
                else:
                    with open(self.path(name), "rb") as f:
                        self.assertEqual(f.read(), whole)
                    os.remove(self.path(name))

    def test_a_dash_writes_the_bmp_to_standard_output(self):
        files.save_pillow_tiff(self.path("good.tif"), "RGB")
        self.assertSucceeds("read", "good.tif", "whole.bmp")
        with open(self.path("whole.bmp"), "rb") as f:
            whole = f.read()
        with tempfile.TemporaryFile() as out:
            done = subprocess.run(TOOL + ["read", "good.tif", "-", "--max-memory", "2K"], cwd=self.folder,
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.PIPE, timeout=300)
            out.seek(0)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertEqual(out.read(), whole)  # banded, and byte for byte the file's
        self.assertFalse(os.path.exists(self.path("-")))


@unittest.skipIf(not os.environ.get("VORTIFF_SWAP_SHIM"), "needs the preloaded input swapper (native builds)")
class ChangedInput(ToolCase):
    """The input replaced between the tool's query and its read."""

    def read_swapped(self, replacement, *options):
        env = dict(os.environ, LD_PRELOAD=os.environ["VORTIFF_SWAP_SHIM"], VORTIFF_SWAP_FROM=replacement,
                   ASAN_OPTIONS="verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""))
        return subprocess.run(TOOL + ["read", "in.tif", "out.bmp"] + list(options), cwd=self.folder, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=300)

    def test_a_changed_input_fails_and_leaves_no_bmp(self):
        cases = (("wider", files.picture("RGB", 62, 37), [], "width"),
                 ("taller, in bands", files.picture("RGB", 61, 40), ["--max-memory", "2K"], "rows"),
                 ("deeper", files.picture("L", 61, 37).convert("P"), [], "bits per pixel"),
                 ("window on a narrower image", files.picture("RGB", 30, 37), ["--window", "0,0,40,20"], "width"))
        for name, image, options, word in cases:
            with self.subTest(name):
                files.save_pillow_tiff(self.path("in.tif"), "RGB")
                image.save(self.path("new.tif"), "TIFF")
                done = self.read_swapped(self.path("new.tif"), *options)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn(b"changed", done.stderr)
                self.assertIn(word.encode(), done.stderr)
                self.assertFalse(os.path.exists(self.path("out.bmp")))

    def test_the_same_image_swapped_in_still_reads(self):
        files.save_pillow_tiff(self.path("in.tif"), "RGB")
        files.save_pillow_tiff(self.path("new.tif"), "RGB", "tiff_lzw")
        done = self.read_swapped(self.path("new.tif"))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(bmp_rgb(self.path("out.bmp")), expected_rgb(self.path("in.tif")))


class ManPage(ToolCase):
    def test_man_page_has_its_sections_and_fits_80_columns(self):
        if UNDER_WINE or shutil.which("man") is None:
            self.skipTest("the man page is made and read natively")
        page = self.assertSucceeds("--man-page").stdout
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "COMMANDS", "EXIT STATUS", "EXAMPLES"):
            self.assertRegex(page, r"(?m)^\.SH \"?%s\"?$" % section)
        with open(self.path("vortiff.1"), "w") as f:
            f.write(page)
        shown = subprocess.run(["man", "--warnings", "-l", self.path("vortiff.1")], capture_output=True, text=True,
                               env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", PAGER="cat"))
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertEqual(shown.stderr, "")
        self.assertIn("vortiff read IN.tif OUT.bmp", shown.stdout)
        wide = [line for line in shown.stdout.splitlines() if len(line) > 80]
        self.assertEqual(wide, [])

    def test_help_lines_fit_a_terminal_of_80_columns(self):
        for command in ([], ["info"], ["read"], ["store"], ["demo"]):
            with self.subTest(command=command):
                out = self.assertSucceeds(*(command + ["--help"])).stdout
                self.assertEqual([line for line in out.splitlines() if len(line) > 72], [])


class InfoOutput(ToolCase):
    def test_json_parses_and_agrees_with_pillow(self):
        peer = peer_tiffs(self)
        names = sorted(peer) + ["missing.tif"]
        done = self.tool("info", "--json", *names)
        self.assertEqual(done.returncode, 1)  # the missing file
        objects = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual([o["file"] for o in objects], names)
        for found in objects[:-1]:
            with Image.open(peer[found["file"]]) as image:
                self.assertEqual((found["width"], found["height"]), image.size)
                self.assertEqual(found["separated"], image.mode == "CMYK")
            self.assertEqual(found["status"], 0)
        self.assertEqual(objects[-1]["status_name"], "StatusOpenFailed")
        self.assertEqual(objects[-1]["status"], 10)

    def test_text_names_every_fact(self):
        files.save_pillow_tiff(self.path("inks.tif"), "CMYK", dpi=72)
        out = self.assertSucceeds("info", "inks.tif").stdout
        for fact in ("61 x 37 pixels", "32 bits per pixel", "no colour table", "buffer size: 9028 bytes",
                     "2835 x 2835 pixels per metre", "dot range 0-255", "predictor: 1"):
            self.assertIn(fact, out)

    def test_deflate_files_are_named_and_read(self):
        deflate = files.save_pillow_tiff(self.path("deflate.tif"), "RGB", "tiff_adobe_deflate")
        self.assertIn("compression: Deflate (8)", self.assertSucceeds("info", "deflate.tif").stdout)
        self.assertSucceeds("read", "deflate.tif", "deflate.bmp")
        with Image.open(deflate) as expected, Image.open(self.path("deflate.bmp")) as got:
            self.assertEqual(expected.convert("RGB").tobytes(), got.convert("RGB").tobytes())

    def test_kind_names_the_image_and_the_bitmap_it_becomes(self):
        cases = [
            ("grey.tif", "L", "8-bit greyscale as an 8-bit palette bitmap"),
            ("rgba.tif", "RGBA", "8-bit RGB with alpha as a 24-bit bitmap, the extra sample dropped"),
            ("grey-alpha.tif", "LA", "8-bit greyscale with alpha as an 8-bit palette bitmap, the extra sample dropped"),
            ("grey16.tif", "I;16", "16-bit greyscale as an 8-bit palette bitmap, samples reduced to 8 bits"),
            ("rgb.tif", "RGB", "8-bit RGB as a 24-bit bitmap"),
            ("planar.tif", "separate", "8-bit RGB as a 24-bit bitmap"),
        ]
        for name, mode, kind in cases:
            with self.subTest(name):
                if mode == "separate":
                    files.tiffcp(files.save_pillow_tiff(self.path("contiguous.tif"), "RGB"), self.path(name), "-p",
                                 "separate")
                elif mode == "I;16":
                    Image.frombytes(mode, (61, 37), files.pattern_bytes(61, 37, 2)).save(self.path(name), "TIFF")
                else:
                    files.save_pillow_tiff(self.path(name), mode)
                self.assertIn("kind: " + kind, self.assertSucceeds("info", name).stdout)
                self.assertEqual(json.loads(self.assertSucceeds("info", "--json", name).stdout)["kind"], kind)
                self.assertSucceeds("read", name, "out.bmp")

    def test_bigtiff_file_reads(self):
        rgb = files.save_pillow_tiff(self.path("rgb.tif"), "RGB")
        files.tiffcp(rgb, self.path("bigtiff.tif"), "-8")
        self.assertSucceeds("read", "bigtiff.tif", "out.bmp")
        self.assertTrue(os.path.exists(self.path("out.bmp")))

    def test_text_and_json_show_the_files_layout(self):
        rgb = files.save_pillow_tiff(self.path("rgb.tif"), "RGB")
        grey = files.save_pillow_tiff(self.path("grey.tif"), "L")
        files.tiffcp(rgb, self.path("layout.tif"), "-B", "-c", "lzw", "-r", "5")
        files.run(["tiffcp", "-B", "-c", "lzw", "-r", "5", self.path("layout.tif"), grey, self.path("two.tif")])
        out = self.assertSucceeds("info", "two.tif").stdout
        for fact in ("compression: LZW (5)", "byte order: big-endian (MM)", "strips: 8, 5 rows per strip",
                     "images in the file: 2"):
            self.assertIn(fact, out)
        jpeg = files.save_pillow_tiff(self.path("jpeg.tif"), "RGB", "jpeg")
        files.run(["tiffcp", "-B", jpeg, rgb, self.path("refused.tif")])
        refused = self.tool("info", "refused.tif")
        self.assertEqual(refused.returncode, 1)
        self.assertIn("width: 61, height: 37", refused.stdout)
        self.assertIn("bits per sample: 8,8,8, samples per pixel: 3", refused.stdout)
        found = json.loads(self.tool("info", "--json", "refused.tif").stdout)
        self.assertEqual((found["width"], found["height"], found["bits_per_sample"], found["samples_per_pixel"]),
                         (61, 37, [8, 8, 8], 3))
        for fact in ("compression: JPEG (7)", "byte order: big-endian (MM)", "images in the file: 2"):
            self.assertIn(fact, refused.stdout)
        found = json.loads(self.assertSucceeds("info", "--json", "rgb.tif").stdout)
        self.assertEqual((found["compression_name"], found["byte_order"], found["strips"], found["rows_per_strip"],
                          found["images"]), ("none", "II", 1, 37, 1))

    def test_json_of_a_name_that_is_not_utf8_is_valid(self):
        if UNDER_WINE:
            self.skipTest("file names are bytes on POSIX only")
        names = [b"caf\xe9.tif", b"\xff\xfe-\xc0\xaf.tif", "gr\u00fcn-\U0001F600.tif".encode()]
        for name in names:
            with self.subTest(name=name):
                files.save_pillow_tiff(os.path.join(self.folder.encode(), name).decode(errors="surrogateescape"), "RGB")
                done = subprocess.run([os.fsencode(t) for t in TOOL] + [b"info", b"--json", name], cwd=self.folder,
                                      capture_output=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                found = json.loads(done.stdout.decode("utf-8"))  # strict: valid UTF-8, valid JSON
                self.assertEqual(found["width"], 61)
                self.assertEqual(found["file"], name.decode("utf-8", errors="replace"))

    def test_version_is_the_projects(self):
        out = self.assertSucceeds("--version").stdout
        self.assertEqual(out.strip(), "vortiff " + os.environ["VORTIFF_VERSION"])
        self.assertIn("--version", self.assertSucceeds("--help").stdout)

    def test_help_documents_every_command_and_option(self):
        wanted = {"": ["info", "read", "store", "demo", "--quiet", "130"],
                  "info": ["--json"], "read": ["--reduce", "--window", "--max-memory", "--raw", "min(255, C + K)"],
                  "store": ["--lzw", "--cmyk", "--rows-per-part", "RLE"], "demo": ["--size"]}
        for command, words in wanted.items():
            with self.subTest(command=command):
                out = self.assertSucceeds(*([command, "--help"] if command else ["--help"])).stdout
                for word in words:
                    self.assertIn(word, out)


class LargeImages(ToolCase):
    """Images whose bitmap passes what one buffer holds, as small files."""

    def test_info_shows_the_size_of_an_image_too_large_for_one_buffer(self):
        files.shared_strip_tiff(self.path("large.tif"), 40000, 30000)
        out = self.assertSucceeds("info", "large.tif").stdout
        self.assertIn("40000 x 30000 pixels", out)
        self.assertIn("3600000000 bytes, more than one buffer can hold", out)
        found = json.loads(self.assertSucceeds("info", "--json", "large.tif").stdout)
        self.assertEqual((found["width"], found["height"], found["buffer_size"]), (40000, 30000, 3600000000))
        self.assertEqual((found["status_name"], found["fits_one_buffer"]), ("StatusImageTooLarge", False))

    def test_info_names_tiles_and_bigtiff_and_a_tiled_file_reads(self):
        rgb = files.save_pillow_tiff(self.path("rgb.tif"), "RGB")
        files.tiffcp(rgb, self.path("tiled.tif"), "-c", "lzw:2", "-t", "-w", "32", "-l", "16")
        out = self.assertSucceeds("info", "tiled.tif").stdout
        self.assertIn("tiles of 32 x 16: 6", out)
        self.assertIn("predictor: 1 (none)", out)
        self.assertNotIn("strips", out)
        found = json.loads(self.assertSucceeds("info", "--json", "tiled.tif").stdout)
        self.assertEqual((found["tiles"], found["tile_width"], found["tile_length"]), (6, 32, 16))
        self.assertEqual((found["big_tiff"], found["predictor"]), (False, 1))
        self.assertSucceeds("read", "tiled.tif", "tiled.bmp")
        self.assertSucceeds("read", "rgb.tif", "strips.bmp")
        self.assertEqual(files.read_bmp(self.path("tiled.bmp")), files.read_bmp(self.path("strips.bmp")))
        files.tiffcp(rgb, self.path("big.tif"), "-8")
        done = self.tool("info", "big.tif")
        self.assertIn("BigTIFF (64-bit offsets)", done.stdout)
        self.assertIn("strips: ", done.stdout)

    def test_read_past_the_bmp_limit_names_window_and_reduce(self):
        files.shared_strip_tiff(self.path("huge.tif"), 40000, 40000)  # a 4.8 GB BMP
        done = self.assertFailsClearly("huge.tif", "read", "huge.tif", "huge.bmp")
        self.assertIn("--window", done.stderr)
        self.assertIn("--reduce", done.stderr)
        self.assertFalse(os.path.exists(self.path("huge.bmp")))

    def test_window_and_reduction_of_a_large_image_read(self):
        files.shared_strip_tiff(self.path("huge.tif"), 40000, 40000)
        self.assertSucceeds("read", "huge.tif", "part.bmp", "--window", "39990,39990,40009,40009")
        width, height, bits, _, rows = files.read_bmp(self.path("part.bmp"))
        self.assertEqual((width, height, bits), (10, 10, 24))
        # The bottom row is image row 39,999, the last row of its strip of 4.
        start = 3 * 40000 * 3 + 39990 * 3
        want = bytes((i * 7 + (i >> 10)) & 0xFF for i in range(start, start + 30))
        self.assertEqual(rows[0][:30], b"".join(want[i:i + 3][::-1] for i in range(0, 30, 3)))
        self.assertSucceeds("read", "huge.tif", "small.bmp", "--reduce", "40")
        self.assertEqual(files.read_bmp(self.path("small.bmp"))[:2], (1000, 1000))

    def test_window_past_column_65535_reads(self):
        # Windows take 32-bit coordinates; the tool passes them on whole.
        files.shared_strip_tiff(self.path("wide.tif"), 70000, 8)
        self.assertSucceeds("read", "wide.tif", "part.bmp", "--window", "69990,5,70009,6")
        width, height, bits, _, rows = files.read_bmp(self.path("part.bmp"))
        self.assertEqual((width, height, bits), (10, 2, 24))
        # The bottom row is image row 6, the third of its strip of 4.
        start = 2 * 70000 * 3 + 69990 * 3
        want = bytes((i * 7 + (i >> 10)) & 0xFF for i in range(start, start + 30))
        self.assertEqual(rows[0][:30], b"".join(want[i:i + 3][::-1] for i in range(0, 30, 3)))


class Demo(ToolCase):
    def test_demo_checks_every_depth_and_writes_previews(self):
        done = self.assertSucceeds("demo", "shown", "--size", "203x150")
        results = [line for line in done.stdout.splitlines() if line.startswith("picture-")]
        self.assertEqual(len(results), 10, done.stdout)
        for line in results:
            self.assertTrue(line.endswith("  OK"), line)
        for bits in (1, 4, 8, 24, 32):
            with Image.open(os.path.join(self.folder, "shown", "picture-%d-lzw.tif" % bits)) as image:
                self.assertEqual(image.size, (203, 150))
            with Image.open(os.path.join(self.folder, "shown", "picture-%d.bmp" % bits)) as image:
                self.assertEqual(image.size, (203, 150))


class ProgressBar(ToolCase):
    """The bar in a pseudo-terminal: one line, redrawn in place, never wider
    than the terminal (whose last column stays free)."""

    def setUp(self):
        if UNDER_WINE:
            self.skipTest("the pseudo-terminal reaches a native process only")
        super().setUp()

    def run_in_terminal(self, columns, *args):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        process = subprocess.Popen(TOOL + list(args), cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        seen = b""
        while True:
            if select.select([master], [], [], 0.1)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:
                    break
                if not chunk:
                    break
                seen += chunk
            elif process.poll() is not None:
                break
        process.wait(timeout=120)
        os.close(master)
        return process.returncode, seen.decode()

    def test_bar_fits_40_and_200_columns_on_one_line(self):
        name = "a-rather-long-file-name-for-a-picture-of-the-sea-at-dawn.bmp"
        width, height = 2000, 1500
        Image.frombytes("RGB", (width, height), files.pattern_bytes(width, 1, 3) * height).save(self.path(name))
        for columns in (40, 200):
            with self.subTest(columns=columns):
                out = name.replace(".bmp", ".tif")
                code, seen = self.run_in_terminal(columns, "store", name, out, "--lzw", "--rows-per-part", "100")
                self.assertEqual(code, 0, seen)
                self.assertNotIn("\n", seen)
                draws = [d.rstrip(" ") for d in seen.split("\r") if d.strip(" ")]
                self.assertGreater(len(draws), 5, seen)
                for draw in draws:
                    self.assertLessEqual(len(draw), columns - 1, draw)
                    self.assertRegex(draw, r"\[[#-]+\] +\d+%$")
                if columns == 200:
                    self.assertIn("storing %s [" % out, draws[-1])
                else:
                    self.assertIn("...", draws[-1])  # the name, shortened in the middle
                    self.assertTrue(draws[-1].startswith("storing a-"), draws[-1])
                self.assertTrue(seen.endswith("\r"), seen[-80:])


def signalled_when_busy(folder, signals, *args):
    """Starts the tool in folder on a terminal and sends it signals (one after
    the other, without waiting) once its bar shows the work begun; returns the
    exit status and what it drew."""
    master, slave = pty.openpty()
    process = subprocess.Popen(TOOL + list(args), cwd=folder, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    seen = b""
    deadline = time.monotonic() + 120
    while b"%" not in seen and time.monotonic() < deadline and process.poll() is None:
        if select.select([master], [], [], 0.1)[0]:
            seen += os.read(master, 4096)
    for number in signals:
        process.send_signal(number)
    while process.poll() is None:
        if select.select([master], [], [], 0.1)[0]:
            try:
                seen += os.read(master, 4096)
            except OSError:
                break
    process.wait(timeout=120)
    os.close(master)
    return process.returncode, seen.decode(errors="replace")


class Interrupt(ToolCase):
    """Ctrl-C during a long store or read: the tool is given a terminal so that
    it draws its bar, and the signal comes once the bar shows the work begun."""

    def setUp(self):
        if UNDER_WINE:
            self.skipTest("a SIGINT from the test reaches a native process only")
        super().setUp()

    def interrupt_when_busy(self, *args):
        return signalled_when_busy(self.folder, [signal.SIGINT], *args)

    def big_bmp(self):
        width, height = 4000, 3000
        Image.frombytes("RGB", (width, height), os.urandom(width * height * 3)).save(self.path("big.bmp"))

    def test_interrupted_store_leaves_no_tiff(self):
        self.big_bmp()
        code, seen = self.interrupt_when_busy("store", "big.bmp", "big.tif", "--lzw", "--rows-per-part", "500")
        self.assertEqual(code, 130, seen)
        self.assertIn("interrupted", seen)
        self.assertNotIn("callback", seen)
        self.assertFalse(os.path.exists(self.path("big.tif")))

    def test_interrupted_banded_read_leaves_no_bmp(self):
        self.big_bmp()
        self.assertSucceeds("store", "big.bmp", "big.tif", "--lzw", "--quiet")
        code, seen = self.interrupt_when_busy("read", "big.tif", "big-out.bmp", "--max-memory", "1M")
        self.assertEqual(code, 130, seen)
        self.assertIn("interrupted", seen)
        self.assertFalse(os.path.exists(self.path("big-out.bmp")))


def main():
    global UNDER_WINE
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--runner", default="")
    args, rest = parser.parse_known_args()
    TOOL.extend(([args.runner] if args.runner else []) + [os.path.abspath(args.tool)])
    UNDER_WINE = bool(args.runner)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
