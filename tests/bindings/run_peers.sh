#!/usr/bin/env bash
# Writes the peer files (peer_files.py, with Pillow's decode of each) into a
# fresh WORKDIR, then runs a binding's test program on them.
#
#   run_peers.sh PYTHON WORKDIR COMMAND...   (COMMAND gets WORKDIR last)
#
# With BINDING_WINE set (to Wine), COMMAND is a Windows program: it runs
# under it and gets the folder as a Windows path.
set -euo pipefail
python=$1 work=$2
shift 2
rm -rf "$work"
mkdir -p "$work"
"$python" "$(dirname "$0")/peer_files.py" "$work"
if [[ -n "${BINDING_WINE:-}" ]]; then
  "$BINDING_WINE" "$@" "$(winepath -w "$work")"
else
  "$@" "$work"
fi
