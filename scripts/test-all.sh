#!/usr/bin/env bash
# The one test command: installs what is missing, builds every configuration
# and runs every test, then prints one line "N passed, N failed".
#
#   bash scripts/test-all.sh                everything (as root; else prefix sudo)
#   bash scripts/test-all.sh --quick        native and sanitizer builds only
#
# The builds go to build/native, build/asan, build/tsan, build/win32,
# build/win64 and build/fuzz in this script's tree, each configuration's
# whole output to build/test-logs/<configuration>.log; VORTIFF_BUILD_PREFIX=x-
# makes them build/x-native, build/x-test-logs and so on, for a run that must
# not disturb the usual folders.
#
# Steps:
#   1. prerequisites (Debian 12 packages; installed when run as root)
#   2. the configurations, side by side, each building and then testing:
#      native Release, native with sanitizers, with ThreadSanitizer (Clang;
#      only the library and the interface tests), Windows 32-bit (the DLL
#      that hosts load) and 64-bit under Wine, and fuzzing every fuzz target
#      for about a minute; --quick leaves out the Windows builds and fuzzing
#   3. summary: a line per configuration as it ends, then the totals
# The builds share one pool of nproc compile jobs; each configuration runs
# its ctest tests nproc at a time, every test a process of its own with its
# own temporary folder. Each test counts its GoogleTest cases when it writes
# a GoogleTest report, else counts as one. A build that fails counts as one
# failure, and so does a fuzzing run that fails or finds anything.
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

logs="${build_root}test-logs"

step() { printf '\n=== %s (at %d s) ===\n' "$*" "$SECONDS"; }

# --- 1. prerequisites ------------------------------------------------------

packages=(cmake g++ make pkg-config googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  libtiff-dev libtiff-tools python3-pil g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine32 wine64
  mono-mcs mono-runtime fp-compiler fpc-source python3-numpy python3-venv python3-tifffile man-db
  acl attr e2fsprogs passwd locales zlib1g-dev)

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

# --- 2. the configurations ---------------------------------------------------

# One pool of compile jobs for every build at once: a GNU make jobserver (a
# pipe holding one token per job beyond each make's own), which the builds'
# makes share when given it in MAKEFLAGS and no -j of their own. Without it
# (Ninja has no jobserver) each build gets its share of the cores.
jobserver=()
start_jobserver() {
  local fifo n
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/vortiff-jobs.XXXXXXXX") && mkfifo -m 600 "$fifo" || return 0
  exec 9<>"$fifo"
  rm -f "$fifo"
  for ((n = 1; n < jobs; n++)); do printf + >&9; done
  jobserver=(MAKEFLAGS="-j --jobserver-auth=9,9")
}

