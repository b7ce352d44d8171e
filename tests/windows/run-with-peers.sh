#!/usr/bin/env bash
# Runs the Windows ports suite under Wine against real peers: the Linux virtual test printer
# on a loopback TCP port and a second one on a pseudo-terminal that the Wine prefix shows as
# COM9 (dosdevices/com9). The suite learns of them through the environment (Wine drops
# variables named VK_*, which it takes for the Vulkan loader's); afterwards this script checks
# that the TCP printer received the suite's text line.
#   run-with-peers.sh VIRTUAL-PRINTER IN-WINE SUITE.exe [ARGS...]
set -euo pipefail
printer=$1 in_wine=$2
shift 2
. "$(dirname "$0")/../support/virtual-printer.sh"
tcp_out=$(mktemp) pty_out=$(mktemp)
pty_pid=""
cleanup() {
  kill "$vp_pid" ${pty_pid:+"$pty_pid"} 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$tcp_out" "$pty_out" "${com:-}"
}
trap cleanup EXIT
vp_start "$tcp_out" "$printer" --status 16,0C,0C,0C
[ -n "$vp_port" ] || { echo "virtual printer did not start"; cat "$tcp_out"; exit 1; }

"$printer" --pty --status 12,0C,0C,0C > "$pty_out" &
pty_pid=$!
pty=""
for _ in $(seq 1 100); do
  pty=$(sed -n 's/^virtual printer on \(\/dev\/[^ ]*\).*/\1/p' "$pty_out")
  [ -n "$pty" ] && break
  sleep 0.05
done
[ -n "$pty" ] || { echo "pseudo-terminal printer did not start"; cat "$pty_out"; exit 1; }
: "${VK_WINEPREFIX:?}"
mkdir -p "$VK_WINEPREFIX/dosdevices"
com="$VK_WINEPREFIX/dosdevices/com9"
ln -sfn "$pty" "$com"

export PRINTERTEST_TCP_PORT=$vp_port PRINTERTEST_COM=COM9
"$in_wine" "$@"
# "Hello from Windows": the TCP printer got the text line.
for _ in $(seq 1 100); do
  vp_hex "$tcp_out" | grep -qi '48 65 6C 6C 6F 20 66 72 6F 6D 20 57' && exit 0
  sleep 0.05
done
echo "the TCP printer did not receive the text line"; cat "$tcp_out"; exit 1
