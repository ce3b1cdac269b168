#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on), makes the seed corpus from the project's
# own fixtures, and runs all five targets side by side for a bounded time.
#
#   bash fuzz/run_fuzz.sh [seconds per target] [jobs per target]
#
# Defaults: 60 seconds, 1 job. The build goes to build/${VORTIFF_BUILD_PREFIX}fuzz;
# the growing corpus stays in its corpus/ folder between runs, findings go to
# its findings/ folder. Exits non-zero when a target finds an input that fails:
# copy it to tests/data/fuzz-regressions/<target>/ so that the unit tests
# replay it from then on. The cases write their scratch files to TMPDIR
# (/dev/shm when it is not set and that folder exists).
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
jobs=${2:-1}
dir="$root/build/${VORTIFF_BUILD_PREFIX:-}fuzz"
targets=(read decoders store round_trip differential inflate inflate_differential)
# Every store forces its file to the disk before it replaces the target,
# which on a disk costs more than the rest of a case: scratch files go to
# memory where the system has such a folder, unless TMPDIR says otherwise.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORTIFF_FUZZ=ON </dev/null || exit 1
# A make jobserver handed down (scripts/test-all.sh shares one among its
# builds) sets the number of compile jobs; else one per core.
parallel=(-j "$(nproc 2>/dev/null || echo 2)")
[[ "${MAKEFLAGS:-}" == *--jobserver-auth=* ]] && parallel=()
cmake --build "$dir" "${parallel[@]}" --target vortiff_make_seeds "${targets[@]/#/fuzz_}" </dev/null || exit 1

rm -rf "$dir/seeds"
"$dir/fuzz/vortiff_make_seeds" "$dir/seeds" || exit 1
# Findings of an earlier run are cleared: keep them under tests/data first.
rm -rf "$dir/findings"
mkdir -p "$dir/findings"

# Each job is a process of its own; jobs of one target share its corpus
# folder and pick up each other's finds.
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$dir/corpus/$t" "$dir/seeds/$t"
  for ((j = 1; j <= jobs; j++)); do
    "$dir/fuzz/fuzz_$t" "$dir/corpus/$t" "$dir/seeds/$t" -max_total_time="$seconds" -timeout=30 \
      -print_final_stats=1 -artifact_prefix="$dir/findings/$t-" >"$dir/fuzz-$t-$j.log" 2>&1 </dev/null &
    pids+=($!)
  done
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
for t in "${targets[@]}"; do
  runs=$(cat "$dir"/fuzz-"$t"-*.log | awk '/stat::number_of_executed_units/ { n += $2 } END { print n + 0 }')
  rate=$(cat "$dir"/fuzz-"$t"-*.log | awk '/stat::average_exec_per_sec/ { n += $2 } END { print n + 0 }')
  cov=$(grep -ho 'cov: [0-9]*' "$dir"/fuzz-"$t"-*.log | awk '{ if ($2 > m) m = $2 } END { print m + 0 }')
  echo "fuzz_$t: $runs runs, $rate runs/s, coverage $cov edges"
done
if ls "$dir"/findings/* >/dev/null 2>&1; then
  echo "findings:" && ls "$dir"/findings/
  failed=1
fi
exit $failed
