#!/usr/bin/env bash
# `pip install` of the Python binding into a fresh virtual environment with no
# network, then the installed module finds the library on the loader's path
# and beside itself, and reads and stores without numpy.
#   install_test.sh PYTHON BINDING_DIR LIBRARY WORKDIR
set -euo pipefail
python=$1 source=$2 library=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$source" "$work/src"
rm -rf "$work/src/build_backend/__pycache__"
"$python" -m venv "$work/venv"

# No network: a namespace of its own where that is allowed, else no index.
offline=()
if unshare -n true 2>/dev/null; then offline=(unshare -n); else export PIP_NO_INDEX=1; fi
PIP_DISABLE_PIP_VERSION_CHECK=1 "${offline[@]}" "$work/venv/bin/pip" install --no-input --quiet "$work/src"

unset VORTIFF_LIBRARY PYTHONPATH
cd "$work"
check='
import os, sys, vortiff
assert os.path.dirname(vortiff.__file__) != os.path.abspath("src"), vortiff.__file__
try:
    import numpy
    sys.exit("numpy is in the fresh environment")
except ImportError:
    pass
header = vortiff.BitmapInfoHeader(biSize=40, biWidth=3, biHeight=2, biPlanes=1, biBitCount=24)
rows = bytes(range(9)) + bytes(3) + bytes(range(12, 21)) + bytes(3)  # two rows: 3 pixels, 3 pad bytes
vortiff.store("small.tif", vortiff.Bitmap(header, [], rows), lzw=True)
header, palette, pixels = vortiff.read("small.tif")
assert (header.biWidth, header.biHeight, palette, pixels) == (3, 2, [], rows), pixels
try:
    vortiff.read("absent.tif")
    sys.exit("no error for an absent file")
except vortiff.VortiffError as error:
    assert error.name == "StatusOpenFailed", error
print("installed module:", vortiff.__file__, "library:", vortiff.load_library()._name)
'
# On the loader's path...
LD_LIBRARY_PATH=$(dirname "$library") "$work/venv/bin/python" -c "$check"
# ...and beside the module, where it is looked for first.
site=$("$work/venv/bin/python" -c 'import os, vortiff; print(os.path.dirname(vortiff.__file__))')
cp "$library" "$site/libvortiff.so.1"
"$work/venv/bin/python" -c "$check" | grep -q "library: $site/"
echo "pip install offline, library found on the loader path and beside the module"
