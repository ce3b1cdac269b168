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
set -euo pipefail
reference=$1 header=$2 work=$3
shift 3
rm -rf "$work"
mkdir -p "$work/c" "$work/binding"

"$reference" layout "$work/c/layout.out"
# Every status and mode of the header, so that a value added there and not
# in a binding fails this test.
sed -nE 's/^[[:space:]]*((Status|Mode)[A-Za-z0-9]+)[[:space:]]*=[[:space:]]*([0-9]+).*/const \1 \3/p' "$header" \
  >>"$work/c/layout.out"
"$reference" calls "$work/c"
cp "$work"/c/picture-* "$work/c/refused-fax3.tif" "$work/binding/"

"$@" "$work/binding"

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
