#!/usr/bin/env bash
# Installs the Windows build into a scratch prefix, builds the C TCP program with mingw
# against only what was installed (header, import library), puts the installed DLL beside it
# and runs it under Wine against the virtual test printer.
#   check-installed-c.sh BUILD WORK CC SOURCE.c VIRTUAL-PRINTER IN-WINE
set -euo pipefail
build=$1 work=$2 cc=$3 source=$4 printer=$5 in_wine=$6
rm -rf "$work"; mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
[ -f "$work/prefix/include/vkprinter.h" ] || { echo "no header installed"; exit 1; }
[ -f "$work/prefix/lib/libvkprinter.dll.a" ] || { echo "no import library installed"; exit 1; }
[ -f "$work/prefix/bin/vkprinter.dll" ] || { echo "no DLL installed"; exit 1; }
"$cc" -std=c11 -pedantic -Werror -o "$work/c_tcp_installed.exe" "$source" \
  -I"$work/prefix/include" -L"$work/prefix/lib" -lvkprinter
cp "$work/prefix/bin/vkprinter.dll" "$work/"
exec "$(dirname "$0")/../c/run-tcp-test.sh" "$printer" "$in_wine" "$work/c_tcp_installed.exe"
