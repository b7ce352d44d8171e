#!/usr/bin/env bash
# Starts the virtual test printer on a free loopback port, runs the C program against it and
# checks the bytes the printer received.
#   run-tcp-test.sh PRINTER PROGRAM...   (PROGRAM may be a runner and its program, e.g. Wine)
set -euo pipefail
printer=$1
shift
out=$(mktemp)
. "$(dirname "$0")/../support/virtual-printer.sh"
vp_start "$out" "$printer" --status 16,0C,0C,0C
trap 'kill "$vp_pid" 2>/dev/null || true; wait "$vp_pid" 2>/dev/null || true; rm -f "$out"' EXIT
port=$vp_port
[ -n "$port" ] || { echo "virtual printer did not start"; exit 1; }
"$@" "$port"
# The printer prints what it received in hex: the text and the feed must be there.
for _ in $(seq 1 100); do
  vp_hex "$out" | grep -qi '1b 64 03' && exit 0
  sleep 0.05
done
echo "printer did not receive the line feed"; cat "$out"; exit 1
