#!/usr/bin/env bash
# The README's main command on a machine that has only cmake, g++ and make:
# with the tests' prerequisites hidden (GoogleTest not found, pkg-config
# looking in an empty folder), configuring names what is missing once,
# everything builds, and `vortiff demo` passes. Asked for with
# VORTIFF_TESTS=ON, the same configure must stop instead.
#   configure_without_tests.sh <source tree> [VORTIFF_SANITIZE value]
set -euo pipefail
source=$1
sanitize=${2:-OFF}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
export PKG_CONFIG_LIBDIR="$work/empty" PKG_CONFIG_PATH=""
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DVORTIFF_SANITIZE="$sanitize")

cmake -S "$source" -B "$work/build" "${hidden[@]}" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log" >&2
  echo "configure failed with the test prerequisites hidden" >&2
  exit 1
}
messages=$(grep -c "Tests are not built" "$work/configure.log" || true)
if [[ $messages -ne 1 ]] || grep -q "benchmark is not built" "$work/configure.log" || ! grep -q "GoogleTest, libtiff.*apt-get install -y libgtest-dev libtiff-dev" \
    "$work/configure.log"; then
  cat "$work/configure.log" >&2
  echo "expected one message, naming GoogleTest and libtiff and their packages" >&2
  exit 1
fi
cmake --build "$work/build" -j 8 >"$work/build.log" 2>&1 || {
  tail -50 "$work/build.log" >&2
  exit 1
}
"$work/build/tools/vortiff" demo "$work/demo"

if cmake -S "$source" -B "$work/required" "${hidden[@]}" -DVORTIFF_TESTS=ON >"$work/required.log" 2>&1; then
  echo "VORTIFF_TESTS=ON configured although the prerequisites are missing" >&2
  exit 1
fi
grep -q "VORTIFF_TESTS=ON, but the tests need GoogleTest" "$work/required.log"
echo "configured without tests, built, and the demo passed"
