#!/usr/bin/env bash
# The README's first C program, built and run as its "Using the library" section says, against
# a scratch install. The README installs into /usr/local and runs ldconfig; a scratch prefix is
# outside the loader's folders, so the run names it with LD_LIBRARY_PATH as the README says for
# such a prefix. The program opens 192.168.1.50: it runs in a private network namespace,
# where that address cannot be reached, and must say why in one sentence and exit 1.
#   check-readme-first-program.sh <build folder> <scratch folder> <source folder>
set -euo pipefail
build=$1 work=$2 source=$3
rm -rf "$work"; mkdir -p "$work"

section() {  # the lines of the first ```$1 block under "## Using the library"
  awk -v lang="$1" '/^## Using the library$/ {s = 1; next} /^## / {s = 0}
       s && $0 == "```" lang {c = 1; next} c && /^```$/ {exit} c {print}' "$source/README.md"
}
section c > "$work/first.c"
section sh > "$work/steps.sh"
grep -q 'Port_OpenTcp("192.168.1.50"' "$work/first.c" ||
  { echo "README's first C program not found"; cat "$work/first.c"; exit 1; }
# The steps the README gives, in its order: install, ldconfig, build, run.
expected='cmake --install build --prefix /usr/local
ldconfig
cc first.c $(pkg-config --cflags --libs vkprinter)
./a.out'
steps=$(sed 's/ *#.*//' "$work/steps.sh")
[ "$steps" = "$expected" ] || { echo "README's steps changed:"; cat "$work/steps.sh"; exit 1; }

cmake --install "$build" --prefix "$work/prefix" > /dev/null
libdir=$work/prefix/lib
test -e "$libdir/libvkprinter.so.0" || { echo "no libvkprinter.so.0 in $libdir"; exit 1; }
(cd "$work" && PKG_CONFIG_PATH=$libdir/pkgconfig cc first.c \
  $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vkprinter))

set +e
(cd "$work" && LD_LIBRARY_PATH=$libdir "$source/scripts/in-private-net" ./a.out) \
  > "$work/out" 2> "$work/err"
status=$?
set -e
[ $status = 1 ] || { echo "exit status $status, not 1"; cat "$work/err"; exit 1; }
[ ! -s "$work/out" ] || { echo "unexpected output:"; cat "$work/out"; exit 1; }
[ "$(wc -l < "$work/err")" = 1 ] && grep -q '192\.168\.1\.50:9100' "$work/err" ||
  { echo "not one sentence naming the printer:"; cat "$work/err"; exit 1; }
echo "README's first program: $(cat "$work/err")"
