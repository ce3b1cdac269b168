#!/usr/bin/env bash
# The shared library's dynamic symbol table defines exactly the three
# exports, as functions: anything else would leak internals to hosts.
#   check_exports_linux.sh <libvortiff.so>
set -euo pipefail
library=$1
expected=$'ReadTIFF T\nSetTIFFWindow T\nStoreTIFF T'
actual=$(nm -D --defined-only "$library" | awk '{ print $3 " " $2 }' | sort)
if [[ "$actual" != "$expected" ]]; then
  echo "defined dynamic symbols of $library:" >&2
  echo "$actual" >&2
  echo "expected exactly:" >&2
  echo "$expected" >&2
  exit 1
fi
echo "exports: ReadTIFF, StoreTIFF, SetTIFFWindow"
