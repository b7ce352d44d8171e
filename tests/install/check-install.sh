#!/usr/bin/env bash
# Installs the SDK into a scratch prefix, then builds two programs against only what was
# installed (one through pkg-config, one through find_package) and runs them.
set -euo pipefail
build=$1 work=$2 src=$3
rm -rf "$work"; mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name 'libvkprinter.so' | head -n 1)")

# The SDK codes JBIG itself: neither the library nor the installed package files may pull in
# libjbig (GPL).
if ldd "$libdir/libvkprinter.so" | grep -i jbig; then echo "libvkprinter.so links libjbig"; exit 1; fi
if grep -ril jbig "$libdir/pkgconfig" "$libdir/cmake"; then echo "installed package files name libjbig"; exit 1; fi

PKG_CONFIG_PATH=$libdir/pkgconfig cc -std=c11 -o "$work/consumer" "$src/consumer.c" \
  $(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs vkprinter)
LD_LIBRARY_PATH=$libdir "$work/consumer" "$work/out.bin"
cmp <(printf 'installed\n') "$work/out.bin"

cmake -S "$src" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/cmake-consumer/consumer" "$work/out2.bin"
cmp <(printf 'installed\n') "$work/out2.bin"

# The .pc file, the header and the library say the same version.
pcversion=$(PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --modversion vkprinter)
grep -q "^#define VKPRINTER_VERSION_STRING \"$pcversion\"" "$work/prefix/include/vkprinter.h"

# vkprint, when the tools are built, comes with its man page and finds the library itself.
if [ -x "$work/prefix/bin/vkprint" ]; then
  [ "$("$work/prefix/bin/vkprint" --version)" = "vkprint $pcversion (library $pcversion)" ]
  test -f "$work/prefix/share/man/man1/vkprint.1"
fi
echo "install ok"
