#!/usr/bin/env bash
# The one test command: installs what is missing, builds every configuration
# and runs every test, then prints one line "N passed, N failed".
#
#   bash scripts/test-all.sh                everything (as root; else prefix sudo)
#   bash scripts/test-all.sh --quick        native and sanitizer builds only
#
# The builds go to build/native, build/asan, build/tsan, build/win32 and build/win64 in
# this script's tree; VORTIFF_BUILD_PREFIX=x- makes them build/x-native and so
# on, for a run that must not disturb the usual folders.
#
# Steps:
#   1. prerequisites (Debian 12 packages; installed when run as root)
#   2. configure and build: native Release, native with sanitizers, Windows
#      32-bit (the DLL that hosts load) and 64-bit; with ThreadSanitizer
#      (Clang) only the library and the interface tests
#   3. run every ctest test of each build, the Windows ones under Wine; the
#      interface tests alone under ThreadSanitizer
#   4. fuzzing: every fuzz target for about a minute (not with --quick)
#   5. summary
# Each test counts its GoogleTest cases when it writes a GoogleTest report,
# else counts as one. A build that fails counts as one failure.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quick=0
for arg in "$@"; do
  case "$arg" in
    --quick) quick=1 ;;
    *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
  esac
done
build_root="$root/build/${VORTIFF_BUILD_PREFIX:-}"
jobs=$(nproc 2>/dev/null || echo 2)
export CI=${CI:-true}

total_passed=0
total_failed=0

step() { printf '\n=== %s ===\n' "$*"; }

# --- 1. prerequisites ------------------------------------------------------

packages=(cmake g++ make pkg-config googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  libtiff-dev libtiff-tools python3-pil python3-tifffile g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32 wine64
  mono-mcs mono-runtime fp-compiler fpc-source python3-numpy python3-venv)

package_installed() {
  [[ "$(dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null)" == installed ]]
}