# build_jobs <dir>: the parallel options of cmake --build for the build in dir.
build_jobs() {
  if grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$1/CMakeCache.txt"; then
    echo "-j $(((jobs + 2) / 3)) -- -k 0"
  elif [[ ${#jobserver[@]} -gt 0 ]]; then
    echo "-- -k"
  else
    echo "-j $jobs -- -k"
  fi
}

# Each configuration runs in a subshell of its own, its output in its log,
# and adds its counts to these; it ends by writing them to <log>.counts.
passed=0
failed=0
skipped=0

# build <name> <cmake options...> [--target ...]: configures and builds the
# folder <name>, with every test required (VORTIFF_TESTS=ON): a missing
# prerequisite stops the configure instead of quietly leaving tests out.
# Options after --target name what to build (default all).
# Returns non-zero only when configuring fails: after a failed build the
# targets that did build are still tested, and the build counts as one failure.
build() {
  local name=$1 dir="${build_root}$1" options=() targets=()
  shift
  while [[ $# -gt 0 && $1 != --target ]]; do options+=("$1"); shift; done
  [[ $# -gt 0 ]] && targets=("$@")
  step "build $name"
  if ! cmake -S "$root" -B "$dir" -DVORTIFF_TESTS=ON "${options[@]}" </dev/null; then
    echo "configure $name FAILED"
    failed=$((failed + 1))
    return 1
  fi
  local parallel
  read -r -a parallel <<<"$(build_jobs "$dir")"
  if ! env "${jobserver[@]}" cmake --build "$dir" "${targets[@]}" "${parallel[@]}" </dev/null; then
    echo "build $name FAILED"
    failed=$((failed + 1))
  fi
  exec 9>&-  # the pool is for builds; the tests and servers started later need none of it
  return 0
}

# run_tests <name> [regex]: runs the ctest tests of the build <name> (those
# whose name matches regex, if given), nproc at a time, and adds their cases
# to the counts. Each GoogleTest program writes its report to test-results/
# (tests/CMakeLists.txt names the files).
run_tests() {
  local name=$1 only=${2:-.} dir="${build_root}$1"
  local results="$dir/test-results" test report p f s
  step "test $name"
  rm -rf "$results"
  mkdir -p "$results"
  # Under Wine a test that fails is run once more: Wine itself now and then
  # loses a program at its start (seen as "wine client error" or an exit
  # status with no output). A fault of ours fails both runs; a test that
  # passes only the second time is named in the output.
  local repeat=()
  [[ -n "${WINEPREFIX:-}" ]] && repeat=(--repeat until-pass:2)
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "${repeat[@]}" -R "$only" </dev/null |
    tee "$results/ctest.log"
  # Every run of a test leaves a line "Test #n: <name> ... <result>"; the
  # last one is its result.
  local outcomes
  outcomes=$(awk '
    match($0, /Test +#[0-9]+: [^ ]+ /) {
      split(substr($0, RSTART, RLENGTH), part, " ")
      test = part[3]
      last[test] = ($0 ~ /\.\.\. *Passed/) ? "ok" : "failed"
      if (last[test] == "failed") retried[test] = 1
    }
    END { for (test in last) print test, last[test], (test in retried) ? "retried" : "once" }
  ' "$results/ctest.log")
  local listed
  listed=$(ctest --test-dir "$dir" -N -R "$only" </dev/null | awk '/^ *Test +#[0-9]+:/ { print $3 }')
  local run_passed=0 run_failed=0 run_skipped=0 outcome runs ok
  for test in $listed; do
    outcome=missing runs=once
    read -r _ outcome runs < <(awk -v t="$test" '$1 == t' <<<"$outcomes")
    ok=0
    [[ $outcome == ok ]] && ok=1
    if [[ $ok -eq 1 && $runs == retried ]]; then
      echo "NOTE: $test passed under Wine only when run a second time"
    fi
    [[ $ok -eq 0 ]] && echo "FAILED: $test"
    report="$results/$test.xml"
    if [[ -f "$report" ]]; then
      read -r p f s < <(python3 "$root/scripts/gtest_counts.py" "$report")
      # A crash or a leak report after the last case fails the test as a whole.
      if [[ $ok -eq 0 && $f -eq 0 ]]; then f=1; fi
    else
      p=$ok f=$((1 - ok)) s=0
    fi
    run_passed=$((run_passed + p)) run_failed=$((run_failed + f)) run_skipped=$((run_skipped + s))
  done
  echo "$name: $run_passed passed, $run_failed failed, $run_skipped skipped"
  passed=$((passed + run_passed)) failed=$((failed + run_failed)) skipped=$((skipped + run_skipped))
}

native() {
  build native -DCMAKE_BUILD_TYPE=Release && run_tests native
}

asan() {
  build asan -DCMAKE_BUILD_TYPE=Release -DVORTIFF_SANITIZE=ON &&
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 run_tests asan
}

# ThreadSanitizer: the interface tests (threads calling at once among them)
# against an instrumented library; the other tests add nothing threaded.
tsan() {
  build tsan -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVORTIFF_SANITIZE_THREAD=ON --target vortiff vortiff_api_tests &&
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 run_tests tsan '^api(\.[0-9]+)?$'
}

# windows <name> <toolchain file>: cross builds, then runs the tests under
# Wine in a private prefix inside the build folder, made once (while the
# build runs) and reused; no display and no dialogs are needed.
windows() {
  local name=$1 toolchain=$2 boot=""
  local wine=(WINEPREFIX="${build_root}$name/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=")
  if [[ ! -f "${build_root}$name/wine-prefix/system.reg" ]]; then
    echo "creating the Wine prefix (first run only)"
    mkdir -p "${build_root}$name"
    env "${wine[@]}" bash -c 'wineboot -i && wineserver -w' </dev/null >/dev/null 2>&1 9>&- &
    boot=$!
  fi
  build "$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain"
  local built=$?
  [[ -n $boot ]] && wait "$boot"
  [[ $built -eq 0 ]] || return 0
  export "${wine[@]}"
  # One server for the whole run: a program started while the server of
  # the one before is shutting down can lose its connection to it. Its
  # background services start here, away from ctest: started by a test,
  # they would keep that test's output open, and ctest would wait for them.
  wineserver -p
  wineboot </dev/null >/dev/null 2>&1
  run_tests "$name"
  wineserver -k 2>/dev/null
  wineserver -w
}

win32() { windows win32 mingw-w64-i686.cmake; }
win64() { windows win64 mingw-w64-x86_64.cmake; }

# Every fuzz target for about a minute, side by side (fuzz/run_fuzz.sh builds
# them with Clang in build/fuzz; fuzz/README.md gives the long run). The run
# counts as one test: a finding or a failed build fails it.
fuzz() {
  step "fuzz"
  if env "${jobserver[@]}" bash "$root/fuzz/run_fuzz.sh" 60; then
    passed=$((passed + 1))
  else
    echo "fuzz FAILED (see build/${VORTIFF_BUILD_PREFIX:-}fuzz/findings)"
    failed=$((failed + 1))
  fi
}

# start <configuration>: runs it in the background, its output in its log.
declare -A started_at=() pid_of=()
start() {
  local name=$1
  (
    "$name"
    echo "$passed $failed $skipped" >"$logs/$name.counts"
  ) >"$logs/$name.log" 2>&1 </dev/null &
  pid_of[$!]=$name
  started_at[$name]=$SECONDS
}

# finish <configuration>: its line, and what failed in it.
total_passed=0
total_failed=0
finish() {
  local name=$1 p=0 f=1 s=0
  [[ -f "$logs/$name.counts" ]] && read -r p f s <"$logs/$name.counts"
  total_passed=$((total_passed + p)) total_failed=$((total_failed + f))
  printf '%-7s %5d passed, %d failed, %d skipped   %3d s   %s\n' "$name:" "$p" "$f" "$s" \
    $((SECONDS - started_at[$name])) "${logs#"$root/"}/$name.log"
  grep -E '^NOTE: ' "$logs/$name.log"
  if [[ $f -ne 0 ]]; then
    grep -E '^(FAILED: |(configure|build) [a-z0-9]+ FAILED|fuzz FAILED)|\[  FAILED  \] [^ ]+\.|error:' \
      "$logs/$name.log" | sed -E 's/ \([0-9]+ ms\)$//' | awk '!seen[$0]++' | head -n 40 | sed 's/^/    /'
  fi
}

install_prerequisites
rm -rf "$logs"
mkdir -p "$logs"
start_jobserver

configurations=(tsan asan native)
[[ $quick -eq 0 ]] && configurations=(fuzz tsan asan win32 win64 native)
step "${configurations[*]}: building and testing side by side, $jobs jobs"
for name in "${configurations[@]}"; do start "$name"; done
exec 9>&-
for ((left = ${#configurations[@]}; left > 0; left--)); do
  wait -n -p done_pid
  finish "${pid_of[$done_pid]}"
done

step "summary"
echo "$total_passed passed, $total_failed failed"
[[ $total_failed -eq 0 ]]
