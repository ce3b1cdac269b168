"""Installs the built project into a temporary prefix, then builds a tiny C
host against it twice (find_package(Vortiff) and pkg-config) and runs it.

Usage: package_test.py --build BUILD_DIR [--cflags FLAGS]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = ""
EXTRA_FLAGS = ""  # e.g. the sanitizer flags the library was built with


def run(args, env=None, cwd=None):
    done = subprocess.run(args, capture_output=True, text=True, env=env, cwd=cwd)
    if done.returncode != 0:
        raise AssertionError("%s failed:\n%s%s" % (" ".join(args), done.stdout, done.stderr))
    return done.stdout


class InstalledPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vortiff-package-")
        cls.prefix = os.path.join(cls.root, "prefix")
        run(["cmake", "--install", BUILD, "--prefix", cls.prefix])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root, True)

    def test_install_holds_header_library_package_and_tool(self):
        found = {os.path.relpath(os.path.join(d, f), self.prefix) for d, _, fs in os.walk(self.prefix) for f in fs}
        self.assertIn(os.path.join("include", "vortiff.h"), found)
        for wanted in ("VortiffConfig.cmake", "VortiffConfigVersion.cmake", "VortiffTargets.cmake", "vortiff.pc",
                       "libvortiff.so"):
            self.assertTrue(any(os.path.basename(f) == wanted for f in found), wanted)
        self.assertIn(os.path.join("bin", "vortiff"), found)

    def test_library_has_a_versioned_soname_and_a_development_link(self):
        version = run(["pkg-config", "--modversion", "vortiff"], env=self.pc_env()).strip()
        libdir = run(["pkg-config", "--variable=libdir", "vortiff"], env=self.pc_env()).strip()
        major = version.split(".")[0]
        link = os.path.join(libdir, "libvortiff.so")
        self.assertTrue(os.path.islink(link))
        self.assertEqual(os.readlink(link), "libvortiff.so." + major)
        self.assertEqual(os.path.basename(os.path.realpath(link)), "libvortiff.so." + version)
        dynamic = run(["objdump", "-p", os.path.realpath(link)])
        self.assertRegex(dynamic, r"SONAME\s+libvortiff\.so\.%s\n" % major)
        tool = run([os.path.join(self.prefix, "bin", "vortiff"), "--version"], env=dict(os.environ, LD_LIBRARY_PATH=""))
        self.assertEqual(tool.strip(), "vortiff " + version)

    def test_man_page_is_the_help_text(self):
        page_path = os.path.join(self.prefix, "share", "man", "man1", "vortiff.1")
        with open(page_path) as f:
            page = f.read().replace("\\-", "-").replace("\\e", "\\").replace("\\&", "")
        tool = os.path.join(self.prefix, "bin", "vortiff")
        for command in ([], ["info"], ["read"], ["store"], ["demo"]):
            with self.subTest(command=command):
                help_text = run([tool] + command + ["--help"], env=dict(os.environ, LD_LIBRARY_PATH=""))
                self.assertIn(help_text, page)

    def test_find_package_host_builds_and_runs(self):
        build = os.path.join(self.root, "cmake-host")
        flags = ["-DCMAKE_C_FLAGS=" + EXTRA_FLAGS, "-DCMAKE_EXE_LINKER_FLAGS=" + EXTRA_FLAGS] if EXTRA_FLAGS else []
        run(["cmake", "-S", os.path.join(HERE, "package_host"), "-B", build, "-DCMAKE_PREFIX_PATH=" + self.prefix]
            + flags)
        run(["cmake", "--build", build])
        tiff = os.path.join(self.root, "cmake-host.tif")
        out = run([os.path.join(build, "vortiff_host"), tiff])
        self.assertEqual(out.strip(), "round trip ok")
        # The installed tool finds the installed library by itself.
        out = run([os.path.join(self.prefix, "bin", "vortiff"), "info", tiff], env=dict(os.environ, LD_LIBRARY_PATH=""))
        self.assertIn("3 x 1 pixels, 24 bits per pixel", out)

    def pc_env(self):
        pc_dirs = {os.path.dirname(os.path.join(d, f)) for d, _, fs in os.walk(self.prefix) for f in fs
                   if f == "vortiff.pc"}
        return dict(os.environ, PKG_CONFIG_PATH=os.pathsep.join(pc_dirs))

    def test_pkg_config_host_builds_and_runs(self):
        env = self.pc_env()
        flags = run(["pkg-config", "--cflags", "--libs", "vortiff"], env=env).split()
        host = os.path.join(self.root, "pc-host")
        run(["cc", "-o", host, os.path.join(HERE, "package_host", "host.c")] + EXTRA_FLAGS.split() + flags)
        libdir = run(["pkg-config", "--variable=libdir", "vortiff"], env=env).strip()
        env["LD_LIBRARY_PATH"] = libdir
        out = run([host, os.path.join(self.root, "pc-host.tif")], env=env)
        self.assertEqual(out.strip(), "round trip ok")


def main():
    global BUILD, EXTRA_FLAGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--cflags", default="")
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    EXTRA_FLAGS = args.cflags
    unittest.main(argv=[sys.argv[0]] + rest)


if __name__ == "__main__":
    main()
