#!/usr/bin/env bash
# Installs the Python package the way the README's "Python" section says (a virtual environment
# that sees Debian's packages, pip without build isolation, the library installed into the
# environment) and runs the README's own example against the virtual test printer.
#   check-readme-install.sh <build folder> <scratch folder> <virtual-printer> <source folder>
set -euo pipefail
build=$1 work=$2 printer=$3 source=$4
python=${VK_PYTHON3:-python3}
rm -rf "$work"
mkdir -p "$work"
# pip builds in the folder it is given: a copy keeps the source tree clean.
cp -r "$source/python" "$work/package"
rm -rf "$work/package/build" "$work/package/"*.egg-info
"$python" -m venv --system-site-packages "$work/env"
"$work/env/bin/pip" install --quiet --no-index --no-build-isolation "$work/package"
cmake --install "$build" --prefix "$work/env" > /dev/null

# The example as the README shows it: the python block of the "Python" section.
awk '/^## Python$/ {section = 1; next} /^## / {section = 0}
     section && /^```python$/ {code = 1; next} code && /^```$/ {exit} code {print}' \
  "$source/README.md" > "$work/example.py"
grep -q 'vkprinter.open("tcp://127.0.0.1:9100")' "$work/example.py" ||
  { echo "README example not found"; cat "$work/example.py"; exit 1; }

out="$work/printer.out"
. "$(dirname "$0")/../support/virtual-printer.sh"
vp_start "$out" "$printer"
trap 'kill "$vp_pid" 2>/dev/null || true; wait "$vp_pid" 2>/dev/null || true' EXIT
port=$vp_port
[ -n "$port" ] || { echo "virtual printer did not start"; exit 1; }
sed -i "s/127\.0\.0\.1:9100/127.0.0.1:$port/" "$work/example.py"

# Found through the environment's prefix, not through a variable.
(cd "$work" && env -u VKPRINTER_LIBRARY "$work/env/bin/python" example.py) > "$work/example.out"
grep -q '^16 12 12 16 ' "$work/example.out" || { echo "no status line"; cat "$work/example.out"; exit 1; }
# The text (UTF-8 after FS & and ESC 9 1) and the cut must reach the printer.
for _ in $(seq 1 100); do
  received=$(vp_hex "$out")
  if grep -q '1C 26 1B 39 01 E4 BD A0 E5 A5 BD' <<< "$received" && grep -q '1B 69' <<< "$received"; then
    echo "README example printed"
    exit 0
  fi
  sleep 0.05
done
echo "the printer did not receive the example's ticket"; cat "$out"; exit 1
