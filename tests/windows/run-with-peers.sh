#!/usr/bin/env bash
# Runs the Windows ports suite under Wine against real peers: the Linux virtual test printer
# on a loopback TCP port, a second one on a pseudo-terminal that the Wine prefix shows as
# COM9 (dosdevices/com9), and a private cupsd whose raw queue PrinterTestRaw feeds a third
# one (Wine's spooler lists CUPS queues as Windows printers). The suite learns of them through
# the environment (Wine drops variables named VK_*, which it takes for the Vulkan loader's);
# afterwards this script checks what the TCP printer and the queue's printer received.
# Two more pseudo-terminal printers are faulty ones: COM8 hangs up after a few bytes, COM7
# stops reading after a few.
#   run-with-peers.sh VIRTUAL-PRINTER IN-WINE SUITE.exe [ARGS...]
set -euo pipefail
printer=$1 in_wine=$2
shift 2
. "$(dirname "$0")/../support/virtual-printer.sh"
queue=PrinterTestRaw
hangup_after=16 stall_after=1024
tcp_out=$(mktemp) pty_out=$(mktemp) queue_out=$(mktemp) hangup_out=$(mktemp) stall_out=$(mktemp)
tcp_pid="" queue_pid="" cupsd_pid="" cups_dir="" pty_pids=() coms=()
cleanup() {
  kill ${tcp_pid:+"$tcp_pid"} ${queue_pid:+"$queue_pid"} ${cupsd_pid:+"$cupsd_pid"} \
    ${pty_pids[@]+"${pty_pids[@]}"} 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$tcp_out" "$pty_out" "$queue_out" "$hangup_out" "$stall_out" ${coms[@]+"${coms[@]}"}
  [ -z "$cups_dir" ] || rm -rf "$cups_dir"
}
trap cleanup EXIT
vp_start "$tcp_out" "$printer" --status 16,0C,0C,0C
tcp_pid=$vp_pid
[ -n "$vp_port" ] || { echo "virtual printer did not start"; cat "$tcp_out"; exit 1; }
tcp_port=$vp_port

# pty_start OUT comN [OPTIONS...]: a printer on a pseudo-terminal, its output in OUT, shown
# to Wine as comN.
: "${VK_WINEPREFIX:?}"
mkdir -p "$VK_WINEPREFIX/dosdevices"
pty_start() {
  local out=$1 name=$2 pty=""
  shift 2
  "$printer" --pty "$@" > "$out" &
  pty_pids+=($!)
  for _ in $(seq 1 100); do
    pty=$(sed -n 's/^virtual printer on \(\/dev\/[^ ]*\).*/\1/p' "$out")
    [ -n "$pty" ] && break
    sleep 0.05
  done
  [ -n "$pty" ] || { echo "pseudo-terminal printer $name did not start"; cat "$out"; exit 1; }
  coms+=("$VK_WINEPREFIX/dosdevices/$name")
  ln -sfn "$pty" "$VK_WINEPREFIX/dosdevices/$name"
}
pty_start "$pty_out" com9 --status 12,0C,0C,0C
pty_start "$hangup_out" com8 --silent --drop-after "$hangup_after"
pty_start "$stall_out" com7 --silent --quiet --stop-reading-after "$stall_after"