install_prerequisites() {
  step "prerequisites"
  local missing=() p
  for p in "${packages[@]}"; do
    package_installed "$p" || missing+=("$p")
  done
  if [[ ${#missing[@]} -eq 0 ]]; then
    echo "all packages present"
    return 0
  fi
  echo "missing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "run as root, or install them first:" >&2
    echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y ${packages[*]}" >&2
    exit 1
  fi
  dpkg --add-architecture i386 &&
    apt-get update &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[@]}" </dev/null || {
    echo "package installation failed" >&2
    exit 1
  }
}

# --- 2. configure and build ------------------------------------------------

# build <name> <cmake options...>: configures and builds the folder <name>,
# with every test required (VORTIFF_TESTS=ON): a missing prerequisite stops
# the configure instead of quietly leaving tests out.
# Returns non-zero only when configuring fails: after a failed build the
# targets that did build are still tested, and the build counts as one failure.
build() {
  local name=$1 dir="${build_root}$1"
  shift
  step "build $name"
  if ! cmake -S "$root" -B "$dir" -DVORTIFF_TESTS=ON "$@" </dev/null; then
    echo "configure $name FAILED" >&2
    total_failed=$((total_failed + 1))
    return 1
  fi
  local keep_going=(-k)
  grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt" && keep_going=(-k 0)
  if ! cmake --build "$dir" -j "$jobs" -- "${keep_going[@]}" </dev/null; then
    echo "build $name FAILED" >&2
    total_failed=$((total_failed + 1))
  fi
  return 0
}

# --- 3. run the tests ------------------------------------------------------

# report_path <path>: the report's path as the test program sees it; under
# Wine a Unix path would be taken as relative to the current drive.
report_path() {
  if [[ -n "${WINEPREFIX:-}" ]]; then winepath -w "$1" 2>/dev/null; else echo "$1"; fi
}

# run_tests <name> [regex]: runs each ctest test of the build <name> (those
# whose name matches regex, if given) on its own, with a GoogleTest report,
# and adds its cases to the totals.
run_tests() {
  local name=$1 only=${2:-.} dir="${build_root}$1" passed=0 failed=0 skipped=0
  local results="$dir/test-results" test counts p f s
  step "test $name"
  rm -rf "$results"
  mkdir -p "$results"
  local tests
  tests=$(ctest --test-dir "$dir" -N </dev/null | awk '/^ *Test +#[0-9]+:/ { print $3 }' | grep -E "$only")
  # Under Wine a test that fails is run once more: Wine itself now and then
  # loses a program at its start (seen as "wine client error" or an exit
  # status with no output). A fault of ours fails both runs; a test that
  # passes only the second time is named in the output.
  local repeat=()
  [[ -n "${WINEPREFIX:-}" ]] && repeat=(--repeat until-pass:2)
  for test in $tests; do
    local report="$results/$test.xml" ok=1
    echo "--- $test"
    GTEST_OUTPUT="xml:$(report_path "$report")" ctest --test-dir "$dir" --output-on-failure "${repeat[@]}" \
      -R "^${test}\$" </dev/null | tee "$results/$test.log" || ok=0
    if [[ ${#repeat[@]} -gt 0 ]] && grep -q 'Failed\|\*\*\*' "$results/$test.log" && [[ $ok -eq 1 ]]; then
      echo "NOTE: $test passed under Wine only when run a second time"
    fi
    if [[ -f "$report" ]]; then
      read -r p f s < <(python3 "$root/scripts/gtest_counts.py" "$report")
      # A crash or a leak report after the last case fails the test as a whole.
      if [[ $ok -eq 0 && $f -eq 0 ]]; then f=1; fi
    else
      p=$ok f=$((1 - ok)) s=0
    fi
    passed=$((passed + p)) failed=$((failed + f)) skipped=$((skipped + s))
  done
  echo "$name: $passed passed, $failed failed, $skipped skipped"
  total_passed=$((total_passed + passed))
  total_failed=$((total_failed + failed))
}

# windows <name> <toolchain file>: cross builds, then runs the tests under
# Wine in a private prefix inside the build folder, made once and reused; no
# display and no dialogs are needed.
windows() {
  local name=$1 toolchain=$2
  build "$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain" || return 0
  export WINEPREFIX="${build_root}$name/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    echo "creating the Wine prefix (first run only)"
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  # One server for the whole run: a program started while the server of
  # the one before is shutting down can lose its connection to it.
  wineserver -p
  run_tests "$name"
  wineserver -k 2>/dev/null
  wineserver -w
  unset WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
}

# --- main --------------------------------------------------------------------

install_prerequisites

build native -DCMAKE_BUILD_TYPE=Release && run_tests native

if build asan -DCMAKE_BUILD_TYPE=Release -DVORTIFF_SANITIZE=ON; then
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 run_tests asan
fi

# ThreadSanitizer: the interface tests (threads calling at once among them)
# against an instrumented library; the other tests add nothing threaded.
step "build tsan"
if cmake -S "$root" -B "${build_root}tsan" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DVORTIFF_SANITIZE_THREAD=ON -DVORTIFF_TESTS=ON </dev/null &&
  cmake --build "${build_root}tsan" -j "$jobs" --target vortiff vortiff_api_tests </dev/null; then
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_tests tsan '^api$'
else
  echo "build tsan FAILED" >&2
  total_failed=$((total_failed + 1))
fi

if [[ $quick -eq 0 ]]; then
  windows win32 mingw-w64-i686.cmake
  windows win64 mingw-w64-x86_64.cmake
fi

# --- fuzzing ---------------------------------------------------------------
# Every fuzz target for about a minute, side by side (fuzz/run_fuzz.sh builds
# them with Clang in build/fuzz; fuzz/README.md gives the long run). The run
# counts as one test: a finding or a failed build fails it.
if [[ $quick -eq 0 ]]; then
  step "fuzz"
  if bash "$root/fuzz/run_fuzz.sh" 60; then
    total_passed=$((total_passed + 1))
  else
    echo "fuzz FAILED (see build/${VORTIFF_BUILD_PREFIX:-}fuzz/findings)" >&2
    total_failed=$((total_failed + 1))
  fi
fi

step "summary"
echo "$total_passed passed, $total_failed failed"
[[ $total_failed -eq 0 ]]
