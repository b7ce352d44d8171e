# Sourced by the test scripts that run the virtual printer as its own program.

# vp_start OUT PROGRAM [OPTIONS...]: starts the printer on a free loopback port, its output in
# OUT; sets vp_pid and vp_port (empty when it did not start within 5 s).
vp_start() {
  local out=$1; shift
  "$@" --port 0 > "$out" &
  vp_pid=$!
  vp_port=""
  for _ in $(seq 1 100); do
    vp_port=$(sed -n 's/^virtual printer on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$out")
    [ -n "$vp_port" ] && break
    sleep 0.05
  done
}

# vp_hex OUT: the received bytes as one line of hex, from the dump's hex columns only (each
# dump line is an offset, 16 bytes and a text column).
vp_hex() {
  sed -n 's/^[0-9A-F]\{8\}  \(.\{48\}\).*/\1/p' "$1" | tr '\n' ' ' | tr -s ' '
}