# start_cupsd: a private cupsd on a domain socket in cups_dir with the raw queue $queue, whose
# device is one more virtual printer. Without cupsd, or when it does not come up, the
# spooler test skips: a machine without a print server is no fault of the ports.
start_cupsd() {
  [ -x /usr/sbin/cupsd ] && [ -x /usr/sbin/lpadmin ] || { echo "no cupsd here"; return 1; }
  vp_start "$queue_out" "$printer" --silent
  queue_pid=$vp_pid
  [ -n "$vp_port" ] || { echo "the queue's virtual printer did not start"; return 1; }
  cups_dir=$(mktemp -d)
  local d=$cups_dir sub
  mkdir -p "$d"/{conf,spool,cache,state,log,tmp,bin/backend}
  for sub in daemon filter notifier; do
    [ ! -d "/usr/lib/cups/$sub" ] || ln -s "/usr/lib/cups/$sub" "$d/bin/$sub"
  done
  # The distribution's socket backend may be missing (it ships apart from cupsd): this one
  # sends the job to socket://HOST:PORT as it is. Owner-only, so cupsd runs it as root,
  # which can enter this folder.
  cat > "$d/bin/backend/socket" <<'BACKEND'
#!/bin/bash
[ $# -ge 5 ] || { echo 'network socket "Unknown" "Raw socket"'; exit 0; }
address=${DEVICE_URI#socket://}
address=${address%%/*}
exec 3<>"/dev/tcp/${address%:*}/${address##*:}" || exit 1
if [ -n "${6:-}" ]; then cat "$6" >&3 || exit 1; else cat >&3 || exit 1; fi
exec 3>&-
BACKEND
  chmod 0700 "$d/bin/backend/socket"
  cat > "$d/conf/cupsd.conf" <<CONF
Listen $d/cups.sock
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
LogLevel warn
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$d/conf/cups-files.conf" <<CONF
ServerRoot $d/conf
ServerBin $d/bin
RequestRoot $d/spool
CacheDir $d/cache
StateDir $d/state
TempDir $d/tmp
ErrorLog $d/log/error_log
AccessLog $d/log/access_log
PageLog $d/log/page_log
User lp
Group lp
SystemGroup root
CONF
  /usr/sbin/cupsd -f -c "$d/conf/cupsd.conf" -s "$d/conf/cups-files.conf" \
    > "$d/log/cupsd.out" 2>&1 &
  cupsd_pid=$!
  local up=""
  for _ in $(seq 1 200); do
    if [ -S "$d/cups.sock" ] && CUPS_SERVER="$d/cups.sock" lpstat -r >/dev/null 2>&1; then
      up=1
      break
    fi
    kill -0 "$cupsd_pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$up" ]; then
    echo "cupsd did not come up:"
    cat "$d/log/cupsd.out" "$d/log/error_log" 2>/dev/null || true
    return 1
  fi
  CUPS_SERVER="$d/cups.sock" /usr/sbin/lpadmin -p "$queue" -E -v "socket://127.0.0.1:$vp_port" \
    > "$d/log/lpadmin.out" 2>&1 || { echo "lpadmin failed:"; cat "$d/log/lpadmin.out"; return 1; }
}

export PRINTERTEST_TCP_PORT=$tcp_port PRINTERTEST_COM=COM9
export PRINTERTEST_HANGUP_COM=COM8 PRINTERTEST_HANGUP_AFTER=$hangup_after
export PRINTERTEST_STALLED_COM=COM7
# Wine's server makes the suite's sockets: one still running from an earlier run lives in
# that run's network namespace, where none of these printers listens. Let it end first.
WINEPREFIX=$VK_WINEPREFIX timeout 30 /usr/lib/wine/wineserver -w 2>/dev/null || true
if start_cupsd; then
  export CUPS_SERVER=$cups_dir/cups.sock PRINTERTEST_QUEUE=$queue
else
  echo "the spooler test skips: no private print server"
fi
"$in_wine" "$@"

# received OUT HEX: OUT's dump has the bytes HEX (upper case, spaced as vp_hex writes them)
# within 20 s; CUPS hands a job to its device a moment after it is ended.
received() {
  for _ in $(seq 1 200); do
    vp_hex "$1" | grep -q "$2" && return 0
    sleep 0.1
  done
  return 1
}
# "Hello from Windows": the TCP printer got the text line.
received "$tcp_out" '48 65 6C 6C 6F 20 66 72 6F 6D 20 57' ||
  { echo "the TCP printer did not receive the text line"; cat "$tcp_out"; exit 1; }
[ -n "${PRINTERTEST_QUEUE:-}" ] || exit 0
# The suite's two tickets, "Spooled ticket 1/2" then "... 2/2", each its own job: two
# connections to the queue's printer, in that order, the bytes as the suite wrote them.
one='53 70 6F 6F 6C 65 64 20 74 69 63 6B 65 74 20 31 2F 32 0A'
two='53 70 6F 6F 6C 65 64 20 74 69 63 6B 65 74 20 32 2F 32 0A'
if ! received "$queue_out" "$one.*$two"; then
  echo "the queue's printer did not receive both tickets:"; cat "$queue_out"
  echo "cupsd's log:"; cat "$cups_dir/log/error_log" 2>/dev/null || true
  exit 1
fi
jobs=$(grep -c '^client [0-9]* connected' "$queue_out" || true)
[ "$jobs" = 2 ] || { echo "the two tickets came as $jobs jobs, not 2:"; cat "$queue_out"; exit 1; }
# Nothing added or converted on the way (no PostScript wrapper, no form feed).
all=$(vp_hex "$queue_out")
[ "${all% }" = "$one $two" ] ||
  { echo "the queue's printer received other bytes than the tickets':"; cat "$queue_out"; exit 1; }
