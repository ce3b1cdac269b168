"""The tool never destroys a user's file: it refuses to write over its own
input (however the output is spelled or linked), a failed conversion leaves
an existing output as it was, and signals or a file-size limit end it only
after it has cleaned up. Natively, or vortiff.exe under Wine.

Usage: tool_safety_test.py --tool PATH [--runner wine] [unittest options]
"""
import argparse
import fcntl
import os
import resource
import signal
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

import tool_test as base


def noise_bmp(path, width, height):
    Image.frombytes("RGB", (width, height), os.urandom(width * height * 3)).save(path)


class SafetyCase(base.ToolCase):
    def bytes_of(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def entries(self):
        return sorted(os.listdir(self.folder))


class OutputOverInput(SafetyCase):
    def setUp(self):
        super().setUp()
        noise_bmp(self.path("x.bmp"), 30, 20)
        self.assertSucceeds("store", "x.bmp", "x.tif", "--quiet")
        os.link(self.path("x.bmp"), self.path("hard.bmp"))
        os.link(self.path("x.tif"), self.path("hard.tif"))

    def test_the_same_file_under_any_name_is_refused_with_2(self):
        cases = [("store", "x.bmp", "x.bmp"), ("store", "x.bmp", "./x.bmp"), ("store", "x.bmp", "hard.bmp"),
                 ("read", "x.tif", "x.tif"), ("read", "x.tif", "./x.tif"), ("read", "./x.tif", "hard.tif")]
        if not base.UNDER_WINE:
            os.symlink("x.bmp", self.path("link.bmp"))
            os.symlink("x.tif", self.path("link.tif"))
            cases += [("store", "x.bmp", "link.bmp"), ("read", "link.tif", "x.tif")]
        before = {name: self.bytes_of(name) for name in ("x.bmp", "x.tif")}
        for command, source, target in cases:
            with self.subTest(command=command, source=source, target=target):
                done = self.tool(command, source, target, "--quiet")
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("input", done.stderr)
                for name, data in before.items():
                    self.assertEqual(self.bytes_of(name), data, name + " changed")


class FailedConversionKeepsTheOldOutput(SafetyCase):
    def test_a_read_that_fails_midway_leaves_the_existing_bmp(self):
        noise_bmp(self.path("in.bmp"), 300, 200)
        self.assertSucceeds("store", "in.bmp", "in.tif", "--lzw", "--quiet")
        data = bytearray(self.bytes_of("in.tif"))
        data[8:4000] = b"\xff" * (4000 - 8)  # strip data that no LZW decoder takes
        with open(self.path("in.tif"), "wb") as f:
            f.write(data)
        with open(self.path("out.bmp"), "wb") as f:
            f.write(b"the user's own picture")
        before = self.entries()
        done = self.tool("read", "in.tif", "out.bmp", "--quiet")
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(self.bytes_of("out.bmp"), b"the user's own picture")
        self.assertEqual(self.entries(), before)

    def test_a_read_replaces_an_existing_bmp_once_finished(self):
        noise_bmp(self.path("in.bmp"), 40, 30)
        self.assertSucceeds("store", "in.bmp", "in.tif", "--quiet")
        with open(self.path("out.bmp"), "wb") as f:
            f.write(b"old")
        self.assertSucceeds("read", "in.tif", "out.bmp", "--quiet")
        self.assertEqual(base.bmp_rgb(self.path("out.bmp")), base.bmp_rgb(self.path("in.bmp")))
        self.assertEqual(self.entries(), ["in.bmp", "in.tif", "out.bmp"])


class ProtectedLinks(SafetyCase):
    """As root, natively: another user's link in a sticky world-writable
    folder, which the kernel refuses to follow under fs.protected_symlinks,
    is refused by the tool too, and the file it points at stays as it was."""

    SETTING = "/proc/sys/fs/protected_symlinks"
    USER = "vtt%d" % os.getpid()  # this run's own, so that runs at once do not meet

    def setUp(self):
        if base.UNDER_WINE or not hasattr(os, "geteuid") or os.geteuid() != 0:
            self.skipTest("needs root, natively")
        super().setUp()
        subprocess.run(["userdel", self.USER], capture_output=True)
        if subprocess.run(["useradd", "-M", "-U", self.USER], capture_output=True).returncode != 0:
            self.skipTest("cannot add a user")
        self.addCleanup(subprocess.run, ["groupdel", self.USER], capture_output=True)
        self.addCleanup(subprocess.run, ["userdel", self.USER], capture_output=True)
        # The lock the library's tests take too: no two runs interleave
        # their changes to the setting. Released last, after the restore.
        lock = open(os.path.join(tempfile.gettempdir(), "vortiff-kernel-setting.lock"), "a")
        self.addCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX)
        with open(self.SETTING) as f:
            old = f.read().strip()
        self.addCleanup(self.restore_setting, old)
        with open(self.SETTING, "w") as f:
            f.write("1")

    def restore_setting(self, old):
        with open(self.SETTING, "w") as f:
            f.write(old)

    def test_a_link_the_kernel_would_not_follow_is_refused(self):
        noise_bmp(self.path("in.bmp"), 20, 10)
        self.assertSucceeds("store", "in.bmp", "in.tif", "--quiet")
        os.mkdir(self.path("shared"))
        os.chmod(self.path("shared"), 0o1777)
        uid = int(subprocess.run(["id", "-u", self.USER], capture_output=True, text=True).stdout)
        for name, command, source in (("out.bmp", "read", "in.tif"), ("out.tif", "store", "in.bmp")):
            with self.subTest(command=command):
                victim = self.path("root-only-" + name)
                with open(victim, "wb") as f:
                    f.write(b"root's own file")
                link = os.path.join("shared", name)
                os.symlink(victim, self.path(link))
                os.lchown(self.path(link), uid, uid)
                done = self.tool(command, source, link, "--quiet")
                self.assertNotEqual(done.returncode, 0, done.stderr)
                self.assertEqual(self.bytes_of("root-only-" + name), b"root's own file")
                self.assertTrue(os.path.islink(self.path(link)))
                self.assertEqual(os.listdir(self.path("shared")), [name])
                os.remove(self.path(link))


