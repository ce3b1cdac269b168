"""Runs the vortiff tool as a user would (natively, or vortiff.exe under Wine)
and checks what it writes against Pillow's and libtiff's reading.

Usage: tool_test.py --tool PATH [--runner wine] [unittest options]
"""
import argparse
import json
import os
import pty
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

import tool_files as files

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
        # The window runs past the right edge: it is clipped to the image.
        self.assertSucceeds("read", "rgb.tif", "window.bmp", "--window", "5,7,500,20")
        window = image.crop((5, 7, width, 21))
        self.assertEqual(bmp_rgb(self.path("window.bmp")), (window.size, window.tobytes()))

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
            ("rle.bmp", files.bmp_bytes(8, 8, 8, rows, b"\0" * 1024, compression=1), "RLE"),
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

    def test_help_documents_every_command_and_option(self):
        wanted = {"": ["info", "read", "store", "demo", "--quiet", "130"],
                  "info": ["--json"], "read": ["--reduce", "--window", "--max-memory", "--raw", "min(255, C + K)"],
                  "store": ["--lzw", "--rows-per-part", "RLE"], "demo": ["--size"]}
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


class Interrupt(ToolCase):
    """Ctrl-C during a long store or read: the tool is given a terminal so that
    it draws its bar, and the signal comes once the bar shows the work begun."""

    def setUp(self):
        if UNDER_WINE:
            self.skipTest("a SIGINT from the test reaches a native process only")
        super().setUp()

    def interrupt_when_busy(self, *args):
        master, slave = pty.openpty()
        process = subprocess.Popen(TOOL + list(args), cwd=self.folder, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=slave)
        os.close(slave)
        seen = b""
        deadline = time.monotonic() + 120
        while b"%" not in seen and time.monotonic() < deadline and process.poll() is None:
            if select.select([master], [], [], 0.1)[0]:
                seen += os.read(master, 4096)
        process.send_signal(signal.SIGINT)
        while process.poll() is None:
            if select.select([master], [], [], 0.1)[0]:
                try:
                    seen += os.read(master, 4096)
                except OSError:
                    break
        process.wait(timeout=120)
        os.close(master)
        return process.returncode, seen.decode(errors="replace")

    def big_bmp(self):
        width, height = 4000, 3000
        Image.frombytes("RGB", (width, height), os.urandom(width * height * 3)).save(self.path("big.bmp"))

    def test_interrupted_store_leaves_no_tiff(self):
        self.big_bmp()
        code, seen = self.interrupt_when_busy("store", "big.bmp", "big.tif", "--lzw", "--rows-per-part", "500")
        self.assertEqual(code, 130, seen)
        self.assertIn("interrupted", seen)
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
