#!/usr/bin/env bash
# Runs one binding's test program and compares what it wrote, file by file,
# with what the C interface gives for the same calls.
#
#   run_binding.sh REFERENCE HEADER WORKDIR COMMAND...
#
# REFERENCE is the binding_reference program, HEADER the public header whose
# constants every binding must declare. COMMAND gets the folder to write
# into as its last argument; that folder already holds the test picture and
# the refused file. The C answers go to WORKDIR/c, the binding's to
# WORKDIR/binding.
# With BINDING_WINE set (to Wine), both programs are Windows programs: they
# run under it and get the folders as Windows paths.
set -euo pipefail
reference=$1 header=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/c" "$work/binding"

run() { ${BINDING_WINE:+"$BINDING_WINE"} "$@"; }
native_path() { if [[ -n "${BINDING_WINE:-}" ]]; then winepath -w "$1"; else echo "$1"; fi; }

run "$reference" layout "$(native_path "$work/c/layout.out")"
# Every status and mode of the header, so that a value added there and not
# in a binding fails this test.
sed -nE 's/^[[:space:]]*((Status|Mode)[A-Za-z0-9]+)[[:space:]]*=[[:space:]]*([0-9]+).*/const \1 \3/p' "$header" \
  >>"$work/c/layout.out"
run "$reference" calls "$(native_path "$work/c")"
cp "$work"/c/picture-* "$work/c/refused-fax3.tif" "$work/binding/"

status=0
run "$@" "$(native_path "$work/binding")" || status=$?
if [[ $status -ne 0 ]]; then
  echo "the binding's test program failed (exit status $status): $*" >&2
  exit 1
fi

failed=0
for expected in "$work"/c/*.out "$work"/c/store-*.tif; do
  name=$(basename "$expected")
  got="$work/binding/$name"
  if [[ ! -f "$got" ]]; then
    echo "missing: $name" >&2
    failed=1
  elif [[ $name == layout.out ]]; then
    if ! diff <(sort "$expected") <(sort "$got") >&2; then
      echo "differs from the header (< C, > binding): $name" >&2
      failed=1
    fi
  elif ! cmp "$expected" "$got" >&2; then
    echo "differs from the C interface: $name" >&2
    failed=1
  fi
done
[[ $failed -eq 0 ]] && echo "binding matches the C interface: $(ls "$work"/c/*.out "$work"/c/store-*.tif | wc -l) files"
exit $failed