class SignalsAndLimits(SafetyCase):
    """Native only: the signals and the file-size limit come from this process."""

    def setUp(self):
        if base.UNDER_WINE:
            self.skipTest("signals and rlimits reach a native process only")
        super().setUp()
        noise_bmp(self.path("big.bmp"), 4000, 3000)
        with open(self.path("big.tif"), "wb") as f:
            f.write(b"an older TIFF")

    def signalled_when_busy(self, signals, *args):
        return base.signalled_when_busy(self.folder, signals, *args)

    def test_repeated_or_terminating_signals_end_the_store_only_after_clean_up(self):
        for signals in ([signal.SIGINT, signal.SIGINT, signal.SIGINT], [signal.SIGTERM], [signal.SIGTERM, signal.SIGINT]):
            with self.subTest(signals=signals):
                code, seen = self.signalled_when_busy(signals, "store", "big.bmp", "big.tif", "--lzw",
                                                      "--rows-per-part", "500")
                self.assertEqual(code, 130, seen)
                self.assertEqual(self.bytes_of("big.tif"), b"an older TIFF")
                self.assertEqual(self.entries(), ["big.bmp", "big.tif"])

    def test_a_file_size_limit_fails_the_write_and_keeps_the_old_file(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_FSIZE, (1 << 20, 1 << 20))

        with open(self.path("out.bmp"), "wb") as f:
            f.write(b"an older BMP")
        self.assertSucceeds("store", "big.bmp", "small.tif", "--quiet")
        runs = [("store", "big.bmp", "big.tif"), ("read", "small.tif", "out.bmp")]
        for args in runs:
            with self.subTest(args=args):
                done = subprocess.run(base.TOOL + list(args) + ["--quiet"], cwd=self.folder, preexec_fn=limit,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
                self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(self.bytes_of("big.tif"), b"an older TIFF")
        self.assertEqual(self.bytes_of("out.bmp"), b"an older BMP")
        self.assertEqual(self.entries(), ["big.bmp", "big.tif", "out.bmp", "small.tif"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--runner", default="")
    args, rest = parser.parse_known_args()
    base.TOOL.extend(([args.runner] if args.runner else []) + [os.path.abspath(args.tool)])
    base.UNDER_WINE = bool(args.runner)
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
