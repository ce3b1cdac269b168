#!/usr/bin/env bash
# The shipped library (libvortiff.so or Vortiff.dll) holds none of the tests'
# hooks: no symbol of that name, local ones included, and no such string in
# what it carries besides debugging information. Given the hooked archive
# that the unit tests link, checks first that every name is found there, so
# that a renamed hook fails this check instead of leaving it stale.
#   check_no_test_hooks.sh <library> <nm> <objcopy> [hooked archive]
set -euo pipefail
library=$1
nm=$2
objcopy=$3
hooked=${4:-}

names=(Faults ArmFault ClearFaults FaultCalls FaultFired FaultMadeNoDifference NextFault
  OpenFileCount LiveBlockCount NoteFileOpened NoteFileClosed NoteBlockTaken NoteBlockReleased
  LiveThreadCount NoteThreadStarted NoteThreadJoined
  WholeByteRowsDisabled RowRunsDisabled ShuffleSwapDisabled ClassicFileLimit TileRowCacheBudget StripWorkersSwitch)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

if [[ -n "$hooked" ]]; then
  "$nm" --defined-only "$hooked" 2>/dev/null >"$work/hooked.txt"
  for name in "${names[@]}"; do
    if ! grep -q -- "$name" "$work/hooked.txt"; then
      echo "$hooked defines no $name: the list of hooks here is out of date" >&2
      failed=1
    fi
  done
fi

# Debugging information names every inlined function, the empty hooks too;
# it is not part of the code.
"$objcopy" --strip-debug "$library" "$work/library"
"$nm" -a "$work/library" >"$work/symbols.txt" 2>/dev/null || true
strings -a "$work/library" >"$work/strings.txt"
for name in "${names[@]}"; do
  if grep -q -- "$name" "$work/symbols.txt"; then
    echo "$library has a symbol $name:" >&2
    grep -- "$name" "$work/symbols.txt" >&2
    failed=1
  elif grep -q -- "$name" "$work/strings.txt"; then
    echo "$library holds the string $name" >&2
    failed=1
  fi
done

if [[ $failed -ne 0 ]]; then exit 1; fi
echo "no test hooks in $library (${#names[@]} names checked)"
