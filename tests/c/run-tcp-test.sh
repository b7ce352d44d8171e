#!/usr/bin/env bash
# Starts the virtual test printer on a free loopback port, runs the C program against it and
# checks the bytes the printer received.
set -euo pipefail
printer=$1 program=$2
out=$(mktemp)
"$printer" --port 0 --status 16,0C,0C,0C > "$out" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$out"' EXIT
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^virtual printer on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "virtual printer did not start"; exit 1; }
"$program" "$port"
# The printer prints what it received in hex: the text and the feed must be there.
for _ in $(seq 1 100); do
  # Only the hex columns of the dump (offset, 16 bytes, text column per line).
  sed -n 's/^[0-9A-F]\{8\}  \(.\{48\}\).*/\1/p' "$out" | tr '\n' ' ' | tr -s ' ' | grep -qi '1b 64 03' && exit 0
  sleep 0.05
done
echo "printer did not receive the line feed"; cat "$out"; exit 1
